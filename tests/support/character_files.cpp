/*
 * Builds test data for characters: their level records, two models with animations, and an AI
 * table. A character record is a drawable record followed by the character part. The runner model
 * is fixed text with five animation sets; the actor model is that same text with one more set for
 * each further name in the game's action table. Lengths and movements of those sets come from a
 * short list of overrides, with a still default for the rest. ActorAnimations and the runner's
 * text must agree on the first five sets.
 */
#include "tests/support/character_files.h"

#include <algorithm>

#include "game/framework/guest_data.h"
#include "tests/support/model_files.h"

namespace character_files {

namespace {

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The order of the words is the format, as nothing in the bytes names a field. Signed values are
// written in two's complement, so a side of -1 becomes four FF bytes. The hidden frames sit
// between the textures and the last three words, with a one-byte count, so there can be at most
// 255 of them and the words after them need not be aligned.
Bytes CharacterPartBytes(const CharacterRecord& r) {
  Bytes out;
  for (uint32_t v : {r.facing, static_cast<uint32_t>(r.health), static_cast<uint32_t>(r.side), r.option,
                     static_cast<uint32_t>(r.visibility), static_cast<uint32_t>(r.commandList)}) {
    PutWord(out, v);
  }
  for (int32_t id : r.textures) PutWord(out, static_cast<uint32_t>(id));
  out.push_back(static_cast<uint8_t>(r.hiddenFrames.size()));
  out.insert(out.end(), r.hiddenFrames.begin(), r.hiddenFrames.end());
  for (uint32_t v : {r.attachment, r.valueA, r.valueB}) PutWord(out, v);
  return out;
}

Bytes CharacterRecordBytes(const level_files::Record& entity, int32_t model_id, const CharacterRecord& record) {
  Bytes out = level_files::DrawableRecordBytes(entity, model_id);
  const Bytes part = CharacterPartBytes(record);
  out.insert(out.end(), part.begin(), part.end());
  return out;
}

// At 100 ticks a second, Walk's 100 ticks move the Motion frame 1 unit along z in one second. The
// position keys are on Motion, so Body, Foot and Heel below it move along, while the mesh hangs
// under Skin beside it. A change to these five sets must be repeated at the head of the list in
// ActorAnimations.
const char kRunnerModelText[] = R"(xof 0303txt 0032
AnimTicksPerSecond { 100; }
Frame Root {
 Frame Motion {
  Frame Body {
   FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; }
   Frame Hand { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.2,0.4,1.0;; } }
   Frame Head { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.4,0.2,1.0;; } }
   Frame Attach { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; } }
  }
  Frame Foot { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.02,0.3,1.0;; } }
  Frame Heel { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.04,-0.2,1.0;; } }
 }
 Frame Skin {
  Mesh RunnerMesh {
   4;
   0.0;0.0;0.0;, 0.0;1.0;0.0;, 0.0;1.0;0.1;, 0.0;0.0;0.1;;
   2;
   3;0,1,2;, 3;0,2,3;;
   MeshNormals { 1; -1.0;0.0;0.0;; 2; 3;0,0,0;, 3;0,0,0;; }
   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
   MeshMaterialList {
    1; 2; 0, 0;;
    Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "1"; } }
   }
  }
 }
}
AnimationSet Stand {
 Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 100;3;0.0,0.0,0.0;;; } }
}
AnimationSet Walk {
 Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 100;3;0.0,0.0,1.0;;; } }
}
AnimationSet Turn {
 Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 50;3;0.0,0.0,0.0;;; } }
}
AnimationSet Hidden {
 Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 20;3;0.0,0.0,0.0;;; } }
}
AnimationSet Step {
 Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, 50;3;0.0,-0.5,0.25;;; } }
}
)";

// The descriptor refers to the model and the texture by name, so the three files belong together
// and the names must match.
std::vector<std::pair<std::string, Bytes>> RunnerModelFiles() {
  model_files::DescriptorEntry body;
  body.material_number = 1;
  body.name = "runner";
  body.textures[0] = "runner.dds";
  const std::string model = kRunnerModelText;
  return {{kRunnerModelName, model_files::DescriptorBytes("runner.x", {body})},
          {"runner.x", Bytes(model.begin(), model.end())},
          {"runner.dds", model_files::OpaqueDds()}};
}

const std::vector<ActorAnimation>& ActorAnimationOverrides() {
  // Each row gives a name, a length in ticks, the distance ahead and, where present, the distance
  // up. Run covers 1.5 units in 60 ticks, which is 2.5 units a second. The two leap rows add up to
  // 4.5 units.
  static const std::vector<ActorAnimation> overrides = {
      {"WalkStart", 40, 0.25f}, {"WalkStartB", 40, 0.25f}, {"WalkFirstStep", 40, 0.4f},
      {"WalkFirstStepB", 40, 0.4f}, {"WalkStepA", 40, 0.4f}, {"WalkStepB", 40, 0.4f},
      {"WalkStepAGait", 40, 0.4f}, {"WalkStepBGait", 40, 0.4f}, {"RunStart", 30, 0.5f},
      {"RunStartB", 30, 0.5f}, {"Run", 60, 1.5f}, {"RunStop", 30, 0.3f},
      {"RunStopFacing", 30, 0.3f}, {"TurnStart", 20, 0.0f}, {"TurnEnd", 20, 0.0f},
      {"StandAlert", 60, 0.0f}, {"Brace", 60, 0.0f},
      {"HopLand", 40, 0.0f},
      // A fall drops the character a unit in each play of its animation (the fall actions loop it).
      {"Fall", 30, 0.0f, -1.0f}, {"FallLong", 30, 0.0f, -1.0f},
      // The running leap clears the sample level's gap of 3 units from a take-off short of its edge.
      {"RunLeapStart", 30, 1.0f}, {"RunLeapAir", 30, 3.5f},
      // The climb from the hang at a grab cell lifts the body onto the ledge and steps onto it.
      {"HangLift", 30, 0.0f, 1.58f}, {"HangLiftStand", 30, 0.3f},
      // Long enough for the engaged actions' timed steps.
      {"EngagedRunIn", 100, 0.0f}, {"HitReactionSlowed", 200, 0.0f}, {"ClosingMove", 400, 0.0f},
      // Long enough for the held pickups' releases.
      {"HoldAttachment", 300, 0.0f}, {"UseItem", 200, 0.0f}, {"UseItemRestore", 200, 0.0f},
      {"UseItemHarm", 200, 0.0f},
  };
  return overrides;
}

ActorAnimation ActorAnimationOf(const char* name) {
  for (const ActorAnimation& a : ActorAnimationOverrides()) {
    if (std::string(a.name) == name) return a;
  }
  // A name without an override stands still for 30 ticks, 0.3 seconds.
  return {name, 30, 0.0f};
}

// Built once, on first use. The order matters: ActorModelText skips the first five by position, so
// anything put before or among them would leave a set out or define one twice.
const std::vector<ActorAnimation>& ActorAnimations() {
  static const std::vector<ActorAnimation> animations = [] {
    // The runner's own five first, as its text holds them.
    std::vector<ActorAnimation> list = {
        {"Stand", 100, 0.0f}, {"Walk", 100, 1.0f}, {"Turn", 50, 0.0f}, {"Hidden", 20, 0.0f}, {"Step", 50, 0.25f, 0.5f}};
    for (const auto& row : guest_data::kActionAnimationNames) {
      for (const char* name : row) {
        if (name == nullptr) continue;
        const bool listed = std::any_of(list.begin(), list.end(), [&](const ActorAnimation& a) {
          return std::string(a.name) == name;
        });
        // The table can give one name in several places, and null where it has none. Listing each
        // name once keeps the model text from defining the same set twice.
        if (!listed) list.push_back(ActorAnimationOf(name));
      }
    }
    return list;
  }();
  return animations;
}

// Two position keys, the origin at tick 0 and the full movement at the last tick. The y value is
// the negated `up`: HangLift's 1.58 is written as -1.580000, and Fall's -1 as 1.000000. This
// matches the runner's Step, whose y of -0.5 is listed as 0.5 up.
std::string MotionAnimationText(const ActorAnimation& a) {
  return " Animation { { Motion } AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, " + std::to_string(a.ticks) + ";3;0.0," +
         std::to_string(-a.up) + "," + std::to_string(a.ahead) + ";;; } }\n";
}

std::string ActorModelText() {
  std::string text = kRunnerModelText;
  // The runner's text holds the first five.
  const std::vector<ActorAnimation>& animations = ActorAnimations();
  for (size_t i = 5; i < animations.size(); ++i)
    text += "AnimationSet " + std::string(animations[i].name) + " {\n" + MotionAnimationText(animations[i]) + "}\n";
  return text;
}

// The same mesh and frames as the runner, under names of its own, so both models can be in one
// game folder.
std::vector<std::pair<std::string, Bytes>> ActorModelFiles() {
  model_files::DescriptorEntry body;
  body.material_number = 1;
  body.name = "actor";
  body.textures[0] = "actor.dds";
  const std::string model = ActorModelText();
  return {{kActorModelName, model_files::DescriptorBytes("actor.x", {body})},
          {"actor.x", Bytes(model.begin(), model.end())},
          {"actor.dds", model_files::OpaqueDds()}};
}

// A part file with a single record, the player. Fields not set here keep what CharacterRecord
// starts with. The caller passes the model id because it depends on where the runner was added.
Bytes SampleCharacterPart(int32_t runner_model_id) {
  CharacterRecord player;
  player.facing = 1;
  player.health = 3;
  player.side = -1;
  player.option = 1;
  player.visibility = 1;
  return level_files::PartFileBytes(
      {{4, CharacterRecordBytes({"hero", 0x10000, 0, 0, 0x10000, 0x20000, 0x10000, ""}, runner_model_id, player)}});
}

// The row count comes first, then the values row by row. A row carries no length of its own, so
// its width is part of the format; an empty table is just four zero bytes.
Bytes AiTableBytes(const std::vector<AiRow>& rows) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(rows.size()));
  for (const AiRow& row : rows)
    for (int32_t v : row) PutWord(out, static_cast<uint32_t>(v));
  return out;
}

AiRow EagerAiRow() { return {5, 2, 255, 255, 255, 255, 255, 255, 500, 255, 250, 255, 255, 255, 10, 3000}; }

}  // namespace character_files
