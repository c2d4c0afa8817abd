#pragma once
// Files the level objects use in fixtures and in the sample game: their models (one cell, with the frames
// that the frame effects and camera shots look for, and each class's named animations), the frame
// effect's effect file, and the pieces of their records after the common one.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace object_files {

using archive_builder::Bytes;

void PutWord(Bytes& out, uint32_t value);
inline void PutSigned(Bytes& out, int32_t value) { PutWord(out, static_cast<uint32_t>(value)); }
// A one-byte length and the bytes.
void PutName(Bytes& out, const std::string& text);
inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A light record of type 1 (a point light) at (x, y, z) in 16.16 units with the colour (16.16 each).
Bytes LightRecordBytes(int32_t x, int32_t y, int32_t z, int32_t red = 0x10000, int32_t green = 0x10000,
                       int32_t blue = 0x10000);

// An animation set of the object model: its length in ticks (100 a second); a held one plays once and
// keeps its last pose, the others loop.
struct Animation {
  std::string name;
  int ticks;
  bool held = true;
};
// Root { Body (a one-cell quad) { EffectFrame (a smaller quad), CameraEye, CameraTarget } } with the
// animations, each moving Body.
std::string ObjectModelText(const std::vector<Animation>& animations);

// Model files by name, each with its descriptor (".mdl"), X file and texture:
//   "slab.mdl"  no animation (the static meshes of gates, barriers, pickups, plates, frame effects);
//   "block.mdl" the falling blocks' rest (looping), shake (looping) and landed animations;
//   "trap.mdl"  the strike trap's and trap door's rest (looping), strike, hold and active animations;
//   "shot.mdl"  one camera move "Pan" of 0.5 s;
//   the reflection gate's model, with its vanishing animation of 0.5 s;
// and the textures "object_a.dds", "object_b.dds", and the frame effect's effect file.
std::vector<std::pair<std::string, Bytes>> ObjectFiles();
void AddObjectFiles(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace object_files
