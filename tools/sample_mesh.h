#pragma once
// Meshes of the sample game's models and level, built of boxes and written as X-format text: positions,
// normals, texture coordinates, one material per face and, for a skinned mesh, each vertex bound whole
// to one bone.

#include <array>
#include <string>
#include <vector>

namespace sample_mesh {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// A rectangle of the texture, in texture coordinates (u to the right, v down).
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// A box's six faces in the order -x, +x, -y, +y, -z, +z; each face's texture rectangle is laid with v
// running down the face (along -y for the side faces, along +z for the top and bottom).
struct BoxFaces {
  std::array<UvRect, 6> uv;
  // One rectangle on every face.
  static BoxFaces All(const UvRect& rect);
};

class MeshBuilder {
 public:
  // An axis-aligned box from `lo` to `hi`, its faces drawn with material `material` (an index into the
  // names given to Text) and bound to `bone` (an index into the bone names; ignored for a rigid mesh).
  void AddBox(const Vec3& lo, const Vec3& hi, const BoxFaces& faces, int material, int bone = 0) {
    AddBox(lo, hi, faces, {material, material, material, material, material, material}, bone);
  }
  void AddBox(const Vec3& lo, const Vec3& hi, const BoxFaces& faces, const std::array<int, 6>& materials, int bone);
  // The same with each face's own material (in the face order), every face repeating its texture each
  // `tile` units.
  void AddTiledBox(const Vec3& lo, const Vec3& hi, const std::array<int, 6>& materials, float tile);
  // A quad facing `normal` (one of the axes), corners given clockwise as seen from the side it faces.
  void AddQuad(const std::array<Vec3, 4>& corners, const Vec3& normal, const UvRect& uv, int material, int bone = 0);

  int vertex_count() const { return static_cast<int>(positions_.size()); }

  // "Mesh NAME { ... }" with normals, texture coordinates and the material list (each material's texture
  // name as given). With `bones` (name and offset matrix, 16 values row by row), the skin header and one
  // SkinWeights block per bone that holds vertices.
  struct Bone {
    std::string name;
    std::array<float, 16> offset;
  };
  std::string Text(const std::string& name, const std::vector<std::string>& textures,
                   const std::vector<Bone>& bones = {}) const;

 private:
  std::vector<Vec3> positions_, normals_;
  std::vector<std::array<float, 2>> uvs_;
  std::vector<int> bones_;
  std::vector<std::array<int, 3>> faces_;
  std::vector<int> materials_;
};

// One piece of a level: a frame of its own holding one mesh, named `name` + "_" (the region file's entries
// name the frame and a number), and its materials' texture names.
struct LevelPiece {
  std::string name;
  MeshBuilder mesh;
  std::vector<std::string> textures;
};
// A level geometry file's text: the frame `root` holding every piece's frame.
std::string LevelGeometryText(const std::string& root, const std::vector<LevelPiece>& pieces);
// A box's materials in the face order -x, +x, -y, +y, -z (toward the camera), +z: its sides, top and front.
inline std::array<int, 6> Faces(int sides, int top, int front) { return {sides, sides, sides, top, front, sides}; }

// "1.0,0.0,...;;" of a translation matrix, as FrameTransformMatrix and SkinWeights write it.
std::string TranslationMatrixText(float x, float y, float z);
std::array<float, 16> Translation(float x, float y, float z);

}  // namespace sample_mesh
