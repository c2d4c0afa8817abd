#pragma once
// A particle system's record in level and screen data: its name, position and rotation angles (the last
// two axes swapped against the system's own x, y, z), the two emission-area sizes and its kind's name.

#include <string>

class MemoryStream;

struct ParticleSystemRecord {
  std::string name;
  float numbers[6] = {};  // position x, z, y; angles about x, z, y
  float valueA = 0;
  float valueB = 0;
  std::string kindName;
};

// The fewest bytes a record takes: two empty names and eight 16.16 values.
inline constexpr uint32_t kParticleSystemRecordLeastBytes = 1 + 6 * 4 + 2 * 4 + 1;

// False after a data fault naming the stream's file.
bool ReadParticleSystemRecord(MemoryStream& stream, ParticleSystemRecord* out);
