#pragma once
// Files the level objects use in fixtures and in the sample game: their models (one cell, with the frames
// that the frame effects and camera shots look for, and each class's named animations), the frame
// effect's effect file, and the pieces of their records after the common one.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/level_files.h"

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
// animations, each moving Body; or with the given meshes ("Mesh NAME { ... }") in Body and EffectFrame.
std::string ObjectModelText(const std::vector<Animation>& animations);
std::string ObjectModelText(const std::vector<Animation>& animations, const std::string& body_mesh,
                            const std::string& effect_mesh);

// Model files by name, each with its descriptor (named with the mesh suffix the background loader files
// models by), X file and texture:
//   slab   no animation (the static meshes of gates, barriers, pickups, plates, frame effects);
//   block  the falling blocks' rest (looping), shake (looping) and landed animations;
//   trap   the strike trap's and trap door's rest (looping), strike, hold and active animations;
//   shot   one camera move "Pan" of 0.5 s;
//   the reflection gate's model, with its vanishing animation of 0.5 s;
//   pickup no animation (the sample game's run shows its pickup with it);
// and the textures "object_a.dds", "object_b.dds", and the frame effect's effect file.
inline constexpr const char* kSlabModelName = "slab.m";
inline constexpr const char* kBlockModelName = "block.m";
inline constexpr const char* kTrapModelName = "trap.m";
inline constexpr const char* kShotModelName = "shot.m";
inline constexpr const char* kPickupModelName = "pickup.m";
// Each model's descriptor name and animations, in the order ObjectFiles() adds them.
struct ModelSpec {
  std::string name;
  std::vector<Animation> animations;
};
const std::vector<ModelSpec>& ObjectModels();
std::vector<std::pair<std::string, Bytes>> ObjectFiles();
void AddObjectFiles(archive_builder::ArchiveBuilder& builder, int archive);

// One object of every level object class over the sample world's two regions (room_a [0, 5) and room_b
// [8, 16), both [0, 5) high, floors at 0), in the sample world's object part file, naming the files
// ObjectFiles() holds by the ids `id_of` gives their names. In room_a, from the left: a plate at 1 whose
// targets are the gate at 4, the barrier in room_b and the reflection gate; a falling block at 2 and a trap
// door at 3 on the floor; a block with a ground mesh above them at (2, 3), a shot that is on at start (1 s),
// an independent and a shared sound source. In room_b: a pickup of kind 0 at 9, a switched block on the
// ledge at 10, a hidden block at 11, the barrier at 12 and a strike trap at 14, the attachment at 13, the
// reflection gate at 15, a zone over the whole room that switches the switched block off, a shared
// source, two frame-effect objects, a show link to "player" and two waypoints.
// With `run` (the sample game's run through the level), the strike trap hangs at 4, above every floor (a
// trap strikes everyone in its region while the player stands at its height), a traveller of type code 37
// over the two waypoints is at (9, 3), and the pickup shows the pickup model.
std::vector<level_files::Object> SampleObjects(const std::function<int32_t(const std::string&)>& id_of,
                                               bool run = false);

// One scenery object of each of the type codes 25 to 28 (not in the sample level): a model playing the
// falling block's rest animation, a mesh of three texture frames, a flame of two with its light, and a
// fixed light.
std::vector<level_files::Object> DecorationObjects(const std::function<int32_t(const std::string&)>& id_of);

}  // namespace object_files
