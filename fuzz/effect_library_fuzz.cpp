// The effect library file: halved entry count, entries with their parameters, the effect-set file names.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/render/effects/effect_library_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  EffectLibraryFile file;
  if (ReadEffectLibraryFile(stream, &file) &&
      (file.setFiles.size() > kEffectSetCapacity || file.entries.size() * 10 > size))
    __builtin_trap();
  return 0;
}
