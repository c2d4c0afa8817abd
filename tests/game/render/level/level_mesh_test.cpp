#include "game/render/level/level_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/device_renderer.h"
#include "tests/game/render/level/level_mesh_fixture.h"

namespace {

using render_test::Horizontal;
using render_test::MakeLevelMesh;

class LevelMeshTest : public ::testing::Test {
 protected:
  void SetUp() override { render_test::MakeDeviceRenderer(r_); }
  void TearDown() override { r_.ReleaseResources(); }

  // (u, v) of vertex k of instance i.
  std::array<float, 2> TexCoord(const LevelMesh& m, int i, int k) {
    GfxMesh* mesh = m.meshes[i];
    std::array<float, 2> uv;
    std::memcpy(uv.data(), mesh->vertex_data() + k * mesh->GetNumBytesPerVertex() + 24, sizeof uv);
    return uv;
  }

  Renderer r_;
};

TEST_F(LevelMeshTest, RectangleGetsTextureCoordinatesOverItsExtentAndItsCentre) {
  std::unique_ptr<LevelMesh> m(MakeLevelMesh(r_, Horizontal(-2, 2, -1, 1, 3)));
  EXPECT_NEAR(m->planeNormal.y, 1.0f, 1e-6f);
  m->PrepareGeometry(&r_);
  // Corner (-2, -1) of plane space gets (1, 1), corner (2, 1) gets (0, 0).
  const struct { int vertex; float u, v; } cases[] = {{0, 1, 1}, {1, 1, 0}, {2, 0, 1}, {3, 0, 0}};
  for (const auto& c : cases) {
    const auto uv = TexCoord(*m, 0, c.vertex);
    EXPECT_FLOAT_EQ(uv[0], c.u) << c.vertex;
    EXPECT_FLOAT_EQ(uv[1], c.v) << c.vertex;
  }
  EXPECT_NEAR(m->planePoint.x, 0.0f, 1e-6f);
  EXPECT_NEAR(m->planePoint.y, 3.0f, 1e-6f);
  EXPECT_NEAR(m->planePoint.z, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m->edgeU.x, 4.0f);
  EXPECT_FLOAT_EQ(m->edgeV.z, 2.0f);
}

TEST_F(LevelMeshTest, ReferenceAxisFollowsTheNormal) {
  // A wall facing z takes the y axis: its tangent lies along x.
  std::unique_ptr<LevelMesh> wall(MakeLevelMesh(
      r_, {GfxVector3{-1, -1, 0}, GfxVector3{1, -1, 0}, GfxVector3{-1, 1, 0}, GfxVector3{1, 1, 0}}));
  EXPECT_NEAR(std::fabs(wall->planeNormal.z), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(wall->tangent.x), 1.0f, 1e-6f);
  EXPECT_NEAR(wall->tangent.z, 0.0f, 1e-6f);
  std::unique_ptr<LevelMesh> floor(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1)));
  EXPECT_NEAR(floor->tangent.x, 1.0f, 1e-6f);
  EXPECT_NEAR(floor->bitangent.z, 1.0f, 1e-6f);
  // A normal with three equal components takes the z axis: its tangent has no z.
  std::unique_ptr<LevelMesh> slope(MakeLevelMesh(
      r_, {GfxVector3{0, 0, 0}, GfxVector3{1, -1, 0}, GfxVector3{0, 1, -1}, GfxVector3{1, 0, -1}}));
  ASSERT_EQ(slope->planeNormal.x, slope->planeNormal.y);
  ASSERT_EQ(slope->planeNormal.y, slope->planeNormal.z);
  EXPECT_EQ(slope->tangent.z, 0.0f);
  EXPECT_NE(slope->tangent.x, 0.0f);
}

TEST_F(LevelMeshTest, MergedMeshesShareOneExtent) {
  std::unique_ptr<LevelMesh> a(MakeLevelMesh(r_, Horizontal(-2, 0, -1, 1)));
  std::unique_ptr<LevelMesh> b(MakeLevelMesh(r_, Horizontal(0, 2, -1, 1)));
  ASSERT_TRUE(a->IsCoplanar(*b));
  GfxMesh* moved = b->meshes[0];
  ASSERT_TRUE(a->MergeInstances(b.get()));
  EXPECT_EQ(a->meshCount, 2);
  EXPECT_EQ(a->meshes[1], moved);
  EXPECT_EQ(b->meshCount, 0);
  EXPECT_EQ(b->meshes[0], nullptr);  // b's destructor releases none of them
  a->PrepareGeometry(&r_);
  // The seam at x = 0 has u = 1/2 on both sides.
  EXPECT_FLOAT_EQ(TexCoord(*a, 0, 2)[0], 0.5f);
  EXPECT_FLOAT_EQ(TexCoord(*a, 1, 0)[0], 0.5f);
  EXPECT_FLOAT_EQ(TexCoord(*a, 0, 0)[0], 1.0f);
  EXPECT_FLOAT_EQ(TexCoord(*a, 1, 3)[0], 0.0f);
}

TEST_F(LevelMeshTest, CoplanarityNeedsTheSameNormalAndOffset) {
  std::unique_ptr<LevelMesh> a(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1, 0)));
  std::unique_ptr<LevelMesh> raised(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1, 2 * guest_data::kLevelMeshCoplanarOffset)));
  std::unique_ptr<LevelMesh> wall(MakeLevelMesh(
      r_, {GfxVector3{-1, -1, 0}, GfxVector3{1, -1, 0}, GfxVector3{-1, 1, 0}, GfxVector3{1, 1, 0}}));
  EXPECT_FALSE(a->IsCoplanar(*raised));
  EXPECT_FALSE(a->IsCoplanar(*wall));
  // An offset of exactly the threshold is already another plane; just below it is the same one.
  std::unique_ptr<LevelMesh> at(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1, guest_data::kLevelMeshCoplanarOffset)));
  std::unique_ptr<LevelMesh> below(
      MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1, 0.5f * guest_data::kLevelMeshCoplanarOffset)));
  ASSERT_EQ(at->planePoint.y, guest_data::kLevelMeshCoplanarOffset);
  EXPECT_FALSE(a->IsCoplanar(*at));
  EXPECT_TRUE(a->IsCoplanar(*below));
}

TEST_F(LevelMeshTest, MergePastTheCapacityMovesNothing) {
  std::unique_ptr<LevelMesh> a(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1)));
  std::unique_ptr<LevelMesh> b(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1)));
  a->meshCount = kLevelMeshCapacity;  // full; the extra slots hold no mesh
  EXPECT_FALSE(a->MergeInstances(b.get()));
  EXPECT_EQ(b->meshCount, 1);
  EXPECT_NE(b->meshes[0], nullptr);
  a->meshCount = 1;
}

TEST_F(LevelMeshTest, DegenerateGeometryGivesDefinedResults) {
  // Every point on one line: no height, so v is the centre value instead of infinity.
  std::unique_ptr<LevelMesh> line(MakeLevelMesh(r_, Horizontal(-1, 1, 0, 0)));
  line->PrepareGeometry(&r_);
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(TexCoord(*line, 0, k)[1]));
  // A layout without a texture coordinate: nothing is written and the positions stay.
  const GfxVertexElement no_uv[2] = {guest_data::kLevelMeshElements[0], guest_data::kDeclEnd};
  GfxMesh* mesh = render_test::MakeQuad(r_.mainDevice, Horizontal(-1, 1, -1, 1), no_uv);
  EXPECT_EQ(LevelMesh::FindTexCoordOffset(mesh), -1);
  LevelMesh bare;
  bare.meshes[0] = mesh;
  bare.meshCount = 1;
  bare.BuildPlaneFrame(&r_);
  bare.PrepareGeometry(&r_);
  GfxVector3 first;
  std::memcpy(&first, mesh->vertex_data(), sizeof first);
  EXPECT_FLOAT_EQ(first.x, -1.0f);
  EXPECT_FLOAT_EQ(first.z, -1.0f);
}

TEST_F(LevelMeshTest, AMissingEffectFileIsReportedByName) {
  // The device renderer has no game files: the mesh's effect cannot be found, and the log says which.
  std::unique_ptr<LevelMesh> m(MakeLevelMesh(r_, Horizontal(-2, 2, -1, 1)));
  quor::log::control::BeginCapture();
  m->CreateRenderResources(&r_);
  EXPECT_TRUE(quor::log::control::Captured(guest_data::kLevelMeshEffectFileName));
  quor::log::control::EndCapture();
  ASSERT_NE(m->effect, nullptr);
  EXPECT_EQ(m->effect->Get(), nullptr);
}

TEST_F(LevelMeshTest, RenderResourcesSitAtTheirTilesWithTheTechnique) {
  std::unique_ptr<LevelMesh> m(MakeLevelMesh(r_, Horizontal(-2, 2, -1, 1)));
  m->PrepareGeometry(&r_);
  m->CreateRenderResources(&r_);
  ASSERT_NE(m->colourSurface, nullptr);
  ASSERT_NE(m->depthSurface, nullptr);
  ASSERT_NE(m->targetTexture, nullptr);
  EXPECT_EQ(m->colourSurface->placement.base, 0u);
  EXPECT_EQ(m->depthSurface->placement.base, 64u);  // 320 x 256 x 4 bytes in 5,120-byte tiles
  EXPECT_EQ(m->targetTexture->width, 256u);
  EXPECT_EQ(ColourSurfaceTiles(256, 256), 64u);
  EXPECT_FLOAT_EQ(m->edgeULength, 4.0f);
  EXPECT_FLOAT_EQ(m->edgeVLength, 2.0f);
  EXPECT_FLOAT_EQ(m->scaledExtent, 4.0f * guest_data::kLevelMeshExtentScale);
  // Corner i is (-/+U -/+V) / D with U along x and V along z, then its three constants.
  const float d = guest_data::kLevelMeshDivisor;
  const float k = guest_data::kUnitValue;
  const float c1 = guest_data::kLevelMeshQuadC1;
  ASSERT_NE(k, c1);
  const float corners[4][6] = {{-4 / d, 0, -2 / d, k, k, k},
                               {-4 / d, 0, 2 / d, k, k, c1},
                               {4 / d, 0, -2 / d, k, c1, k},
                               {4 / d, 0, 2 / d, k, c1, c1}};
  for (int v = 0; v < 4; ++v)
    for (int f = 0; f < 6; ++f) EXPECT_FLOAT_EQ(m->quadVertices[v * 6 + f], corners[v][f]) << v << " " << f;
  // A zero reflection size makes no target at all.
  std::unique_ptr<LevelMesh> none(MakeLevelMesh(r_, Horizontal(-1, 1, -1, 1), 0));
  none->CreateRenderResources(&r_);
  EXPECT_EQ(none->colourSurface, nullptr);
}

class PlaneViewTest : public ::testing::Test {
 protected:
  // The plane y = 0 through the origin, 8 wide (x) and 4 deep (z).
  PlaneViewTest() {
    m_.planePoint = {0, 0, 0};
    m_.planeNormal = {0, 1, 0};
    m_.unitEdgeV = {0, 0, 1};
    m_.edgeULength = 8;
    m_.edgeVLength = 4;
  }
  GfxVector3 ViewOf(const GfxVector3& p) {
    GfxVector3 out;
    GfxUtil_Vec3TransformCoord(&out, &p, &m_.planeView);
    return out;
  }
  LevelMesh m_;
};

void ExpectVec(const GfxVector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(PlaneViewTest, MirrorsTheCameraHeightBelowThePlane) {
  m_.FitPlaneView({3, 5, 0});
  EXPECT_NEAR(m_.eyeDistance, std::sqrt(34.0f), 1e-5f);
  ExpectVec(m_.mirrorEye, 3, -5, 0);
  ExpectVec(m_.viewEye, 0, -5, 0);
  EXPECT_FLOAT_EQ(m_.nearDistance, 5);
  // The plane point lies straight ahead at the near distance.
  ExpectVec(ViewOf(m_.planePoint), 0, 0, 5);
  // Field of view 2 atan(4 x 1/2 / 5): y scale 5/2; aspect 8/4.
  EXPECT_NEAR(m_.planeProjection.m[1][1], 2.5f, 1e-5f);
  EXPECT_NEAR(m_.planeProjection.m[0][0], 1.25f, 1e-5f);
  const float f = guest_data::kLevelMeshFarPlane;
  EXPECT_NEAR(m_.planeProjection.m[2][2], f / (f - 5), 1e-5f);
}

TEST_F(PlaneViewTest, CameraBelowThePlaneSwapsSides) {
  m_.FitPlaneView({3, -5, 0});
  ExpectVec(m_.mirrorEye, 3, 5, 0);
  ExpectVec(m_.viewEye, 0, 5, 0);
  EXPECT_FLOAT_EQ(m_.nearDistance, 5);
}

TEST_F(PlaneViewTest, CameraOnTheNormalLineMirrorsOntoTheViewEye) {
  m_.FitPlaneView({0, 7, 0});
  ExpectVec(m_.mirrorEye, 0, -7, 0);
  ExpectVec(m_.viewEye, 0, -7, 0);
  const GfxMatrix view = m_.planeView;
  const GfxMatrix projection = m_.planeProjection;
  // Moving parallel to the plane changes only the distance and the mirrored eye.
  m_.FitPlaneView({4, 7, -3});
  EXPECT_EQ(std::memcmp(&view, &m_.planeView, sizeof view), 0);
  EXPECT_EQ(std::memcmp(&projection, &m_.planeProjection, sizeof projection), 0);
  ExpectVec(m_.mirrorEye, 4, -7, -3);
}

TEST_F(PlaneViewTest, CameraInThePlaneKeepsAFiniteView) {
  m_.FitPlaneView({3, 0, 0});
  EXPECT_FLOAT_EQ(m_.nearDistance, guest_data::kLevelMeshMinNear);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      EXPECT_TRUE(std::isfinite(m_.planeView.m[r][c]));
      EXPECT_TRUE(std::isfinite(m_.planeProjection.m[r][c]));
    }
}

}  // namespace
