// The world's effect and flash-light pool files: each input is read as both.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/world/pool_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream effects(kStreamRead, static_cast<int>(size), data);
  std::vector<EffectPoolEntry> effect_entries;
  ReadEffectPoolFile(effects, &effect_entries);
  MemoryStream flashes(kStreamRead, static_cast<int>(size), data);
  std::vector<FlashPoolEntry> flash_entries;
  ReadFlashPoolFile(flashes, &flash_entries);
  // Every slot kept lies whole in the file after the count: its shortest record and its three words.
  for (const EffectPoolEntry& e : effect_entries)
    if (e.recordOffset < 4 || static_cast<size_t>(e.recordOffset) + 46 > size) __builtin_trap();
  for (const FlashPoolEntry& e : flash_entries)
    if (e.recordOffset < 4 || static_cast<size_t>(e.recordOffset) + 60 > size) __builtin_trap();
  return 0;
}
