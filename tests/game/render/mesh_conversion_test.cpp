/*
 * Checks tangent frames computed on small hand-made meshes, and the mesh conversion that adds
 * normals and tangents for a target layout. MakeMesh packs rows of floats into a mesh, the tested
 * call works on it, and At copies single vectors back by byte offset for comparison. The frame
 * tests need no device; the conversion tests take a renderer from their fixture and expect the
 * clone on its device. Meshes returned by MakeMesh or ConvertMesh belong to the test, which
 * releases them before the fixture releases the renderer's resources.
 */
#include "game/render/mesh_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/render/device_renderer.h"

namespace {

using guest_data::kDeclEnd;
using guest_data::kDeclFloat2;
using guest_data::kDeclFloat3;

// Equality is exact, with no tolerance, so expected values must be ones the computation reaches
// without rounding. A NaN compares unequal to everything and fails the check.
struct Vec3 {
  float x, y, z;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};
std::ostream& operator<<(std::ostream& os, const Vec3& v) { return os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

// A mesh in `declaration` with each vertex's floats laid out at the front of the vertex (zeros after).
GfxMesh* MakeMesh(const GfxVertexElement* declaration, const std::vector<std::vector<float>>& vertices,
                  const std::vector<uint32_t>& indices, GfxDevice* device = nullptr) {
  // A function that returns a value can't use a fatal ASSERT, so a failure is reported with EXPECT
  // and passed on as null, which the callers test for.
  GfxMesh* mesh = nullptr;
  EXPECT_GE(GfxMesh::Create(static_cast<uint32_t>(indices.size() / 3), static_cast<uint32_t>(vertices.size()), 0,
                            declaration, device, &mesh),
            0);
  if (mesh == nullptr) return nullptr;
  // The step between vertices is the layout's size, not the row's. Eight floats in kFrameLayout
  // fill bytes 0 to 31 of 56 and leave tangent and binormal for the tested code to write. A row
  // longer than the layout would run into the next vertex.
  const uint32_t stride = mesh->GetNumBytesPerVertex();
  for (size_t v = 0; v < vertices.size(); ++v)
    std::memcpy(mesh->vertex_data() + v * stride, vertices[v].data(), vertices[v].size() * sizeof(float));
  // Entry 4 of the list becomes corner 1 of face 1.
  for (size_t i = 0; i < indices.size(); ++i)
    mesh->SetIndex(static_cast<uint32_t>(i / 3), static_cast<uint32_t>(i % 3), indices[i]);
  return mesh;
}

// The offset counts bytes from the start of the vertex and isn't checked; the twelve bytes read
// must lie inside the layout.
Vec3 At(GfxMesh* mesh, uint32_t vertex, uint32_t offset) {
  Vec3 v;
  std::memcpy(&v, mesh->vertex_data() + vertex * mesh->GetNumBytesPerVertex() + offset, sizeof v);
  return v;
}

// Position, normal, texture coordinate, tangent, binormal: 56 bytes.
constexpr GfxVertexElement kFrameLayout[] = {
    {0, 0, kDeclFloat3, 0, kGfxUsagePosition, 0, 0}, {0, 12, kDeclFloat3, 0, kGfxUsageNormal, 0, 0},
    {0, 24, kDeclFloat2, 0, kGfxUsageTexCoord, 0, 0}, {0, 32, kDeclFloat3, 0, kGfxUsageTangent, 0, 0},
    {0, 44, kDeclFloat3, 0, kGfxUsageBinormal, 0, 0}, kDeclEnd};
// These repeat offsets from kFrameLayout and must change along with it.
constexpr uint32_t kTangentAt = 32, kBinormalAt = 44;

// The unit quad in the x-y plane, seen along +z, with u along +x and v along -y; `mirror` flips u.
std::vector<std::vector<float>> Quad(bool mirror) {
  auto u = [&](float value) { return mirror ? 1.0f - value : value; };
  return {{0, 0, 0, 0, 0, -1, u(0), 1}, {0, 1, 0, 0, 0, -1, u(0), 0},
          {1, 1, 0, 0, 0, -1, u(1), 0}, {1, 0, 0, 0, 0, -1, u(1), 1}};
}
// Two triangles sharing the edge between corners 0 and 2; they fit any shape that lists its four
// corners in ring order.
const std::vector<uint32_t> kQuadFaces = {0, 1, 2, 0, 2, 3};

// A floor in the x-z plane facing +y, u along +x (or -x when mirrored) and v along +z.
std::vector<std::vector<float>> Floor(bool mirror) {
  auto u = [&](float value) { return mirror ? 1.0f - value : value; };
  return {{0, 0, 0, 0, 1, 0, u(0), 0}, {0, 0, 1, 0, 1, 0, u(0), 1},
          {1, 0, 1, 0, 1, 0, u(1), 1}, {1, 0, 0, 0, 1, 0, u(1), 0}};
}

// A wall in the y-z plane facing +x, u along +z and v along -y.
const std::vector<std::vector<float>> kWall = {{0, 0, 0, 1, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 0, 0, 0},
                                               {0, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1}};

TEST(TangentFramesTest, TangentFollowsUOnEveryOrientationAndMirroringFlipsIt) {
  // The binormal is cross(T, N), negated where the mapping is mirrored, so it keeps its side under a
  // mirrored u while the tangent turns round.
  struct Case {
    const char* name;
    std::vector<std::vector<float>> vertices;
    // In each row the binormal points against v. For the plain floor cross(T, N) is (1,0,0) x
    // (0,1,0) = (0,0,1), but u x v points down, away from the normal, so the result is negated to
    // (0,0,-1). The mirrored floor gets (0,0,-1) from the cross product directly. Of the two
    // floors, the plain one is therefore the one with the negated binormal.
    Vec3 tangent, binormal;
  } cases[] = {
      {"x-y quad", Quad(false), {1, 0, 0}, {0, 1, 0}},
      {"mirrored x-y quad", Quad(true), {-1, 0, 0}, {0, 1, 0}},
      {"floor", Floor(false), {1, 0, 0}, {0, 0, -1}},
      {"mirrored floor", Floor(true), {-1, 0, 0}, {0, 0, -1}},
      {"wall facing +x", kWall, {0, 0, 1}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    GfxMesh* mesh = MakeMesh(kFrameLayout, c.vertices, kQuadFaces);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(ComputeTangentFrames(nullptr, mesh, 0, 0, 0), 0);
    for (uint32_t v = 0; v < 4; ++v) {
      EXPECT_EQ(At(mesh, v, kTangentAt), c.tangent) << c.name << " vertex " << v;
      EXPECT_EQ(At(mesh, v, kBinormalAt), c.binormal) << c.name << " vertex " << v;
    }
    EXPECT_FALSE(mesh->vertices_locked());
    mesh->Release();
  }
}

TEST(TangentFramesTest, FacesWithoutTextureCoordinateAreaAddNothing) {
  // Vertices 4 to 6 form a face with area whose texture coordinates lie on one line.
  std::vector<std::vector<float>> vertices = Quad(false);
  // The texture-space edges are (1,1) and (2,2), whose determinant 1*2 - 2*1 is zero, so no
  // direction for u can be solved. The face has vertices of its own, so the quad's results can't
  // hide a wrong value here.
  vertices.push_back({0, 0, 5, 0, 0, -1, 0, 0});
  vertices.push_back({1, 0, 5, 0, 0, -1, 1, 1});
  vertices.push_back({0, 1, 5, 0, 0, -1, 2, 2});
  std::vector<uint32_t> faces = kQuadFaces;
  faces.insert(faces.end(), {4, 5, 6});
  GfxMesh* mesh = MakeMesh(kFrameLayout, vertices, faces);
  ASSERT_NE(mesh, nullptr);
  ComputeTangentFrames(nullptr, mesh, 0, 0, 0);
  for (uint32_t v : {4u, 5u, 6u}) {
    // An exact zero also rules out a NaN from dividing by the zero area or normalising a zero
    // vector.
    EXPECT_EQ(At(mesh, v, kTangentAt), (Vec3{0, 0, 0})) << v;
    EXPECT_EQ(At(mesh, v, kBinormalAt), (Vec3{0, 0, 0})) << v;
  }
  for (uint32_t v = 0; v < 4; ++v) EXPECT_EQ(At(mesh, v, kTangentAt), (Vec3{1, 0, 0})) << v;
  mesh->Release();
}

TEST(TangentFramesTest, OutOfRangeIndicesAndMissingElementsAreSafe) {
  constexpr GfxVertexElement kPositionOnly[] = {{0, 0, kDeclFloat3, 0, kGfxUsagePosition, 0, 0}, kDeclEnd};
  // An index just past the vertices and one far beyond, at each corner of the face.
  for (uint32_t corner = 0; corner < 3; ++corner) {
    for (uint16_t bad : {3, 70}) {
      SCOPED_TRACE(testing::Message() << "corner " << corner << " index " << bad);
      // A new mesh each round, since the bad index would otherwise stay in its corner for the next
      // one.
      GfxMesh* mesh = MakeMesh(kPositionOnly, {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {0, 1, 2});
      ASSERT_NE(mesh, nullptr);
      mesh->SetIndex(0, corner, bad);
      EXPECT_EQ(ComputeTangentFrames(nullptr, mesh, 0, 0, 0), 0);
      // Vertex 2 is the last in the buffer, and its position must come through unchanged.
      EXPECT_EQ(At(mesh, 2, 0), (Vec3{1, 0, 0}));
      mesh->Release();
    }
  }
}

class ConvertMeshTest : public testing::Test {
 protected:
  void SetUp() override { render_test::MakeDeviceRenderer(renderer_); }
  void TearDown() override { renderer_.ReleaseResources(); }
  Renderer renderer_;
};

TEST_F(ConvertMeshTest, RigidLayoutGetsNormalsAndTangentsOnTheGivenDevice) {
  constexpr GfxVertexElement kPositionTex[] = {{0, 0, kDeclFloat3, 0, kGfxUsagePosition, 0, 0},
                                               {0, 12, kDeclFloat2, 0, kGfxUsageTexCoord, 0, 0}, kDeclEnd};
  GfxMesh* source = MakeMesh(kPositionTex, {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}},
                             kQuadFaces);
  ASSERT_NE(source, nullptr);
  std::vector<uint32_t> adjacency(6, 0xFFFFFFFFu);
  GfxMesh* clone = renderer_.ConvertMesh(source, adjacency.data(), guest_data::kVertexElements[6], 1, 1, 1, nullptr);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->device(), renderer_.mainDevice);
  EXPECT_EQ(clone->GetNumBytesPerVertex(), 44u);
  for (uint32_t v = 0; v < 4; ++v) {
    const Vec3 n = At(clone, v, 12);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    // The normal may point to either side of the quad; the tangent follows u and is the same for
    // both.
    EXPECT_EQ(std::abs(n.z), 1.0f);
    EXPECT_EQ(At(clone, v, 32), (Vec3{1, 0, 0})) << v;
  }
  clone->Release();

  // Without the flags nothing is computed.
  clone = renderer_.ConvertMesh(source, adjacency.data(), guest_data::kVertexElements[6], 0, 0, 0, nullptr);
  ASSERT_NE(clone, nullptr);
  // Elements the source lacks come out as zero when they aren't computed.
  EXPECT_EQ(At(clone, 1, 12), (Vec3{0, 0, 0}));
  EXPECT_EQ(At(clone, 1, 32), (Vec3{0, 0, 0}));
  clone->Release();
  source->Release();
}

TEST_F(ConvertMeshTest, TangentsOnlyWithANormalAndOnlyWhereTheSourceHadNone) {
  // A target with a tangent but no normal gets no tangent frames.
  constexpr GfxVertexElement kNoNormal[] = {{0, 0, kDeclFloat3, 0, kGfxUsagePosition, 0, 0},
                                            {0, 12, kDeclFloat2, 0, kGfxUsageTexCoord, 0, 0},
                                            {0, 20, kDeclFloat3, 0, kGfxUsageTangent, 0, 0}, kDeclEnd};
  std::vector<uint32_t> adjacency(6, 0xFFFFFFFFu);
  GfxMesh* source = MakeMesh(kNoNormal, {{0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}},
                             kQuadFaces);
  ASSERT_NE(source, nullptr);
  GfxMesh* clone = renderer_.ConvertMesh(source, adjacency.data(), kNoNormal, 1, 1, 1, nullptr);
  ASSERT_NE(clone, nullptr);
  // The rows give five floats and so leave the tangent at byte 20 zero; a computed one would be
  // (1, 0, 0).
  EXPECT_EQ(At(clone, 0, 20), (Vec3{0, 0, 0}));
  clone->Release();
  source->Release();

  // A source that has tangents keeps them.
  constexpr GfxVertexElement kWithTangent[] = {{0, 0, kDeclFloat3, 0, kGfxUsagePosition, 0, 0},
                                               {0, 12, kDeclFloat3, 0, kGfxUsageNormal, 0, 0},
                                               {0, 24, kDeclFloat2, 0, kGfxUsageTexCoord, 0, 0},
                                               {0, 32, kDeclFloat3, 0, kGfxUsageTangent, 0, 0}, kDeclEnd};
  // The tangent (0, 0, 7) neither has unit length nor lies along u, so it can't be mistaken for a
  // computed or normalised one.
  source = MakeMesh(kWithTangent, {{0, 0, 0, 0, 0, -1, 0, 1, 0, 0, 7}, {0, 1, 0, 0, 0, -1, 0, 0, 0, 0, 7},
                                   {1, 1, 0, 0, 0, -1, 1, 0, 0, 0, 7}, {1, 0, 0, 0, 0, -1, 1, 1, 0, 0, 7}},
                    kQuadFaces);
  ASSERT_NE(source, nullptr);
  clone = renderer_.ConvertMesh(source, adjacency.data(), guest_data::kVertexElements[6], 1, 1, 1, nullptr);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(At(clone, 2, 32), (Vec3{0, 0, 7}));
  clone->Release();
  source->Release();
}

}  // namespace
