// The particle definition file: a kind count and the kind records.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/render/particles/particle_kind.h"

void RendererLog(const char*, ...) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  std::vector<ParticleKind> kinds;
  const bool ok = ReadParticleKinds(stream, &kinds);
  if (ok && stream.Tell() > static_cast<int>(size)) __builtin_trap();
  // A kind's seeds lie inside the file it came from.
  for (ParticleKind& k : kinds) {
    for (const RandomRange& r : k.ranges)
      if (r.seed > size) __builtin_trap();
    (void)k.ranges[0].Draw();
  }
  return 0;
}
