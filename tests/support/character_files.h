#pragma once
// Character files for fixtures: a character's object record and the runner model, whose named frames give
// known body and feet boxes and whose animations move its root-motion frame along z.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/character/character_record.h"
#include "tests/support/archive_builder.h"
#include "tests/support/level_files.h"

namespace character_files {

using archive_builder::Bytes;

// The character's part alone, then a whole record: the common record, the model id and the two drawable
// words, then the character's part.
Bytes CharacterPartBytes(const CharacterRecord& record);
Bytes CharacterRecordBytes(const level_files::Record& entity, int32_t model_id, const CharacterRecord& record);

// Root { Motion (root motion) { Body (0, 1, 0) { Hand (0, 0.2, 0.4), Head (0, 0.4, 0.2), Attach },
// Foot (0, 0.02, 0.3), Heel (0, 0.04, -0.2) }, Skin (a quad) }; a model looks along +z, so at facing +1 the
// body spans x - 0.2 to x + 0.3 and y to y + 1.4 (Hand left out), its feet y to y + 0.04.
// Animations (100 ticks a second): "Stand" (1 s, still), "Walk" (1 s, Motion moves 1 along z),
// "Turn" (0.5 s, still), "Hidden" (0.2 s, still), "Step" (0.5 s, Motion moves 0.25 along z and
// 0.5 along -y: the model's motion vector has y the other way, so the character rises 0.5).
extern const char kRunnerModelText[];
// The descriptor `kRunnerModelName`, "runner.x" and "runner.dds".
inline constexpr const char* kRunnerModelName = "runner.m";
std::vector<std::pair<std::string, Bytes>> RunnerModelFiles();

// The actor: the runner's frames with an animation set for every own animation of the game's data (the
// actions' animations), each 30 ticks and still unless listed in ActorAnimationOverrides. An animation's
// length in ticks (100 a second) and how far its root-motion frame moves along z (ahead) and up over it
// (the root frame's y is read negated: -y of the file is up).
struct ActorAnimation {
  const char* name;
  int ticks;
  float ahead;
  float up = 0.0f;
};
const std::vector<ActorAnimation>& ActorAnimationOverrides();
ActorAnimation ActorAnimationOf(const char* name);
// Every animation of the actor in file order: the runner's five ("Stand" 1 s, "Walk" 1 s moving 1 ahead,
// "Turn" 0.5 s, "Hidden" 0.2 s, "Step" 0.5 s), then the actions' own in their table's order.
const std::vector<ActorAnimation>& ActorAnimations();
// The root-motion frame's animation block of an animation set: two translation keys, from rest to the
// animation's motion at its last tick.
std::string MotionAnimationText(const ActorAnimation& animation);
std::string ActorModelText();
// The descriptor `kActorModelName`, "actor.x" and "actor.dds"; the opponent's texture in place of
// "actor.dds" is `kOpponentTextureName`, the guard's `kGuardTextureName`.
inline constexpr const char* kActorModelName = "actor.m";
inline constexpr const char* kOpponentTextureName = "actor_rival.dds";
inline constexpr const char* kGuardTextureName = "actor_guard.dds";
std::vector<std::pair<std::string, Bytes>> ActorModelFiles();

// The sample world's character part: the player on the first region's floor at x = 1, facing +1.
inline constexpr const char* kSampleCharacterPartName = "sample_characters.obj";
Bytes SampleCharacterPart(int32_t runner_model_id);

// The AI controllers' table file: a row count, then the 16 columns of each row (column 8 in milliseconds).
using AiRow = std::array<int32_t, 16>;
Bytes AiTableBytes(const std::vector<AiRow>& rows);
// A row whose chances always win (255), with a 500 ms strike delay, 10 presses a second over 3,000 ms.
AiRow EagerAiRow();

}  // namespace character_files
