#pragma once
// Files of levels for fixtures: the binding file, the region names file, region files and a level
// geometry (descriptor and X file).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/particle_files.h"

namespace region_files {

using archive_builder::Bytes;

struct BindingEntry {
  uint32_t command;
  std::vector<uint32_t> codes;
};
Bytes BindingFileBytes(const std::vector<BindingEntry>& entries);

Bytes NamesFileBytes(const std::vector<std::pair<std::string, uint32_t>>& names);

struct MeshEntry {
  std::string name;
  float x = 0, y = 0, z = 0;
  float rotation[3] = {};  // about x, y, z
  uint32_t flags = 0;
  float a = 1.0f, b = 0, c = 0;
};
struct LightRecord {
  uint32_t type = 1;
  float x = 0, y = 0, z = 0;
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float inner = 1.0f, outer = 2.0f;
  // Types 2 and 4 only: pitch, yaw and roll; types 3 and 5 only: the point the light is aimed at.
  float direction[3] = {};
};
Bytes LightRecordBytes(const LightRecord& light);
Bytes RegionFileBytes(const std::vector<MeshEntry>& entries,
                      const std::vector<particle_files::SystemRecord>& systems,
                      const std::vector<LightRecord>& lights);

// A frame with an optional quad mesh (corners (x0, y0, z) to (x1, y1, z)) and children.
struct FrameSpec {
  std::string name;  // empty: the frame has no name
  bool mesh = false;
  float x0 = 0, y0 = 0, x1 = 1, y1 = 1, z = 0;
  std::string texture;  // the first texture of the mesh's one material ("" for none)
  float translate[3] = {};
  std::vector<FrameSpec> children;
};
FrameSpec Quad(const std::string& name, float x0, float y0, float x1, float y1, const std::string& texture,
               float z = 0);
FrameSpec Group(const std::string& name, std::vector<FrameSpec> children = {});
std::string LevelXText(const std::vector<FrameSpec>& roots);

// The level of the sample game: the geometry `kLevelGeometryName` (descriptor) naming "level.x" with frames
// "floor_" and "wall_" (quads at x 0..4 and 10..14, y 0..4), "regions.bin" placing both (the glass wall with the translucent drawable flag), with a red light
// at (2, 2) and a blue one at (12, 2), reaching 2, and one particle system at (2, 2), and the names file,
// which gives "wall_" the value 0x100000.
inline constexpr const char* kLevelGeometryName = "level_geometry.m";
std::vector<std::pair<std::string, Bytes>> SampleLevelFiles();
void AddSampleLevel(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace region_files
