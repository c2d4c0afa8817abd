#pragma once
// Model files for fixtures: X-format models in text form, model descriptors and small textures.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace model_files {

struct DescriptorEntry {
  uint32_t material_number = 0;
  std::string name;
  std::string textures[3];
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float scalar = 1.0f;
};

archive_builder::Bytes DescriptorBytes(const std::string& model_file, const std::vector<DescriptorEntry>& entries);

// A 4 x 4 DXT5 (block-compressed with alpha: translucent) or A8R8G8B8 (opaque) DDS file.
archive_builder::Bytes TranslucentDds();
archive_builder::Bytes OpaqueDds();
// A 4 x 4 block-compressed DDS file of that code ("DXT1" to "DXT5").
archive_builder::Bytes BlockDds(const char* four_cc);

// Root { Body (a rigid quad of two triangles: material "1", a descriptor number, and "plain.dds"),
//        Arm, Skin (a skinned quad bound to Body and Arm, material "2") } and an animation set "Wave" of Arm.
extern const char kSampleModelText[];

// One frame holding two skinned meshes, both bound to the frames Root and Tip.
extern const char kTwoSkinsText[];

// The sample model's game files (name, bytes): "sample.mdl" (its descriptor), "sample.x", "opaque.dds",
// "glass.dds" and "plain.dds"; material 1 draws with opaque.dds and glass.dds, material 2 with glass.dds.
std::vector<std::pair<std::string, archive_builder::Bytes>> SampleModelFiles();
void AddSampleModel(archive_builder::ArchiveBuilder& builder, int archive);

// Root { Motion (the root-motion frame) { Hips { Arm } }, Skin (a skinned quad bound to Hips and Arm) }
// with two animation sets at 100 ticks a second: "Walk" (2 s: Motion moves by (1, 1, 0) a second, Arm's
// y by 1 a second) and "Turn" (1 s: Arm's x from 1 to 3).
extern const char kWalkerModelText[];
// The descriptor `kWalkerModelName`, "walker.x" and "walker.dds".
inline constexpr const char* kWalkerModelName = "walker.m";
std::vector<std::pair<std::string, archive_builder::Bytes>> WalkerModelFiles();
void AddWalkerModel(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace model_files
