#pragma once
// Files of a running world for fixtures: the effect and flash-light pool files and command list files.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/level_files.h"
#include "tests/support/particle_files.h"
#include "tests/support/region_files.h"

namespace world_files {

using archive_builder::Bytes;

struct EffectSlot {
  particle_files::SystemRecord system;
  uint32_t duration_ms = 1000;
  uint32_t radius = 0;  // 16.16
  uint32_t period_ms = 0;
};
// `count` replaces the slot count word when given (for malformed files).
Bytes EffectPoolBytes(const std::vector<EffectSlot>& slots, int64_t count = -1);

struct FlashSlot {
  region_files::LightRecord light;
  uint32_t attack_ms = 0, hold_ms = 0, release_ms = 0;
};
Bytes FlashPoolBytes(const std::vector<FlashSlot>& slots, int64_t count = -1);

// A command's operands after its start time: words and short strings in file order.
struct Operand {
  bool text = false;
  uint32_t word = 0;
  std::string string;
};
inline Operand W(uint32_t word) { return {false, word, {}}; }
inline Operand S(std::string text) { return {true, 0, std::move(text)}; }
struct Command {
  uint32_t type;
  int32_t start_ms = -1;
  std::vector<Operand> operands;
};
Bytes CommandListBytes(const std::vector<Command>& commands, int64_t count = -1);

// The sample run: the sample world (its regions and markers) with characters, the files a level's
// construction reads besides (binding file, effect and flash-light pools) and its own description: the
// player in room_a, and a scripted guard beside it whose command list waits, starts effect 0 and flash 0
// at itself, presses command 1 in a loop three times, switches "exit" on and plays a sound.
inline constexpr const char* kSampleRunDescriptionName = "sample_run.lvl";
inline constexpr const char* kSampleRunPartName = "sample_run_characters.obj";
inline constexpr const char* kSampleRunCommandListName = "guard.cmd";
inline constexpr const char* kSampleRunRegionPartName = "sample_run_regions.obj";
inline constexpr const char* kSampleRunObjectPartName = "sample_run_objects.obj";
// The sample game's run level splits the second room: room_b from 8 to 11.5, then its exit to the wall at 16,
// both 5 high; a character entering the exit completes the level.
inline const level_files::Record kSampleRunRoomB = {"room_b", 39 * 0x10000 / 4, 5 * 0x10000 / 2, 0, 7 * 0x10000 / 2,
                                                    5 * 0x10000, 0, ""};
inline const level_files::Record kSampleRunExit = {"exit", 55 * 0x10000 / 4, 5 * 0x10000 / 2, 0, 9 * 0x10000 / 2,
                                                   5 * 0x10000, 0, ""};
// Adds them all (the sample world's files too, which the run's description names) to one archive and
// gives the ids of the files added. With `objects`, the sample game's level: the sample world's
// description names its level objects too, and the run's holds them as well (a strike trap lifted off the
// floors, object_files.h), with regions that let the run go on in the second room, the characters on the
// actor model (character_files.h) with their strike trails (the guard and the opponent each in a texture
// of its own), an opponent driven by the AI table's first row on the second room's floor at 9.5 facing
// back, and a button for every command from 0 to 18.
std::map<std::string, int32_t> AddSampleRun(archive_builder::ArchiveBuilder& builder, int archive,
                                            bool objects = false);

}  // namespace world_files
