// An effect-set file: the set's name, halved item count, items with their parameters.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/render/effects/effect_library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  EffectSetRecord set;
  if (ReadEffectSetFile(stream, &set) && set.items.size() * 5 > size) __builtin_trap();
  return 0;
}
