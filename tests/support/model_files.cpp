/*
 * Builds model fixtures: binary descriptors, tiny DDS textures and text .x models with skins and
 * animations. A descriptor names its model file and, for each material number, the textures; in
 * the sample and walker models those numbers appear as texture names in the .x text. The file-list
 * functions pair each descriptor with its model and textures, and the Add functions put such a
 * list into an archive. The models use small whole offsets and half weights, so posed positions
 * can be worked out by hand.
 */
#include "tests/support/model_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace model_files {

namespace {

using archive_builder::Bytes;

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutShortString(Bytes& out, const std::string& text) {
  out.push_back(static_cast<uint8_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}
// 16.16 fixed point, rounded to nearest: 0.25 becomes 16384 (0x4000). Negative values keep their
// two's complement bits. The value must lie within -32768 to just under 32768 to fit.
uint32_t Fixed(float value) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::lround(static_cast<double>(value) * 65536.0)));
}

// The header, then `body` bytes of `fill` (made at full size at once, which keeps g++ 12 from a
// wrong bounds warning on growing it).
Bytes DdsFile(uint32_t w, uint32_t h, const char* four_cc, size_t body, uint8_t fill) {
  // The whole buffer starts as `fill`, then the 128 header bytes are cleared, so header fields not
  // set below are zero.
  Bytes b(128 + body, fill);
  std::fill(b.begin(), b.begin() + 128, uint8_t{0});
  // Offsets count from the start of the file, the four magic bytes included. The copy uses the
  // host's byte order, which matches the file on a little-endian machine.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  std::memcpy(b.data(), "DDS ", 4);
  put(4, 124);
  put(8, 0x1007);
  put(12, h);
  put(16, w);
  put(28, 1);
  put(76, 32);
  if (four_cc != nullptr) {
    // Compressed: the pixel format is named by its four-character code, and the bit count and
    // masks stay zero.
    put(80, 0x4);
    std::memcpy(b.data() + 84, four_cc, 4);
  } else {
    // Uncompressed, 32 bits a pixel with alpha: by these masks the bytes of a pixel lie in the
    // order blue, green, red, alpha.
    put(80, 0x41);
    put(88, 32);
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
  }
  return b;
}

}  // namespace

Bytes DescriptorBytes(const std::string& model_file, const std::vector<DescriptorEntry>& entries) {
  Bytes out;
  PutShortString(out, model_file);
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const DescriptorEntry& e : entries) {
    PutWord(out, e.material_number);
    PutShortString(out, e.name);
    // An empty name is still written, as a single zero length byte, so later textures keep their
    // slots.
    for (const std::string& t : e.textures) PutShortString(out, t);
    PutWord(out, 0);
    for (float c : e.colour) PutWord(out, Fixed(c));
    PutWord(out, Fixed(e.scalar));
  }
  return out;
}

// A 4 by 4 image is exactly one compressed block: 8 bytes for DXT1, giving a file of 136 bytes,
// and 16 for the other formats, giving 144. `four_cc` must not be null.
Bytes BlockDds(const char* four_cc) {
  return DdsFile(4, 4, four_cc, std::strcmp(four_cc, "DXT1") == 0 ? 8 : 16, 0xFF);
}

Bytes TranslucentDds() { return BlockDds("DXT5"); }

// 16 pixels of four bytes make a 64-byte body, and each channel is 0x80.
Bytes OpaqueDds() {
  return DdsFile(4, 4, nullptr, 4 * 4 * 4, 0x80);
}

// BodyMesh has no skin and hangs under Body, so its quad stands at y 2 to 3. SkinMesh is bound to
// Body and Arm; its weight matrices undo their rest positions (0, 2, 0) and (1, 2, 0), so at rest
// the vertices stay as written. Wave lifts Arm by 3 over 100 ticks, one second. Vertex 2 at (1, 1,
// 0) follows Arm by half, so it ends at (1, 2.5, 0).
const char kSampleModelText[] = R"(xof 0303txt 0032
AnimTicksPerSecond { 100; }
Frame Root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
 Frame Body {
  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,2.0,0.0,1.0;; }
  Mesh BodyMesh {
   4;
   0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
   2;
   3;0,1,2;, 3;0,2,3;;
   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
   MeshMaterialList {
    2; 2; 0, 1;;
    Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "1"; } }
    Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "plain.dds"; } }
   }
  }
  Frame Arm { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; } }
 }
 Frame Skin {
  Mesh SkinMesh {
   4;
   0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;1.0;0.0;, 1.0;0.0;0.0;;
   2;
   3;0,1,2;, 3;0,2,3;;
   MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
   MeshMaterialList {
    1; 2; 0, 0;;
    Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "2"; } }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights { "Body"; 4; 0,1,2,3; 1.0,1.0,0.5,0.5;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-2.0,0.0,1.0;; }
   SkinWeights { "Arm"; 2; 2,3; 0.5,0.5;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, -1.0,-2.0,0.0,1.0;; }
  }
 }
}
AnimationSet Wave {
 Animation {
  { Arm }
  AnimationKey { 2; 2; 0;3;1.0,0.0,0.0;;, 100;3;1.0,3.0,0.0;;; }
 }
}
)";

// Two skinned meshes in one frame share the bones Root and Tip but split different vertices
// between them: vertex 1 in First, vertex 2 in Second, half each. Second lies at z = 1, which
// tells their vertices apart. There are no materials and no animations.
const char kTwoSkinsText[] = R"(xof 0303txt 0032
Frame Root {
 Frame Tip { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; } }
 Frame Pair {
  Mesh First {
   3; 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
   1; 3;0,1,2;;
   MeshTextureCoords { 3; 0.0;0.0;, 0.0;1.0;, 1.0;0.0;; }
   XSkinMeshHeader { 2; 2; 2; }
   SkinWeights { "Root"; 3; 0,1,2; 1.0,0.5,1.0; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
   SkinWeights { "Tip"; 1; 1; 0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,1.0;; }
  }
  Mesh Second {
   3; 0.0;0.0;1.0;, 0.0;1.0;1.0;, 1.0;0.0;1.0;;
   1; 3;0,1,2;;
   MeshTextureCoords { 3; 0.0;0.0;, 0.0;1.0;, 1.0;0.0;; }
   XSkinMeshHeader { 2; 2; 2; }
   SkinWeights { "Root"; 3; 0,1,2; 1.0,1.0,0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
   SkinWeights { "Tip"; 1; 2; 0.5; 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,1.0;; }
  }
 }
}
)";

// Skin is beside Motion, not under it, so the mesh follows Motion through its bones alone. Walk
// takes Motion to (2, 2, 0) in 200 ticks, which carries vertex 0, wholly on Hips, from (0, 1, 0)
// to (2, 3, 0), while Arm rises by 2 of its own. Turn has no keys for Motion and slides Arm from x
// = 1 to x = 3 in 100 ticks.
const char kWalkerModelText[] = R"(xof 0303txt 0032
AnimTicksPerSecond { 100; }
Frame Root {
 Frame Motion {
  Frame Hips {
   FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,1.0,0.0,1.0;; }
   Frame Arm { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 1.0,0.0,0.0,1.0;; } }
  }
 }
 Frame Skin {
  Mesh WalkerMesh {
   4;
   0.0;1.0;0.0;, 0.0;2.0;0.0;, 1.0;2.0;0.0;, 1.0;1.0;0.0;;
   2;
   3;0,1,2;, 3;0,2,3;;
   MeshNormals { 1; 0.0;0.0;-1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
   MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
   MeshMaterialList {
    1; 2; 0, 0;;
    Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "1"; } }
   }
   XSkinMeshHeader { 2; 4; 2; }
   SkinWeights { "Hips"; 4; 0,1,2,3; 1.0,1.0,0.5,0.5;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,-1.0,0.0,1.0;; }
   SkinWeights { "Arm"; 2; 2,3; 0.5,0.5;
    1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, -1.0,-1.0,0.0,1.0;; }
  }
 }
}
AnimationSet Walk {
 Animation {
  { Motion }
  AnimationKey { 2; 3; 0;3;0.0,0.0,0.0;;, 100;3;1.0,1.0,0.0;;, 200;3;2.0,2.0,0.0;;; }
 }
 Animation {
  { Arm }
  AnimationKey { 2; 2; 0;3;1.0,0.0,0.0;;, 200;3;1.0,2.0,0.0;;; }
 }
}
AnimationSet Turn {
 Animation {
  { Arm }
  AnimationKey { 2; 2; 0;3;1.0,0.0,0.0;;, 100;3;3.0,0.0,0.0;;; }
 }
}
)";

// The material numbers 1 and 2 match the texture names "1" and "2" in the model text. "plain.dds"
// is named by the model text itself and by neither entry, yet it has to be in the list.
std::vector<std::pair<std::string, archive_builder::Bytes>> SampleModelFiles() {
  DescriptorEntry one;
  one.material_number = 1;
  one.name = "body";
  one.textures[0] = "opaque.dds";
  one.textures[1] = "glass.dds";
  one.colour[0] = 0.5f;
  one.scalar = 0.25f;
  DescriptorEntry two;
  two.material_number = 2;
  two.name = "skin";
  two.textures[0] = "glass.dds";
  const std::string model = kSampleModelText;
  // The string ends at the array's terminator, so the model file's bytes do not include it.
  return {{"sample.mdl", DescriptorBytes("sample.x", {one, two})},
          {"sample.x", Bytes(model.begin(), model.end())},
          {"opaque.dds", OpaqueDds()},
          {"glass.dds", TranslucentDds()},
          {"plain.dds", OpaqueDds()}};
}

std::vector<std::pair<std::string, archive_builder::Bytes>> WalkerModelFiles() {
  DescriptorEntry body;
  body.material_number = 1;
  body.name = "walker";
  body.textures[0] = "walker.dds";
  const std::string model = kWalkerModelText;
  return {{kWalkerModelName, DescriptorBytes("walker.x", {body})},
          {"walker.x", Bytes(model.begin(), model.end())},
          {"walker.dds", OpaqueDds()}};
}

// The descriptor refers to its files by name, not by id, so one pass in list order is enough.
void AddWalkerModel(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : WalkerModelFiles()) builder.Add(name, bytes, archive_builder::kStored, archive);
}

void AddSampleModel(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : SampleModelFiles()) builder.Add(name, bytes, archive_builder::kStored, archive);
}

}  // namespace model_files
