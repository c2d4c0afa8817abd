/*
 * Checks the life of a mesh resource: loading from an archived X file, drawing in each kind of
 * pass, unloading, failing to load and moving to the main device. The meshes are short X file
 * texts packed into the test archive. Drawing is judged by the record of draws that mesh_control
 * keeps, not by pixels. Each test has to call StartMeshes before it opens a file.
 */
#include "game/render/mesh/mesh_resource.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/material.h"
#include "game/render/mesh/mesh_record.h"
#include "game/render/texture_record.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_mesh_control.h"
#include "tests/game/render/model_engine.h"

namespace {

// Two triangles: subset 0 draws with the translucent "glass.dds", subset 1 with the opaque "opaque.dds".
const char kTwoMaterialMesh[] = R"(xof 0303txt 0032
Mesh Pane {
 4;
 0.0;0.0;0.0;, 0.0;2.0;0.0;, 2.0;2.0;0.0;, 2.0;0.0;0.0;;
 2;
 3;0,1,2;, 3;0,2,3;;
 MeshTextureCoords { 4; 0.0;1.0;, 0.0;0.0;, 1.0;0.0;, 1.0;1.0;; }
 MeshMaterialList {
  2; 2; 0, 1;;
  Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "glass.dds"; } }
  Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "opaque.dds"; } }
 }
}
)";

// It has no material list, which gives a mesh that loads but has no materials to draw with.
const char kBareMesh[] = R"(xof 0303txt 0032
Mesh Bare {
 3;
 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1;
 3;0,1,2;;
}
)";

// Going through std::string leaves out the closing zero, so the archive holds the text alone.
archive_builder::Bytes TextBytes(const char* text) {
  const std::string s = text;
  return archive_builder::Bytes(s.begin(), s.end());
}

class MeshResourceTest : public render_test::ModelEngineTest {
 protected:
  void StartMeshes() {
    Start([](archive_builder::ArchiveBuilder& b) {
      b.Add("pane.x", TextBytes(kTwoMaterialMesh), archive_builder::kStored, 7);
      b.Add("bare.x", TextBytes(kBareMesh), archive_builder::kStored, 7);
      // The text promises nine vertices and ends after the first number, so the header is accepted
      // and the failure comes while reading the mesh.
      b.Add("broken.x", TextBytes("xof 0303txt 0032\nMesh Broken { 9; 0.0;"), archive_builder::kStored, 7);
    });
  }
  bool Load(MeshResource& mesh, const char* name) {
    MemoryStream stream = MemoryStream::OpenArchiveFile(Id(name));
    return mesh.Load(&stream, renderer_);
  }
  // The subsets drawn by `mesh` in pass kind `kind` with the caller's word 0x20.
  std::vector<uint32_t> DrawnSubsets(MeshResource& mesh, uint32_t kind) {
    // The pass kind must be set before Draw, which depends on it. Clearing the record just before
    // drawing keeps out earlier draws, and the filter on the mesh pointer keeps out those of other
    // meshes.
    renderer_->SetPass(kind);
    gfxutil::mesh_control::ClearDraws();
    mesh.Draw(renderer_, 0x20, nullptr);
    std::vector<uint32_t> subsets;
    for (const auto& d : gfxutil::mesh_control::Draws())
      if (d.mesh == mesh.mesh) subsets.push_back(d.attrib_id);
    return subsets;
  }
};

TEST_F(MeshResourceTest, LoadsInSystemMemoryWithItsMaterialsAndSphere) {
  StartMeshes();
  MeshResource mesh;
  ASSERT_TRUE(Load(mesh, "pane.x"));
  ASSERT_NE(mesh.mesh, nullptr);
  EXPECT_EQ(mesh.mesh->device(), renderer_->GetLoaderDevice());
  EXPECT_EQ(mesh.mesh->GetOptions() & kGfxMeshSystemMem, kGfxMeshSystemMem);
  EXPECT_EQ(mesh.loaderBuffer, renderer_->GetLoaderBuffer());
  // The pane is a square from (0, 0) to (2, 2), so its centre is (1, 1) and the radius is half the
  // diagonal, the square root of 2.
  EXPECT_FLOAT_EQ(mesh.boundingCentre.x, 1.0f);
  EXPECT_FLOAT_EQ(mesh.boundingCentre.y, 1.0f);
  EXPECT_FLOAT_EQ(mesh.boundingRadius, 1.41421356f);
  ASSERT_EQ(mesh.materialCount, 2u);
  TextureRecord* glass = AcquireTexture(manager_, Id("glass.dds"), __FILE__, __LINE__, renderer_);
  EXPECT_EQ(mesh.materials[0].textures.texture[0], glass);
  EXPECT_NE(mesh.materials[0].flags & kMaterialTranslucentTexture, 0u);
  EXPECT_EQ(mesh.materials[1].flags & kMaterialTranslucentTexture, 0u);
  EXPECT_EQ(mesh.materials[1].textures.texture[1], nullptr);

  EXPECT_TRUE(mesh.Unload());
  EXPECT_EQ(mesh.mesh, nullptr);
  EXPECT_EQ(mesh.materials, nullptr);
  // A second unload finds nothing to free and must still succeed.
  EXPECT_TRUE(mesh.Unload());
  EXPECT_TRUE(DrawnSubsets(mesh, kPassOpaque).empty());
}

TEST_F(MeshResourceTest, PassKindsOneAndThreeDrawEverySubsetOthersAskTheVariant) {
  StartMeshes();
  MeshResource mesh;
  ASSERT_TRUE(Load(mesh, "pane.x"));
  // The alpha material is tested with 0x100 added: refused in the opaque pass, the only one in the
  // blended pass; the caller's word is not changed for the next material.
  EXPECT_EQ(DrawnSubsets(mesh, kPassOpaque), (std::vector<uint32_t>{1}));
  // For the glass, subset 0, the word 0x20 becomes 0x120. Glass comes first, so if the added bit
  // stayed in the word, subset 1 would be tested with it too and would be missing from the opaque
  // pass above.
  EXPECT_EQ(DrawnSubsets(mesh, kPassBlended), (std::vector<uint32_t>{0}));
  for (uint32_t kind : {kPassShadowDepth1, kPassShadowDepth2})
    EXPECT_EQ(DrawnSubsets(mesh, kind), (std::vector<uint32_t>{0, 1})) << kind;
  // Every pass sets up its three samplers: linear filters and mip filter, wrapped, the mesh bias.
  GfxDevice* d = renderer_->mainDevice;
  // Each state first gets a value that differs from the expected one, so the checks below can pass
  // only if Draw sets it. 0x40000000 is the bit pattern of 2.0f.
  for (uint32_t s = 0; s < 3; ++s) {
    Gfx_SetSamplerMinFilter(d, s, 2);
    Gfx_SetSamplerMagFilter(d, s, 2);
    Gfx_SetSamplerMipFilter(d, s, 2);
    Gfx_SetSamplerAddressU(d, s, 2);
    Gfx_SetSamplerAddressV(d, s, 2);
    Gfx_SetSamplerLodBias(d, s, 0x40000000);
  }
  DrawnSubsets(mesh, kPassOpaque);
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsMinFilter), 1u) << s;
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsMagFilter), 1u) << s;
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsMipFilter), 1u) << s;
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsAddressU), 0u) << s;
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsAddressV), 0u) << s;
    // The device keeps the bias as raw bits, so the expected float is compared by its bit pattern
    // and not by its value.
    EXPECT_EQ(Gfx_GetSamplerState(d, s, kGfxSsLodBias), std::bit_cast<uint32_t>(guest_data::kMeshSamplerLodBias)) << s;
  }
}

TEST_F(MeshResourceTest, AMeshWithoutMaterialsRunsThePassesAndDrawsNothing) {
  StartMeshes();
  MeshResource mesh;
  ASSERT_TRUE(Load(mesh, "bare.x"));
  EXPECT_NE(mesh.mesh, nullptr);
  EXPECT_EQ(mesh.materialCount, 0u);
  EXPECT_EQ(mesh.materials, nullptr);
  EXPECT_TRUE(DrawnSubsets(mesh, kPassOpaque).empty());
  // The shadow pass does not ask the variant about each material, so this shows that the empty
  // material list alone is enough to prevent drawing.
  EXPECT_TRUE(DrawnSubsets(mesh, kPassShadowDepth1).empty());
}

TEST_F(MeshResourceTest, AFileThatDoesNotLoadLeavesAnEmptyResource) {
  StartMeshes();
  // Counted before the failed load, so that a mesh left behind by it would show up as a
  // difference.
  const int live = gfxutil::mesh_control::LiveMeshes();
  MeshResource mesh;
  EXPECT_FALSE(Load(mesh, "broken.x"));
  EXPECT_EQ(mesh.mesh, nullptr);
  EXPECT_EQ(mesh.materials, nullptr);
  EXPECT_EQ(mesh.materialCount, 0u);
  EXPECT_EQ(gfxutil::mesh_control::LiveMeshes(), live);
  EXPECT_TRUE(DrawnSubsets(mesh, kPassShadowDepth1).empty());
  // A texture is not an X file at all, so this load fails at the header, unlike the broken mesh.
  MeshResource texture_bytes;
  EXPECT_FALSE(Load(texture_bytes, "opaque.dds"));
}

TEST_F(MeshResourceTest, MovingARecordsMeshClonesItOntoTheMainDevice) {
  StartMeshes();
  MeshRecord record(Id("pane.x"));
  ASSERT_TRUE(Load(record, "pane.x"));
  GfxMesh* before = record.mesh;
  record.MoveMeshToMainDevice();
  ASSERT_NE(record.mesh, nullptr);
  // The clone is a new object that takes the place of the old mesh in the record, so a pointer
  // taken before the move must not be used to reach the mesh afterwards.
  EXPECT_NE(record.mesh, before);
  EXPECT_EQ(record.mesh->device(), renderer_->mainDevice);
  EXPECT_EQ(record.mesh->GetOptions(), 0x220u);
  // The clone also changes the vertex layout; its size must be that of declaration 6.
  EXPECT_EQ(record.mesh->GetNumBytesPerVertex(), GfxUtil_GetDeclVertexSize(guest_data::kVertexElements[6], 0));

  // More vertices than the main device's 16-bit indices can name: the clone fails, the mesh stays.
  MeshRecord large(Id("pane.x"));
  // 0x10001 is 65537 vertices, one more than the 65536 that indices 0 to 65535 can name. The
  // source mesh itself can exist because it is created with 32-bit indices.
  ASSERT_GE(GfxMesh::Create(1, 0x10001, kGfxMesh32Bit | kGfxMeshSystemMem, guest_data::kVertexElements[1],
                            renderer_->GetLoaderDevice(), &large.mesh),
            0);
  GfxMesh* kept = large.mesh;
  // The failure is reported only through the log, so capturing must start before the move and end
  // after the text has been checked.
  quor::log::control::BeginCapture();
  large.MoveMeshToMainDevice();
  EXPECT_TRUE(quor::log::control::Captured("could not be moved to the main device"));
  quor::log::control::EndCapture();
  // The same pointer shows that the old mesh is given up only once a clone exists, so a failed
  // move leaves the record with its mesh.
  EXPECT_EQ(large.mesh, kept);
}

}  // namespace
