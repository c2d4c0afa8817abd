/*
 * Collects boxes and quads as flat arrays and prints them as X text. Tiled boxes become plain
 * boxes, and each box becomes six quads, so AddQuad is the one place where the arrays grow. It
 * keeps them in step: positions, normals, texture coordinates and bones have one entry per vertex,
 * faces and materials one per triangle. Text only reads these arrays, and LevelGeometryText puts
 * the result for each piece into a frame of its own.
 */
#include "tools/sample_mesh.h"

#include <cstdio>
#include <sstream>

namespace sample_mesh {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Cross(const Vec3& a, const Vec3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Numbers as the X text holds them: short, and the same in every build.
std::string Num(float v) {
  // Four decimals are kept: 0.55 becomes 0.5500, and finer differences are lost.
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(v));
  return text;
}

}  // namespace

BoxFaces BoxFaces::All(const UvRect& rect) {
  BoxFaces faces;
  faces.uv.fill(rect);
  return faces;
}

// Four new vertices are added even where a neighbouring quad has the same corners, because each
// face needs its own normal and texture coordinates there.
void MeshBuilder::AddQuad(const std::array<Vec3, 4>& c, const Vec3& normal, const UvRect& uv, int material,
                          int bone) {
  // Taken before the corners are pushed, so it is the index of this quad's first corner.
  const int first = vertex_count();
  const std::array<std::array<float, 2>, 4> uvs = {
      {{uv.u0, uv.v0}, {uv.u1, uv.v0}, {uv.u1, uv.v1}, {uv.u0, uv.v1}}};
  for (int i = 0; i < 4; ++i) {
    positions_.push_back(c[static_cast<size_t>(i)]);
    normals_.push_back(normal);
    uvs_.push_back(uvs[static_cast<size_t>(i)]);
    bones_.push_back(bone);
  }
  // The device draws the faces whose corners turn clockwise as the viewer sees them: the side whose
  // normal the corners' cross product gives.
  const bool clockwise = Dot(Cross(Sub(c[1], c[0]), Sub(c[2], c[0])), normal) > 0;
  // For the top of a unit box the edges from the first corner are (1,0,0) and (1,0,-1); their
  // cross product is (0,1,0), which agrees with the normal, so the given order stays. With `first`
  // at 4 the triangles are 4,5,6 and 4,6,7.
  if (clockwise) {
    faces_.push_back({first, first + 1, first + 2});
    faces_.push_back({first, first + 2, first + 3});
  } else {
    // Swapping the last two corners of each triangle turns it over, so the quad still faces
    // `normal` when its corners came in the other order.
    faces_.push_back({first, first + 2, first + 1});
    faces_.push_back({first, first + 3, first + 2});
  }
  // Pushed twice because the material list counts triangles, and a quad has two.
  materials_.push_back(material);
  materials_.push_back(material);
}

void MeshBuilder::AddTiledBox(const Vec3& lo, const Vec3& hi, const std::array<int, 6>& materials, float tile) {
  // Sizes in tiles, so `tile` must not be zero: a width of 7.5 with a tile of 1.5 gives 5 repeats.
  // Coordinates above 1 repeat the picture only when the sampler wraps.
  const float w = (hi.x - lo.x) / tile, h = (hi.y - lo.y) / tile, d = (hi.z - lo.z) / tile;
  BoxFaces faces;
  // The x faces span depth by height, the y faces width by depth, and the z faces width by height.
  faces.uv = {UvRect{0, 0, d, h}, UvRect{0, 0, d, h}, UvRect{0, 0, w, d},
              UvRect{0, 0, w, d}, UvRect{0, 0, w, h}, UvRect{0, 0, w, h}};
  AddBox(lo, hi, faces, materials, 0);
}

// Adds 24 vertices and 12 triangles after whatever the builder already holds, so several boxes can
// form one mesh.
void MeshBuilder::AddBox(const Vec3& lo, const Vec3& hi, const BoxFaces& f, const std::array<int, 6>& m, int bone) {
  const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
  // Each face's corners from its top left, seen from outside (y up on the sides; -z up on top and bottom).
  AddQuad({{{x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}}}, {-1, 0, 0}, f.uv[0], m[0], bone);
  AddQuad({{{x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {x1, y0, z0}}}, {1, 0, 0}, f.uv[1], m[1], bone);
  AddQuad({{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}, {0, -1, 0}, f.uv[2], m[2], bone);
  AddQuad({{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}}, {0, 1, 0}, f.uv[3], m[3], bone);
  AddQuad({{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}, {0, 0, -1}, f.uv[4], m[4], bone);
  AddQuad({{{x1, y1, z1}, {x0, y1, z1}, {x0, y0, z1}, {x1, y0, z1}}}, {0, 0, 1}, f.uv[5], m[5], bone);
}

std::string MeshBuilder::Text(const std::string& name, const std::vector<std::string>& textures,
                              const std::vector<Bone>& bones) const {
  std::ostringstream x;
  const size_t n = positions_.size();
  x << "Mesh " << name << " {\n " << n << ";\n";
  for (size_t i = 0; i < n; ++i)
    x << " " << Num(positions_[i].x) << ";" << Num(positions_[i].y) << ";" << Num(positions_[i].z) << ";"
      << (i + 1 == n ? ";\n" : ",\n");
  x << " " << faces_.size() << ";\n";
  for (size_t i = 0; i < faces_.size(); ++i)
    x << " 3;" << faces_[i][0] << "," << faces_[i][1] << "," << faces_[i][2] << ";"
      << (i + 1 == faces_.size() ? ";\n" : ",\n");
  x << " MeshNormals {\n  " << n << ";\n";
  for (size_t i = 0; i < n; ++i)
    x << "  " << Num(normals_[i].x) << ";" << Num(normals_[i].y) << ";" << Num(normals_[i].z) << ";"
      << (i + 1 == n ? ";\n" : ",\n");
  // The normals are per vertex: each face names its own corners.
  x << "  " << faces_.size() << ";\n";
  for (size_t i = 0; i < faces_.size(); ++i)
    x << "  3;" << faces_[i][0] << "," << faces_[i][1] << "," << faces_[i][2] << ";"
      << (i + 1 == faces_.size() ? ";\n" : ",\n");
  x << " }\n MeshTextureCoords {\n  " << n << ";\n";
  for (size_t i = 0; i < n; ++i)
    x << "  " << Num(uvs_[i][0]) << ";" << Num(uvs_[i][1]) << ";" << (i + 1 == n ? ";\n" : ",\n");
  x << " }\n MeshMaterialList {\n  " << textures.size() << "; " << materials_.size() << ";\n  ";
  // One index per triangle into `textures`, written unchecked; it has to be below the count
  // printed just before.
  for (size_t i = 0; i < materials_.size(); ++i) x << materials_[i] << (i + 1 == materials_.size() ? ";;\n" : ",");
  for (const std::string& texture : textures)
    x << "  Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { \"" << texture
      << "\"; } }\n";
  x << " }\n";
  if (!bones.empty()) {
    std::vector<std::vector<size_t>> members(bones.size());
    // Groups vertex numbers by bone; `at` throws when a vertex names a bone outside `bones`.
    for (size_t i = 0; i < n; ++i) members.at(static_cast<size_t>(bones_[i])).push_back(i);
    // The header must announce as many bones as there are SkinWeights blocks below, so both leave
    // out bones without vertices. The two ones before it are the most weights per vertex and per
    // face; a quad has a single bone, so one is enough for both.
    size_t used = 0;
    for (const auto& m : members) used += m.empty() ? 0 : 1;
    x << " XSkinMeshHeader { 1; 1; " << used << "; }\n";
    for (size_t b = 0; b < bones.size(); ++b) {
      if (members[b].empty()) continue;
      x << " SkinWeights { \"" << bones[b].name << "\"; " << members[b].size() << ";\n  ";
      for (size_t i = 0; i < members[b].size(); ++i) x << members[b][i] << (i + 1 == members[b].size() ? ";\n  " : ",");
      // As many weights as indices, all 1.0, since each vertex follows one bone entirely.
      for (size_t i = 0; i < members[b].size(); ++i) x << "1.0" << (i + 1 == members[b].size() ? ";\n  " : ",");
      for (int i = 0; i < 16; ++i) x << Num(bones[b].offset[static_cast<size_t>(i)]) << (i == 15 ? ";;" : ",");
      x << " }\n";
    }
  }
  x << "}\n";
  return x.str();
}

// The offset sits in the last row, elements 12 to 14, as row vectors need it.
std::array<float, 16> Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

std::string LevelGeometryText(const std::string& root, const std::vector<LevelPiece>& pieces) {
  std::ostringstream x;
  // A translation by zero is the identity, here and in the pieces' frames, so vertices keep the
  // level coordinates they were built with.
  x << "xof 0303txt 0032\nFrame " << root << " {\n FrameTransformMatrix { " << TranslationMatrixText(0, 0, 0) << " }\n";
  for (const LevelPiece& p : pieces)
    x << " Frame " << p.name << "_ {\n  FrameTransformMatrix { " << TranslationMatrixText(0, 0, 0) << " }\n"
      << p.mesh.Text(p.name, p.textures) << " }\n";
  x << "}\n";
  return x.str();
}

std::string TranslationMatrixText(float x, float y, float z) {
  std::string text;
  const std::array<float, 16> m = Translation(x, y, z);
  for (int i = 0; i < 16; ++i) text += Num(m[static_cast<size_t>(i)]) + (i == 15 ? ";;" : ",");
  return text;
}

}  // namespace sample_mesh
