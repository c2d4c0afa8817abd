#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_control.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "platform/sdk/gfxutil/gfxutil_skin.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Position and normal, 24 bytes.
const GfxVertexElement kPositionNormal[] = {
    {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
    {0, 12, kGfxDeclTypeFloat3, 0, kGfxUsageNormal, 0, 0},
    kGfxDeclEnd,
};

struct MeshPtr {
  GfxMesh* mesh = nullptr;
  ~MeshPtr() {
    if (mesh) mesh->Release();
  }
  GfxMesh* operator->() { return mesh; }
};

// A unit quad in the x-y plane from two clockwise triangles, then a separate triangle, faces of attributes
// {attributes}; vertices 0..3 the quad, 4..6 the triangle.
void MakeQuadAndTriangle(MeshPtr& out, std::vector<uint32_t> attributes, uint32_t options = 0) {
  ASSERT_EQ(GfxMesh::Create(3, 7, options, kPositionNormal, nullptr, &out.mesh), kGfxOk);
  const float p[7][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {5, 0, 0}, {5, 1, 0}, {6, 0, 0}};
  for (uint32_t v = 0; v < 7; ++v) std::memcpy(out->vertex_data() + v * 24, p[v], 12);
  const uint32_t faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}};
  for (uint32_t f = 0; f < 3; ++f)
    for (uint32_t k = 0; k < 3; ++k) out->SetIndex(f, k, faces[f][k]);
  out->attributes().assign(attributes.begin(), attributes.end());
}

const float* Vertex(GfxMesh* mesh, uint32_t v) {
  return reinterpret_cast<const float*>(mesh->vertex_data() + v * mesh->GetNumBytesPerVertex());
}

TEST(MeshTest, ComputeNormalsFacesTheViewerOfClockwiseTriangles) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 0});
  ASSERT_EQ(GfxUtil_ComputeNormals(m.mesh, nullptr), kGfxOk);
  for (uint32_t v = 0; v < 7; ++v) EXPECT_EQ(std::vector<float>(Vertex(m.mesh, v) + 3, Vertex(m.mesh, v) + 6),
                                             (std::vector<float>{0, 0, -1})) << v;
  // A layout without normals cannot take them.
  const GfxVertexElement position_only[] = {{0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0}, kGfxDeclEnd};
  MeshPtr bare;
  ASSERT_EQ(GfxMesh::Create(1, 3, 0, position_only, nullptr, &bare.mesh), kGfxOk);
  EXPECT_EQ(GfxUtil_ComputeNormals(bare.mesh, nullptr), kGfxUtilInvalidCall);

  // A tilted triangle away from the origin, edges (1, 2, 0.5) and (3, 1, 2): their cross product
  // (3.5, -0.5, -5) over its length at each corner, in either element order.
  const GfxVertexElement normal_first[] = {
      {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsageNormal, 0, 0},
      {0, 12, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
      kGfxDeclEnd,
  };
  for (const GfxVertexElement* layout : {kPositionNormal, normal_first}) {
    const uint32_t position_at = layout == kPositionNormal ? 0 : 12, normal_at = 12 - position_at;
    MeshPtr tilted;
    ASSERT_EQ(GfxMesh::Create(1, 3, 0, layout, nullptr, &tilted.mesh), kGfxOk);
    const float corners[3][3] = {{1, 1, 1}, {2, 3, 1.5f}, {4, 2, 3}};
    for (uint32_t v = 0; v < 3; ++v) {
      std::memcpy(tilted->vertex_data() + v * 24 + position_at, corners[v], 12);
      tilted->SetIndex(0, v, v);
    }
    ASSERT_EQ(GfxUtil_ComputeNormals(tilted.mesh, nullptr), kGfxOk);
    const float length = std::sqrt(37.5f);
    for (uint32_t v = 0; v < 3; ++v) {
      float normal[3];
      std::memcpy(normal, tilted->vertex_data() + v * 24 + normal_at, 12);
      EXPECT_NEAR(normal[0], 3.5f / length, 1e-6f) << v << " " << position_at;
      EXPECT_NEAR(normal[1], -0.5f / length, 1e-6f) << v << " " << position_at;
      EXPECT_NEAR(normal[2], -5.0f / length, 1e-6f) << v << " " << position_at;
    }
  }
  EXPECT_EQ(GfxUtil_MeshAddRef(nullptr), 0u);
}

TEST(MeshTest, CloneIntoAnotherLayoutKeepsMatchingElements) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 1, 1});
  GfxUtil_ComputeNormals(m.mesh, nullptr);
  // Normal first as four floats, then position, then a texture coordinate the source lacks.
  const GfxVertexElement layout[] = {
      {0, 0, kGfxDeclTypeFloat4, 0, kGfxUsageNormal, 0, 0},
      {0, 16, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
      {0, 28, kGfxDeclTypeFloat2, 0, kGfxUsageTexCoord, 0, 0},
      kGfxDeclEnd,
  };
  MeshPtr c;
  ASSERT_EQ(GfxUtil_MeshClone(m.mesh, 1, layout, nullptr, &c.mesh), kGfxOk);
  EXPECT_EQ(c->GetNumBytesPerVertex(), 36u);
  EXPECT_TRUE(c->uses_32bit_indices());
  const float* v2 = Vertex(c.mesh, 2);
  EXPECT_EQ(std::vector<float>(v2, v2 + 9), (std::vector<float>{0, 0, -1, 0, 1, 1, 0, 0, 0}));
  EXPECT_EQ(c->Index(2, 2), 6u);
  EXPECT_EQ(c->attributes(), m->attributes());
  GfxVertexElement back[kGfxMaxDeclLength];
  ASSERT_EQ(GfxUtil_MeshGetDeclaration(c.mesh, back), kGfxOk);
  EXPECT_EQ(GfxUtil_GetDeclLength(back), 3u);
  EXPECT_EQ(back[2].usage, kGfxUsageTexCoord);

  // 16-bit indices cannot address more than 65536 vertices.
  GfxMesh* big = nullptr;
  EXPECT_EQ(GfxMesh::Create(1, 70000, 0, kPositionNormal, nullptr, &big), kGfxUtilInvalidCall);
  EXPECT_EQ(big, nullptr);
}

// Elements that are not float vectors keep their bytes only into an element of the same size: a packed
// colour becomes four bytes as they were, and is left out (zero) of a wider element.
TEST(MeshTest, CloneCopiesOtherElementsOnlyBetweenOnesOfTheSameSize) {
  const GfxVertexElement coloured[] = {
      {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
      {0, 12, kGfxDeclTypeColor, 0, kGfxUsageColor, 0, 0},
      {0, 16, kGfxDeclTypeFloat1, 0, kGfxUsageTexCoord, 0, 0},
      kGfxDeclEnd,
  };
  MeshPtr m;
  ASSERT_EQ(GfxMesh::Create(1, 3, 0, coloured, nullptr, &m.mesh), kGfxOk);
  const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
  const float u = 0.5f;
  for (uint32_t v = 0; v < 3; ++v) {
    std::memcpy(m->vertex_data() + v * 20 + 12, colour, 4);
    std::memcpy(m->vertex_data() + v * 20 + 16, &u, 4);
    m->SetIndex(0, v, v);
  }
  struct Case {
    uint32_t type;
    uint16_t bytes;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {{kGfxDeclTypeUByte4, 4, {0x11, 0x22, 0x33, 0x44}},
                        {kGfxDeclTypeShort4, 8, {0, 0, 0, 0, 0, 0, 0, 0}}};
  for (const Case& c : cases) {
    const GfxVertexElement layout[] = {
        {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
        {0, 12, c.type, 0, kGfxUsageColor, 0, 0},
        {0, static_cast<uint16_t>(12 + c.bytes), kGfxDeclTypeFloat1, 0, kGfxUsageTexCoord, 0, 0},
        kGfxDeclEnd,
    };
    MeshPtr clone;
    ASSERT_EQ(GfxUtil_MeshClone(m.mesh, 0, layout, nullptr, &clone.mesh), kGfxOk);
    const uint8_t* vertex = clone->vertex_data() + 2 * clone->GetNumBytesPerVertex();
    EXPECT_EQ(std::vector<uint8_t>(vertex + 12, vertex + 12 + c.bytes), c.expected) << c.bytes;
    float kept = 0;
    std::memcpy(&kept, vertex + 12 + c.bytes, 4);
    EXPECT_EQ(kept, u) << c.bytes;
  }
}

TEST(MeshTest, AdjacencyOptimisationAndAttributeTable) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {1, 0, 1});
  uint32_t adjacency[9];
  ASSERT_EQ(GfxUtil_MeshGenerateAdjacency(m.mesh, 0.0f, adjacency), kGfxOk);
  EXPECT_EQ(std::vector<uint32_t>(adjacency, adjacency + 9),
            (std::vector<uint32_t>{kNone, kNone, 1, 0, kNone, kNone, kNone, kNone, kNone}));
  // Before optimisation: one range per id, in id order, from the id's first face.
  uint32_t count = 99;
  GfxUtil_MeshGetAttributeTable(m.mesh, nullptr, &count);
  ASSERT_EQ(count, 2u);
  GfxAttributeRange by_id[2];
  GfxUtil_MeshGetAttributeTable(m.mesh, by_id, &count);
  EXPECT_EQ(by_id[0].attrib_id, 0u);
  EXPECT_EQ(by_id[0].face_start, 1u);
  EXPECT_EQ(by_id[0].face_count, 1u);
  EXPECT_EQ(by_id[1].attrib_id, 1u);
  EXPECT_EQ(by_id[1].face_start, 0u);
  EXPECT_EQ(by_id[1].face_count, 2u);

  uint32_t adjacency_out[9];
  uint32_t face_remap[3];
  ASSERT_EQ(GfxUtil_MeshOptimizeInPlace(m.mesh, 0x7000000, adjacency, adjacency_out, face_remap, nullptr), kGfxOk);
  EXPECT_EQ(std::vector<uint32_t>(face_remap, face_remap + 3), (std::vector<uint32_t>{1, 0, 2}));  // id 0 first
  EXPECT_EQ(m->attributes(), (gfxutil::Vector<uint32_t>{0, 1, 1}));
  // Old faces 0 and 1 neighboured each other; they are now 1 and 0.
  EXPECT_EQ(adjacency_out[0], 1u);
  EXPECT_EQ(adjacency_out[5], 0u);
  GfxUtil_MeshGetAttributeTable(m.mesh, nullptr, &count);
  ASSERT_EQ(count, 2u);
  GfxAttributeRange table[2];
  GfxUtil_MeshGetAttributeTable(m.mesh, table, &count);
  EXPECT_EQ(table[0].attrib_id, 0u);
  EXPECT_EQ(table[0].face_count, 1u);
  EXPECT_EQ(table[1].face_start, 1u);
  EXPECT_EQ(table[1].face_count, 2u);
  // Vertices are renumbered by first use; a range spans the vertices its faces use (shared ones included).
  EXPECT_EQ(table[0].vertex_start, 0u);
  EXPECT_EQ(table[0].vertex_count, 3u);
  EXPECT_EQ(table[1].vertex_start, 0u);
  EXPECT_EQ(table[1].vertex_count, 7u);
  // The triangles still join the same points.
  const float* p = Vertex(m.mesh, m->Index(2, 2));
  EXPECT_EQ(p[0], 6.0f);

  gfxutil::mesh_control::ClearDraws();
  ASSERT_EQ(GfxUtil_MeshDrawSubset(m.mesh, 1), kGfxOk);
  ASSERT_EQ(gfxutil::mesh_control::Draws().size(), 1u);
  EXPECT_EQ(gfxutil::mesh_control::Draws()[0].start_index, 3u);
  EXPECT_EQ(gfxutil::mesh_control::Draws()[0].primitive_count, 2u);
  GfxUtil_MeshDrawSubset(m.mesh, 5);
  EXPECT_EQ(gfxutil::mesh_control::Draws().size(), 1u);  // no such subset: nothing drawn
}

TEST(MeshTest, DrawSubsetDrawsOnTheMeshDeviceWhichItKeepsAlive) {
  GfxPresentParameters parameters{};
  parameters.back_buffer_width = 64;
  parameters.back_buffer_height = 64;
  GfxDevice* device = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 0, &parameters, &device), kGfxOk);
  const uint32_t before = gfx::control::DeviceReferences(device);
  {
    MeshPtr m;
    ASSERT_EQ(GfxMesh::Create(3, 7, 0, kPositionNormal, device, &m.mesh), kGfxOk);
    m->attributes() = {0, 1, 1};
    EXPECT_EQ(gfx::control::DeviceReferences(device), before + 1);
    GfxDevice* queried = GfxUtil_MeshGetDevice(m.mesh);
    EXPECT_EQ(queried, device);
    EXPECT_EQ(gfx::control::DeviceReferences(device), before + 2);  // the query adds one for the caller
    Gfx_Device_Release(queried);
    ASSERT_EQ(m->DrawSubset(1), kGfxOk);
    const auto frame = gfx::control::CurrentFrame(device);
    ASSERT_EQ(frame.size(), 1u);
    ASSERT_EQ(frame[0].kind, gfx::control::EventKind::kDraw);
    EXPECT_TRUE(frame[0].draw.indexed);
    EXPECT_EQ(frame[0].draw.primitive, kGfxTriangleList);
    EXPECT_EQ(frame[0].draw.start, 3u);
    EXPECT_EQ(frame[0].draw.primitive_count, 2u);
  }
  EXPECT_EQ(gfx::control::DeviceReferences(device), before);

  // Each mesh's draws read its own vertex and index data, whatever was bound before.
  const std::string triangle = "{ 3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;; 1; 3;0,1,2;; }";
  const std::string files[2] = {"xof 0303txt 0032 Mesh A " + triangle,
                                "xof 0303txt 0032 Frame F { FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, "
                                "0.0,0.0,1.0,0.0, 7.0,0.0,0.0,1.0;; } Mesh B " + triangle + " }"};
  MeshPtr meshes[2];
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(GfxUtil_LoadMeshFromXInMemory(files[i].data(), static_cast<uint32_t>(files[i].size()), 0, device,
                                            nullptr, nullptr, nullptr, nullptr, &meshes[i].mesh),
              kGfxOk);
  GfxVertexBuffer* other = Gfx_CreateVertexBuffer(64, 0, 0);
  Gfx_SetStreamSource(device, 0, other, 0, 12);
  const size_t first = gfx::control::CurrentFrame(device).size();
  meshes[1]->DrawSubset(0);
  meshes[0]->DrawSubset(0);
  const auto frame = gfx::control::CurrentFrame(device);
  ASSERT_EQ(frame.size(), first + 2);
  for (int i = 0; i < 2; ++i) {
    const GfxMesh* mesh = meshes[1 - i].mesh;
    const auto& draw = frame[first + i].draw;
    ASSERT_EQ(draw.stream0, mesh->vertex_buffer());
    EXPECT_EQ(draw.indices, mesh->index_buffer());
    ASSERT_EQ(draw.stream0->bytes.size(), 3u * mesh->GetNumBytesPerVertex());
    EXPECT_EQ(std::memcmp(draw.stream0->bytes.data(), mesh->vertex_data(), draw.stream0->bytes.size()), 0);
  }
  float x = 0.0f;
  std::memcpy(&x, frame[first].draw.stream0->bytes.data(), 4);
  EXPECT_EQ(x, 7.0f);  // mesh B, placed by its frame
  Gfx_SetStreamSource(device, 0, nullptr, 0, 0);
  Gfx_SetIndices(device, nullptr);
  Gfx_Resource_Release(other);
  Gfx_Device_Release(device);
}

// A new mesh's faces all draw as subset 0; a face naming a vertex past the last (as a damaged file may)
// neighbours nothing along the edges of that vertex, and the others keep theirs.
TEST(MeshTest, ANewMeshIsOneSubsetAndAnIndexPastItsVerticesMeetsNoNeighbour) {
  MeshPtr fresh;
  ASSERT_EQ(GfxMesh::Create(3, 7, 0, kPositionNormal, nullptr, &fresh.mesh), kGfxOk);
  uint32_t count = 0;
  GfxUtil_MeshGetAttributeTable(fresh.mesh, nullptr, &count);
  ASSERT_EQ(count, 1u);
  GfxAttributeRange range;
  GfxUtil_MeshGetAttributeTable(fresh.mesh, &range, &count);
  EXPECT_EQ(range.attrib_id, 0u);
  EXPECT_EQ(range.face_start, 0u);
  EXPECT_EQ(range.face_count, 3u);

  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 0});
  m->SetIndex(2, 2, 7);  // the triangle (4, 5, 7): vertex 7 is one past the last
  uint32_t adjacency[9];
  ASSERT_EQ(GfxUtil_MeshGenerateAdjacency(m.mesh, 0.0f, adjacency), kGfxOk);
  EXPECT_EQ(std::vector<uint32_t>(adjacency, adjacency + 9),
            (std::vector<uint32_t>{kNone, kNone, 1, 0, kNone, kNone, kNone, kNone, kNone}));
}

TEST(MeshTest, AdjacencyJoinsSplitVerticesWithinEpsilon) {
  // Two triangles whose shared edge uses separate vertices 2/3 and 4/5, the second pair moved by `shift`; the
  // pairs' normals differ (a hard edge), which does not keep them apart.
  struct Case {
    float shift, epsilon;
    bool joined;
  };
  const Case cases[] = {{0.0f, 0.0f, true}, {0.001f, 0.0f, false}, {0.001f, 0.01f, true}, {0.05f, 0.01f, false}};
  for (const Case& c : cases) {
    MeshPtr m;
    ASSERT_EQ(GfxMesh::Create(2, 6, 0, kPositionNormal, nullptr, &m.mesh), kGfxOk);
    const float p[6][3] = {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0},
                           {c.shift, 1, 0}, {1 + c.shift, c.shift, 0}};
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    for (uint32_t v = 0; v < 6; ++v) {
      std::memcpy(m->vertex_data() + v * 24, p[v], 12);
      std::memcpy(m->vertex_data() + v * 24 + 12, normals[v], 12);
    }
    const uint32_t faces[2][3] = {{0, 2, 3}, {5, 4, 1}};  // edge 2->3 meets edge 5->4 run the other way
    for (uint32_t f = 0; f < 2; ++f)
      for (uint32_t k = 0; k < 3; ++k) m->SetIndex(f, k, faces[f][k]);
    uint32_t adjacency[6];
    ASSERT_EQ(m->GenerateAdjacency(c.epsilon, adjacency), kGfxOk);
    EXPECT_EQ(adjacency[1] == 1u, c.joined) << c.shift << " " << c.epsilon;
    EXPECT_EQ(adjacency[3] == 0u, c.joined) << c.shift << " " << c.epsilon;
  }
}

TEST(MeshTest, CleanMeshDropsDegenerateFacesAndRemapsAdjacencyInPlace) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 2});
  m->SetIndex(0, 1, 0);  // face 0 becomes (0, 0, 2)
  uint32_t adjacency[9];
  GfxUtil_MeshGenerateAdjacency(m.mesh, 0.0f, adjacency);
  MeshPtr clean;
  GfxBuffer* errors = nullptr;
  ASSERT_EQ(GfxUtil_CleanMesh(m.mesh, adjacency, &clean.mesh, adjacency, &errors), kGfxOk);
  EXPECT_EQ(clean->GetNumFaces(), 2u);
  EXPECT_EQ(clean->attributes(), (gfxutil::Vector<uint32_t>{0, 2}));
  EXPECT_EQ(clean->Index(1, 0), 4u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(adjacency[i] == kNone || adjacency[i] < 2u) << i;
  ASSERT_NE(errors, nullptr);
  EXPECT_NE(std::strstr(static_cast<const char*>(errors->GetBufferPointer()), "degenerate"), nullptr);
  errors->Release();

  // The first face kept when only the last covers no area.
  MeshPtr last;
  MakeQuadAndTriangle(last, {0, 1, 2});
  last->SetIndex(2, 1, 4);  // face 2 becomes (4, 4, 6)
  MeshPtr kept;
  ASSERT_EQ(GfxUtil_CleanMesh(last.mesh, nullptr, &kept.mesh, nullptr, nullptr), kGfxOk);
  EXPECT_EQ(kept->attributes(), (gfxutil::Vector<uint32_t>{0, 1}));
  EXPECT_EQ(kept->Index(0, 1), 1u);
  EXPECT_EQ(m->GetNumFaces(), 3u);  // the source is untouched
}

TEST(MeshTest, AnEmptyMeshSurvivesEveryOperation) {
  MeshPtr m;
  ASSERT_EQ(GfxMesh::Create(0, 0, 0, kPositionNormal, nullptr, &m.mesh), kGfxOk);
  MeshPtr clean;
  ASSERT_EQ(GfxUtil_CleanMesh(m.mesh, nullptr, &clean.mesh, nullptr, nullptr), kGfxOk);
  GfxBuffer* remap = nullptr;
  EXPECT_EQ(clean->OptimizeInplace(0x7000000, nullptr, nullptr, nullptr, &remap), kGfxOk);
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ(remap->GetBufferSize(), 0u);
  remap->Release();
  EXPECT_EQ(GfxUtil_ComputeNormals(clean.mesh, nullptr), kGfxOk);
  EXPECT_EQ(clean->DrawSubset(0), kGfxOk);
}

TEST(MeshTest, LocksBalanceAndBoundingSphere) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 0});
  EXPECT_EQ(GfxUtil_MeshUnlockVertices(m.mesh), kGfxUtilInvalidCall);
  void* data = nullptr;
  ASSERT_EQ(GfxUtil_MeshLockVertices(m.mesh, kGfxLockReadOnly, &data), kGfxOk);
  GfxVector3 centre;
  float radius = 0;
  ASSERT_EQ(GfxUtil_ComputeBoundingSphere(static_cast<const GfxVector3*>(data), 2, 24, &centre, &radius), kGfxOk);
  EXPECT_EQ(centre.y, 0.5f);
  EXPECT_EQ(radius, 0.5f);
  EXPECT_EQ(GfxUtil_MeshUnlockVertices(m.mesh), kGfxOk);
  EXPECT_EQ(GfxUtil_MeshUnlockVertices(m.mesh), kGfxUtilInvalidCall);
  EXPECT_EQ(GfxUtil_ComputeBoundingSphere(nullptr, 0, 0, &centre, &radius), kGfxOk);
  EXPECT_EQ(radius, 0.0f);
  // Spread along z: the centre between, the radius half the spread.
  const GfxVector3 deep[2] = {{1, 1, -3}, {1, 1, 5}};
  ASSERT_EQ(GfxUtil_ComputeBoundingSphere(deep, 2, sizeof(GfxVector3), &centre, &radius), kGfxOk);
  EXPECT_EQ(std::vector<float>({centre.x, centre.y, centre.z}), (std::vector<float>{1, 1, 1}));
  EXPECT_EQ(radius, 4.0f);
}

// A mesh's buffers count as changed (to be handed to GL again) by every way of writing them, not by reads.
TEST(MeshTest, WritesToTheBuffersMoveTheirVersionsOnAndReadsLeaveThem) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 0});
  GfxResource* vertices = m->vertex_buffer();
  GfxResource* indices = m->index_buffer();
  void* data = nullptr;
  const GfxMesh* read_only = m.mesh;
  struct Case {
    const char* what;
    GfxResource* buffer;
    std::function<void()> access;
    bool moves;
  };
  const Case cases[] = {
      {"vertices locked to read", vertices,
       [&] {
         ASSERT_EQ(m->LockVertexBuffer(kGfxLockReadOnly, &data), kGfxOk);
         ASSERT_EQ(m->UnlockVertexBuffer(), kGfxOk);
       },
       false},
      {"vertices read", vertices, [&] { EXPECT_NE(read_only->vertex_data(), nullptr); }, false},
      {"an index read", indices, [&] { EXPECT_EQ(m->Index(0, 1), 1u); }, false},
      {"indices locked to read", indices,
       [&] {
         ASSERT_EQ(m->LockIndexBuffer(kGfxLockReadOnly, &data), kGfxOk);
         ASSERT_EQ(m->UnlockIndexBuffer(), kGfxOk);
       },
       false},
      {"vertices locked to write", vertices, [&] { ASSERT_EQ(m->LockVertexBuffer(0, &data), kGfxOk); }, true},
      {"their unlock", vertices, [&] { ASSERT_EQ(m->UnlockVertexBuffer(), kGfxOk); }, true},
      {"vertices handed out to write", vertices, [&] { EXPECT_NE(m->vertex_data(), nullptr); }, true},
      {"indices locked to write", indices, [&] { ASSERT_EQ(m->LockIndexBuffer(0, &data), kGfxOk); }, true},
      {"their unlock", indices, [&] { ASSERT_EQ(m->UnlockIndexBuffer(), kGfxOk); }, true},
      {"an index set", indices, [&] { m->SetIndex(0, 1, 1); }, true},
  };
  for (const Case& c : cases) {
    const uint64_t before = c.buffer->version.load();
    c.access();
    EXPECT_EQ(c.buffer->version.load() != before, c.moves) << c.what;
  }
}

// Skinned layout: position, blend weight (one float), blend indices.
const GfxVertexElement kSkinned[] = {
    {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
    {0, 12, kGfxDeclTypeFloat1, 0, kGfxUsageBlendWeight, 0, 0},
    {0, 16, kGfxDeclTypeUByte4, 0, kGfxUsageBlendIndices, 0, 0},
    kGfxDeclEnd,
};

TEST(SkinTest, ConvertsToBoneCombinationsWithinThePalette) {
  // Four triangles in a strip; bone i weighs on vertices i and i+1 ... so neighbouring faces share bones.
  MeshPtr m;
  ASSERT_EQ(GfxMesh::Create(4, 6, 0, kSkinned, nullptr, &m.mesh), kGfxOk);
  for (uint32_t f = 0; f < 4; ++f)
    for (uint32_t k = 0; k < 3; ++k) m->SetIndex(f, k, f + k);
  // Each vertex's x is its number, so that a repeated vertex can be told by its position.
  for (uint32_t v = 0; v < 6; ++v) {
    const float x = static_cast<float>(v);
    std::memcpy(m->vertex_data() + v * 20, &x, 4);
  }
  m->attributes() = {0, 0, 0, 1};
  GfxSkinInfo* skin = nullptr;
  ASSERT_EQ(GfxSkinInfo::Create(6, 6, &skin), kGfxOk);
  for (uint32_t b = 0; b < 6; ++b) {
    const uint32_t vertices[2] = {b, (b + 1) % 6};
    const float weights[2] = {0.75f, 0.25f};
    ASSERT_EQ(skin->SetBoneInfluence(b, 2, vertices, weights), kGfxOk);
    skin->SetBoneName(b, std::string("b").append(std::to_string(b)).c_str());
  }
  GfxMatrix offset{};
  offset.m[3][0] = 2.0f;
  EXPECT_EQ(skin->SetBoneOffsetMatrix(6, &offset), kGfxUtilInvalidCall) << "no bone 6";
  EXPECT_EQ(skin->SetBoneOffsetMatrix(5, nullptr), kGfxUtilInvalidCall);
  ASSERT_EQ(skin->SetBoneOffsetMatrix(5, &offset), kGfxOk);
  EXPECT_EQ(skin->GetBoneOffsetMatrix(5)->m[3][0], 2.0f);
  GfxMatrix identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  skin->SetBoneOffsetMatrix(5, &identity);
  const uint32_t outside = 6;
  const float one = 1.0f;
  EXPECT_EQ(skin->SetBoneInfluence(0, 1, &outside, &one), kGfxUtilInvalidCall);
  uint32_t most = 0;
  skin->GetMaxVertexInfluences(&most);
  EXPECT_EQ(most, 2u);

  MeshPtr blended;
  GfxBuffer* combos = nullptr;
  uint32_t count = 0, influences = 0;
  ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(m.mesh, 0x4000220, 4, nullptr, nullptr, nullptr, nullptr, &influences,
                                              &count, &combos, &blended.mesh),
            kGfxOk);
  EXPECT_EQ(influences, 2u);
  // Faces 0-2 (material 0) touch bones 0..4 and vertex 5's bone 4: 0,1,2 then split; face 3 is material 1.
  ASSERT_GE(count, 3u);
  const auto* table = static_cast<const GfxBoneCombination*>(combos->GetBufferPointer());
  uint32_t faces = 0;
  for (uint32_t i = 0; i < count; ++i) {
    faces += table[i].face_count;
    uint32_t used = 0;
    for (uint32_t j = 0; j < 4; ++j) used += table[i].bone_id[j] != kGfxNoBone;
    EXPECT_LE(used, 4u);
    EXPECT_GE(used, 1u);
    // Every vertex of the combination names, through its palette, the bones that weigh on it: vertex v is
    // bone v's at 0.75 and bone v - 1's at 0.25.
    for (uint32_t v = table[i].vertex_start; v < table[i].vertex_start + table[i].vertex_count; ++v) {
      const uint8_t* vertex = blended->vertex_data() + v * blended->GetNumBytesPerVertex();
      float x, w0;
      std::memcpy(&x, vertex, 4);
      std::memcpy(&w0, vertex + 12, 4);
      const auto source = static_cast<uint32_t>(x);
      EXPECT_FLOAT_EQ(w0, 0.75f);
      EXPECT_EQ(table[i].bone_id[vertex[16]], source) << "combination " << i << ", vertex " << source;
      EXPECT_EQ(table[i].bone_id[vertex[17]], (source + 5) % 6) << "combination " << i << ", vertex " << source;
    }
  }
  EXPECT_EQ(faces, 4u);
  EXPECT_EQ(table[count - 1].attrib_id, 1u);
  // The layout had its blend elements: it is the blended mesh's as it was.
  GfxVertexElement decl[kGfxMaxDeclLength];
  blended->GetDeclaration(decl);
  EXPECT_EQ(GfxUtil_GetDeclLength(decl), 3u);
  EXPECT_EQ(blended->GetNumBytesPerVertex(), 20u);
  // The blended mesh numbers its faces by combination and draws combination i as subset i.
  gfxutil::mesh_control::ClearDraws();
  blended->DrawSubset(count - 1);
  ASSERT_EQ(gfxutil::mesh_control::Draws().size(), 1u);
  EXPECT_EQ(gfxutil::mesh_control::Draws()[0].primitive_count, table[count - 1].face_count);
  combos->Release();

  // A face whose bones do not fit the palette cannot be converted.
  GfxMesh* refused = nullptr;
  EXPECT_EQ(skin->ConvertToIndexedBlendedMesh(m.mesh, 0, 2, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                              &combos, &refused),
            kGfxUtilInvalidCall);
  EXPECT_EQ(refused, nullptr);
  skin->Release();
}

// Blend weights take two more places in the layout (with the indices after them), the indices one: a layout
// one short of full takes the indices alone, a full one takes nothing and cannot be blended.
TEST(SkinTest, BlendElementsAreAddedOnlyWhereTheLayoutHasRoom) {
  struct Case {
    uint32_t elements;  // the position, then one-float texture coordinates
    int32_t result;
  };
  for (const Case& c : {Case{kGfxMaxDeclLength - 2, kGfxOk}, Case{kGfxMaxDeclLength - 1, kGfxUtilInvalidCall}}) {
    std::vector<GfxVertexElement> layout = {{0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0}};
    for (uint32_t i = 1; i < c.elements; ++i)
      layout.push_back({0, static_cast<uint16_t>(8 + 4 * i), kGfxDeclTypeFloat1, 0, kGfxUsageTexCoord,
                        static_cast<uint8_t>(i - 1), 0});
    layout.push_back(kGfxDeclEnd);
    MeshPtr m;
    ASSERT_EQ(GfxMesh::Create(1, 3, 0, layout.data(), nullptr, &m.mesh), kGfxOk) << c.elements;
    for (uint32_t k = 0; k < 3; ++k) m->SetIndex(0, k, k);
    GfxSkinInfo* skin = nullptr;
    ASSERT_EQ(GfxSkinInfo::Create(3, 2, &skin), kGfxOk);
    const uint32_t vertices[3] = {0, 1, 2};
    const float half[3] = {0.5f, 0.5f, 0.5f};
    skin->SetBoneInfluence(0, 3, vertices, half);
    skin->SetBoneInfluence(1, 3, vertices, half);
    MeshPtr blended;
    GfxBuffer* combos = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(skin->ConvertToIndexedBlendedMesh(m.mesh, 0, 4, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                                &combos, &blended.mesh),
              c.result)
        << c.elements;
    if (c.result == kGfxOk) {
      GfxVertexElement decl[kGfxMaxDeclLength];
      blended->GetDeclaration(decl);
      ASSERT_EQ(GfxUtil_GetDeclLength(decl), c.elements + 1);
      EXPECT_EQ(decl[c.elements].usage, kGfxUsageBlendIndices);
      for (uint32_t i = 0; i < c.elements; ++i) EXPECT_NE(decl[i].usage, kGfxUsageBlendWeight) << i;
      combos->Release();
    } else {
      EXPECT_EQ(blended.mesh, nullptr);
    }
    skin->Release();
  }
}

// A layout without blend elements takes the indices, and the weights only when vertices share bones: two
// bones on every vertex add both, one bone on each vertex the indices alone.
TEST(SkinTest, BlendElementsAreAddedToALayoutWithoutThemAsTheInfluencesNeed) {
  struct Case {
    const char* what;
    bool shared;
    std::vector<uint16_t> usages_after;  // beyond position and normal
    uint32_t bytes;
  };
  const Case cases[] = {
      {"two bones on every vertex", true, {kGfxUsageBlendWeight, kGfxUsageBlendIndices}, 24 + 12 + 4},
      {"one bone on each vertex", false, {kGfxUsageBlendIndices}, 24 + 4},
  };
  for (const Case& c : cases) {
    MeshPtr m;
    MakeQuadAndTriangle(m, {0, 0, 0});
    GfxSkinInfo* skin = nullptr;
    ASSERT_EQ(GfxSkinInfo::Create(7, 2, &skin), kGfxOk);
    const uint32_t all[7] = {0, 1, 2, 3, 4, 5, 6}, triangle[3] = {4, 5, 6};
    const float half[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, one[7] = {1, 1, 1, 1, 1, 1, 1};
    if (c.shared) {
      skin->SetBoneInfluence(0, 7, all, half);
      skin->SetBoneInfluence(1, 7, all, half);
    } else {
      skin->SetBoneInfluence(0, 4, all, one);
      skin->SetBoneInfluence(1, 3, triangle, one);
    }
    MeshPtr blended;
    GfxBuffer* combos = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(m.mesh, 0, 26, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                                &combos, &blended.mesh),
              kGfxOk)
        << c.what;
    EXPECT_EQ(count, 1u) << c.what;
    GfxVertexElement decl[kGfxMaxDeclLength];
    blended->GetDeclaration(decl);
    ASSERT_EQ(GfxUtil_GetDeclLength(decl), 2u + c.usages_after.size()) << c.what;
    for (size_t k = 0; k < c.usages_after.size(); ++k) EXPECT_EQ(decl[2 + k].usage, c.usages_after[k]) << c.what;
    EXPECT_EQ(blended->GetNumBytesPerVertex(), c.bytes) << c.what;
    const auto* table = static_cast<const GfxBoneCombination*>(combos->GetBufferPointer());
    EXPECT_EQ(table[0].bone_id[2], kGfxNoBone) << c.what;
    combos->Release();
    skin->Release();
  }
}

}  // namespace
