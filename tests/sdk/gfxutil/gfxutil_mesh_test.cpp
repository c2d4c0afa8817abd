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

  // A tilted triangle away from the origin: (1, -1, -1) / sqrt 3 at each corner, in either element order.
  const GfxVertexElement normal_first[] = {
      {0, 0, kGfxDeclTypeFloat3, 0, kGfxUsageNormal, 0, 0},
      {0, 12, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
      kGfxDeclEnd,
  };
  for (const GfxVertexElement* layout : {kPositionNormal, normal_first}) {
    const uint32_t position_at = layout == kPositionNormal ? 0 : 12, normal_at = 12 - position_at;
    MeshPtr tilted;
    ASSERT_EQ(GfxMesh::Create(1, 3, 0, layout, nullptr, &tilted.mesh), kGfxOk);
    const float corners[3][3] = {{1, 1, 1}, {2, 2, 1}, {2, 1, 2}};
    for (uint32_t v = 0; v < 3; ++v) {
      std::memcpy(tilted->vertex_data() + v * 24 + position_at, corners[v], 12);
      tilted->SetIndex(0, v, v);
    }
    ASSERT_EQ(GfxUtil_ComputeNormals(tilted.mesh, nullptr), kGfxOk);
    const float n = 1.0f / std::sqrt(3.0f);
    for (uint32_t v = 0; v < 3; ++v) {
      float normal[3];
      std::memcpy(normal, tilted->vertex_data() + v * 24 + normal_at, 12);
      EXPECT_NEAR(normal[0], n, 1e-6f) << v << " " << position_at;
      EXPECT_NEAR(normal[1], -n, 1e-6f) << v << " " << position_at;
      EXPECT_NEAR(normal[2], -n, 1e-6f) << v << " " << position_at;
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

TEST(MeshTest, AdjacencyJoinsSplitVerticesWithinEpsilon) {
  // Two triangles whose shared edge uses separate vertices 2/3 and 4/5, the second pair moved by `shift`.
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
    for (uint32_t v = 0; v < 6; ++v) std::memcpy(m->vertex_data() + v * 24, p[v], 12);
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
    // Every vertex of the combination names only its palette's bones, with weights summing to one.
    for (uint32_t v = table[i].vertex_start; v < table[i].vertex_start + table[i].vertex_count; ++v) {
      const uint8_t* vertex = blended->vertex_data() + v * blended->GetNumBytesPerVertex();
      float w0;
      std::memcpy(&w0, vertex + 12, 4);
      EXPECT_FLOAT_EQ(w0, 0.75f);
      EXPECT_NE(table[i].bone_id[vertex[16]], kGfxNoBone);
      EXPECT_NE(table[i].bone_id[vertex[17]], kGfxNoBone);
    }
  }
  EXPECT_EQ(faces, 4u);
  EXPECT_EQ(table[count - 1].attrib_id, 1u);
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

TEST(SkinTest, AddsBlendElementsToALayoutWithoutThem) {
  MeshPtr m;
  MakeQuadAndTriangle(m, {0, 0, 0});
  GfxSkinInfo* skin = nullptr;
  ASSERT_EQ(GfxSkinInfo::Create(7, 2, &skin), kGfxOk);
  const uint32_t v0[7] = {0, 1, 2, 3, 4, 5, 6};
  const float half[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  skin->SetBoneInfluence(0, 7, v0, half);
  skin->SetBoneInfluence(1, 7, v0, half);
  MeshPtr blended;
  GfxBuffer* combos = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(skin->ConvertToIndexedBlendedMesh(m.mesh, 0, 26, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                              &combos, &blended.mesh),
            kGfxOk);
  EXPECT_EQ(count, 1u);
  GfxVertexElement decl[kGfxMaxDeclLength];
  blended->GetDeclaration(decl);
  ASSERT_EQ(GfxUtil_GetDeclLength(decl), 4u);
  EXPECT_EQ(decl[2].usage, kGfxUsageBlendWeight);
  EXPECT_EQ(decl[3].usage, kGfxUsageBlendIndices);
  EXPECT_EQ(blended->GetNumBytesPerVertex(), 24u + 12u + 4u);
  const auto* table = static_cast<const GfxBoneCombination*>(combos->GetBufferPointer());
  EXPECT_EQ(table[0].bone_id[2], kGfxNoBone);
  combos->Release();
  skin->Release();
}

}  // namespace
