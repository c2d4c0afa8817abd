#pragma once
// What a particle system emits: one record of the engine's particle definition file (emission rate,
// spread, lifetime, three random ranges, the pass parameters and the draw flags).

#include <cstdint>
#include <string>
#include <vector>

class MemoryStream;

// A seeded range: a draw gives base + random x range.
struct RandomRange {
  void Init();
  float Draw();

  uint32_t seed = 0;
  float base = 0;
  float range = 0;
};

struct ParticleKind {
  // Reads one record; a range's seed is the stream position right after its two values. False after a
  // data fault. A texture name that is not in the game files leaves texture -1 and is logged.
  bool Read(MemoryStream& stream);

  int32_t texture = -1;
  std::string name;
  float rate = 0;
  float spread = 0;    // how far the area offset tilts a new particle's direction
  float lifetime = 0;  // also the emission factor of a newly read system
  RandomRange ranges[3];  // speed, then two per-particle values
  float params[6] = {};
  uint32_t flag = 0;       // a boolean of the draw shader
  uint32_t blendMode = 0;  // 0 alpha blending, otherwise additive
};
using EmitterType = ParticleKind;

// The definition file: a u32 count, then that many kind records. False after a data fault (a count the
// file cannot hold, a record cut short); the kinds read before it are kept.
bool ReadParticleKinds(MemoryStream& stream, std::vector<ParticleKind>* out);
