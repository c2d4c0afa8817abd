#include "tests/support/object_files.h"

#include <sstream>

#include "game/framework/guest_data.h"
#include "tests/support/model_files.h"

namespace object_files {

namespace {

const char kFrameEffectText[] = R"(
float4x4 WorldViewProjection;
float Time;
float Setting;
float4 Colour;
technique Shimmer { pass P0 { VertexShader = compile vs_3_0 ShimmerVS(); PixelShader = compile ps_3_0 ShimmerPS(); } }
)";

std::string Matrix(float x, float y) {
  std::ostringstream m;
  m << "1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, " << x << "," << y << ",0.0,1.0;;";
  return m.str();
}

std::string Quad(const char* name, float size) {
  std::ostringstream q;
  q << "  Mesh " << name << " {\n   4;\n   0.0;0.0;0.0;, 0.0;" << size << ";0.0;, " << size << ";" << size
    << ";0.0;, " << size << ";0.0;0.0;;\n   2;\n   3;0,1,2;, 3;0,2,3;;\n"
    << "   MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    << "   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }\n"
    << "   MeshMaterialList { 1; 2; 0, 0;; Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; "
       "TextureFilename { \"1\"; } } }\n  }\n";
  return q.str();
}

std::vector<std::pair<std::string, Bytes>> Model(const std::string& base, const std::vector<Animation>& animations) {
  model_files::DescriptorEntry entry;
  entry.material_number = 1;
  entry.name = base;
  entry.textures[0] = "object_a.dds";
  const std::string text = ObjectModelText(animations);
  return {{base + ".mdl", model_files::DescriptorBytes(base + ".x", {entry})},
          {base + ".x", Bytes(text.begin(), text.end())}};
}

}  // namespace

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutName(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

Bytes LightRecordBytes(int32_t x, int32_t y, int32_t z, int32_t red, int32_t green, int32_t blue) {
  Bytes out;
  PutWord(out, 1);
  for (int32_t v : {x, z, y, red, green, blue, 0x10000, 0x10000, 0x10000, 0x10000, 0x40000}) PutSigned(out, v);
  return out;
}

std::string ObjectModelText(const std::vector<Animation>& animations) {
  std::ostringstream x;
  x << "xof 0303txt 0032\nAnimTicksPerSecond { 100; }\nFrame Root {\n Frame Body {\n  FrameTransformMatrix { "
    << Matrix(0.0f, 0.0f) << " }\n" << Quad("BodyMesh", 1.0f) << "  Frame " << guest_data::kFrameEffectFrameName
    << " {\n   FrameTransformMatrix { " << Matrix(0.25f, 0.25f) << " }\n" << Quad("EffectMesh", 0.5f) << "  }\n"
    << "  Frame " << guest_data::kCameraFrameNames[0] << " { FrameTransformMatrix { " << Matrix(0.0f, 1.0f)
    << " } }\n  Frame " << guest_data::kCameraFrameNames[1] << " { FrameTransformMatrix { " << Matrix(1.0f, 1.0f)
    << " } }\n }\n}\n";
  for (const Animation& a : animations) {
    x << "AnimationSet " << a.name << " {\n Animation {\n  { Body }\n"
      << (a.held ? "  AnimationOptions { 1; 0; }\n" : "") << "  AnimationKey { 2; 2; 0;3;0.0,0.0,0.0;;, " << a.ticks
      << ";3;0.0,0.1,0.0;;; }\n }\n}\n";
  }
  return x.str();
}

std::vector<std::pair<std::string, Bytes>> ObjectFiles() {
  std::vector<std::pair<std::string, Bytes>> files;
  auto add = [&files](std::vector<std::pair<std::string, Bytes>> more) {
    for (auto& f : more) files.push_back(std::move(f));
  };
  const auto& block = guest_data::kFallingBlockAnimationNames;
  const auto& trap = guest_data::kStrikeTrapAnimationNames;
  std::string gate = guest_data::kReflectionGateModelName;
  gate = gate.substr(0, gate.rfind('.'));
  add(Model("slab", {}));
  add(Model("block", {{block[0], 100, false}, {block[1], 50, false}, {block[2], 30}}));
  add(Model("trap", {{trap[0], 100, false}, {trap[1], 30}, {trap[2], 20},
                     {guest_data::kTrapDoorActiveAnimationName, 100, false}}));
  add(Model("shot", {{"Pan", 50}}));
  add(Model(gate, {{guest_data::kReflectionGateAnimationName, 50}}));
  files.push_back({"object_a.dds", model_files::OpaqueDds()});
  files.push_back({"object_b.dds", model_files::TranslucentDds()});
  const std::string effect = kFrameEffectText;
  files.push_back({guest_data::kFrameEffectFileName, Bytes(effect.begin(), effect.end())});
  return files;
}

void AddObjectFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : ObjectFiles()) builder.Add(name, bytes, archive_builder::kStored, archive);
}

}  // namespace object_files
