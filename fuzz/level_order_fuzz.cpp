// The front end's level-order file over a catalogue of 16 levels (ids 0 to 15): every row that is filled
// has both a level and an alternate from the catalogue, and each level named carries a row it was named by.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/states/level_order.h"
#include "game/world/level_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kLevels = 16;
  static LevelInfo levels[kLevels];
  for (int32_t i = 0; i < kLevels; ++i) {
    levels[i].fileId = i;
    levels[i].index = -1;
  }
  auto find = [](int32_t id) -> LevelInfo* { return id >= 0 && id < kLevels ? &levels[id] : nullptr; };
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("level_order.bin");
  LevelOrderRow rows[kLevelOrderRows];
  LevelInfo* row_levels[kLevelOrderCapacity];
  LevelInfo* row_alternates[kLevelOrderCapacity];
  if (!ReadLevelOrder(stream, rows)) return 0;
  ApplyLevelOrder(rows, find, row_levels, row_alternates, stream.source_name());
  for (int r = 0; r < kLevelOrderCapacity; ++r) {
    if ((row_levels[r] == nullptr) != (row_alternates[r] == nullptr)) __builtin_trap();
    if (row_levels[r] == nullptr) continue;
    if (r >= kLevelOrderRows) __builtin_trap();
    const int32_t row = row_levels[r]->index;
    if (row < 0 || row >= kLevelOrderRows || row_levels[row] == nullptr) __builtin_trap();
    if (row_alternates[r]->index < 0 || row_alternates[r]->index >= kLevelOrderRows) __builtin_trap();
  }
  return 0;
}
