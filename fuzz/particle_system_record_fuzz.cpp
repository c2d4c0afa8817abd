// A particle system's record in level data.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/render/particles/particle_system_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  ParticleSystemRecord record;
  // Beyond its two names an accepted record takes at least 34 bytes, so names of 3 and 5 bytes
  // need 42 input bytes.
  if (ReadParticleSystemRecord(stream, &record) && record.name.size() + record.kindName.size() + 34 > size)
    __builtin_trap();
  return 0;
}
