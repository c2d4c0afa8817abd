#include "tests/support/region_files.h"

#include <cmath>
#include <sstream>
#include <utility>

#include "game/framework/guest_data.h"
#include "game/render/model/drawable.h"
#include "tests/support/model_files.h"

namespace region_files {

namespace {

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutFixed(Bytes& out, float f) { PutWord(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(f * 65536.0f)))); }
void PutShortString(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

void WriteFrame(std::ostringstream& x, const FrameSpec& f) {
  x << "Frame " << f.name << " {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
    << f.translate[0] << "," << f.translate[1] << "," << f.translate[2] << ",1.0;; }\n";
  if (f.mesh) {
    x << " Mesh {\n  4;\n  " << f.x0 << ";" << f.y0 << ";" << f.z << ";, " << f.x0 << ";" << f.y1 << ";" << f.z
      << ";, " << f.x1 << ";" << f.y1 << ";" << f.z << ";, " << f.x1 << ";" << f.y0 << ";" << f.z << ";;\n"
      << "  2;\n  3;0,1,2;, 3;0,2,3;;\n"
      << "  MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }\n"
      << "  MeshMaterialList { 1; 2; 0, 0;;\n   Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;;\n";
    if (!f.texture.empty())
      x << "    EffectInstance { \"level.fx\"; EffectParamString { \""
        << guest_data::kMaterialTextureParameterNames[0] << "\"; \"" << f.texture << "\"; } }\n";
    x << "   }\n  }\n }\n";
  }
  for (const FrameSpec& child : f.children) WriteFrame(x, child);
  x << "}\n";
}

}  // namespace

Bytes BindingFileBytes(const std::vector<BindingEntry>& entries) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const BindingEntry& e : entries) {
    PutWord(out, e.command);
    PutWord(out, static_cast<uint32_t>(e.codes.size()));
    for (uint32_t code : e.codes) PutWord(out, code);
  }
  return out;
}

Bytes NamesFileBytes(const std::vector<std::pair<std::string, uint32_t>>& names) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(names.size()));
  for (const auto& [name, value] : names) {
    PutShortString(out, name);
    PutWord(out, value);
  }
  return out;
}

Bytes LightRecordBytes(const LightRecord& l) {
  Bytes out;
  PutWord(out, l.type);
  for (float v : {l.x, l.z, l.y, l.colour[0], l.colour[1], l.colour[2], 1.0f, 1.0f, 1.0f, l.inner, l.outer})
    PutFixed(out, v);
  if (l.type >= 2 && l.type <= 5)
    for (float v : l.direction) PutFixed(out, v);
  return out;
}

Bytes RegionFileBytes(const std::vector<MeshEntry>& entries, const std::vector<particle_files::SystemRecord>& systems,
                      const std::vector<LightRecord>& lights) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const MeshEntry& e : entries) {
    PutWord(out, 0);
    for (float v : {e.x, e.z, e.y, e.rotation[0], e.rotation[2], e.rotation[1]}) PutFixed(out, v);
    for (int i = 0; i < 3; ++i) PutWord(out, 0);
    PutShortString(out, e.name);
    PutWord(out, e.flags);
    for (float v : {e.a, e.b, e.c}) PutFixed(out, v);
  }
  PutWord(out, static_cast<uint32_t>(systems.size()));
  for (const auto& s : systems) Append(out, particle_files::SystemRecordBytes(s));
  PutWord(out, static_cast<uint32_t>(lights.size()));
  for (const LightRecord& l : lights) Append(out, LightRecordBytes(l));
  return out;
}

FrameSpec Quad(const std::string& name, float x0, float y0, float x1, float y1, const std::string& texture,
               float z) {
  FrameSpec f;
  f.name = name;
  f.mesh = true;
  f.x0 = x0;
  f.y0 = y0;
  f.x1 = x1;
  f.y1 = y1;
  f.z = z;
  f.texture = texture;
  return f;
}

FrameSpec Group(const std::string& name, std::vector<FrameSpec> children) {
  FrameSpec f;
  f.name = name;
  f.children = std::move(children);
  return f;
}

std::string LevelXText(const std::vector<FrameSpec>& roots) {
  std::ostringstream x;
  x << "xof 0303txt 0032\n";
  for (const FrameSpec& f : roots) WriteFrame(x, f);
  return x.str();
}

std::vector<std::pair<std::string, Bytes>> SampleLevelFiles() {
  const std::string x =
      LevelXText({Group("level", {Quad("floor_", 0, 0, 4, 4, "level_stone.dds"), Quad("wall_", 10, 0, 14, 4, "level_glass.dds")})});
  particle_files::SystemRecord smoke;
  smoke.position[0] = 2.0f;
  smoke.position[1] = 2.0f;
  return {{"level_stone.dds", model_files::OpaqueDds()},
          {"level_glass.dds", model_files::TranslucentDds()},
          {"level.x", Bytes(x.begin(), x.end())},
          {kLevelGeometryName, model_files::DescriptorBytes("level.x", {})},
          // The glass wall is drawn in the blended pass: its entry carries the translucent drawable flag.
          {"regions.bin", RegionFileBytes({{"floor_01"}, {"wall_02", 0, 0, 0, {}, kDrawableTranslucent}}, {smoke},
                                          {LightRecord{1, 2, 2, 1, {1, 0, 0}}, LightRecord{1, 12, 2, 1, {0, 0, 1}}})},
          {guest_data::kRegionNamesFileName, NamesFileBytes({{"wall_", 0x100000}})}};
}

void AddSampleLevel(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : SampleLevelFiles()) builder.Add(name, bytes, archive_builder::kStored, archive);
}

}  // namespace region_files
