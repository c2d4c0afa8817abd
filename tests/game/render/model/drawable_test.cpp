/*
 * Exercises a drawable's placement, opacity, sort position and clip planes, first on bare objects
 * and then through a started engine. Setters and direct field writes only record state; the world
 * matrix, the committed opacity and the sort position change when the matching update call runs.
 * BeginDraw pushes the drawable's planes, colour and opacity into the shared renderer, and EndDraw
 * must undo them so that the next object starts neutral. The engine tests read the results back
 * from the effect's parameters and the device, not from the drawable.
 */
#include "game/render/model/drawable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "tests/game/render/model_engine.h"

namespace {

using guest_data::kUnitValue;

// Counts the matrix notifications and places its centre away from its position.
class ProbeDrawable : public Drawable {
 public:
  void OnMatrixUpdated() override { ++updates; }
  // The centre is one unit above the position, so a sort position taken from the raw position
  // would give y = 2 where the sort test expects 3.
  void GetCentre(GfxVector3* out) override { *out = {position.x, position.y + 1.0f, position.z}; }
  int updates = 0;
};

// The tolerance is needed because the cosine of a float quarter turn is a tiny number, not exactly
// zero.
void ExpectMatrixNear(const GfxMatrix& actual, const float (&expected)[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-6f) << "row " << r << " col " << c;
}

TEST(DrawableTest, WorldMatrixScalesThenRotatesThenTranslatesAndRebuildsOnlyWhenStale) {
  ProbeDrawable d;
  const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  // Placement written directly without clearing matrixValid changes nothing yet.
  d.scale = {2.0f, 1.0f, 1.0f};
  d.rotation = {0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f};
  d.UpdateMatrix();
  ExpectMatrixNear(d.world, identity);
  EXPECT_EQ(d.updates, 0);

  // SetLocation clears matrixValid, so the next update also picks up the scale and rotation
  // written above.
  d.SetLocation({1.0f, 2.0f, 3.0f});
  EXPECT_EQ(d.matrixValid, 0);
  d.UpdateMatrix();
  // x doubled, then a quarter yaw takes x onto -z, then the translation: (1, 0, 0) lands on (1, 2, 1).
  const float expected[4][4] = {{0, 0, -2, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 2, 3, 1}};
  // Vectors are rows here: each of the first three rows is the image of an axis and the last row
  // holds the translation. The x axis becomes (2, 0, 0) by scaling and (0, 0, -2) by the yaw.
  ExpectMatrixNear(d.world, expected);
  EXPECT_EQ(d.matrixValid, 1);
  EXPECT_EQ(d.updates, 1);
  GfxVector3 point{1.0f, 0.0f, 0.0f};
  GfxUtil_Vec3TransformCoord(&point, &point, &d.world);
  EXPECT_NEAR(point.x, 1.0f, 1e-6f);
  EXPECT_NEAR(point.y, 2.0f, 1e-6f);
  EXPECT_NEAR(point.z, 1.0f, 1e-6f);
  // The matrix is still valid, so this call neither rebuilds nor notifies, and the count stays at
  // 1.
  d.UpdateMatrix();
  EXPECT_EQ(d.updates, 1);
  EXPECT_EQ(d.GetLocation().z, 3.0f);
}

TEST(DrawableTest, OpacityCommitSetsTheTranslucentFlagOnlyOnAChange) {
  Drawable d;
  EXPECT_EQ(d.renderFlags, kDrawableDefaultFlags);
  d.targetOpacity = 0.5f;
  d.UpdateOpacity();
  EXPECT_EQ(d.opacity, 0.5f);
  EXPECT_NE(d.renderFlags & kDrawableTranslucent, 0u);
  d.targetOpacity = kUnitValue;
  d.UpdateOpacity();
  EXPECT_EQ(d.renderFlags & kDrawableTranslucent, 0u);
  // Equal target: the flag stays whatever it is.
  d.renderFlags |= kDrawableTranslucent;
  d.UpdateOpacity();
  EXPECT_NE(d.renderFlags & kDrawableTranslucent, 0u);
  // A NaN never equals itself: it is committed every time and is not "below" the unit value.
  d.targetOpacity = std::numeric_limits<float>::quiet_NaN();
  d.UpdateOpacity();
  EXPECT_TRUE(std::isnan(d.opacity));
  EXPECT_EQ(d.renderFlags & kDrawableTranslucent, 0u);
  // The flag is raised by hand to show that a second commit of the same NaN clears it, where an
  // equal ordinary target left it alone.
  d.renderFlags |= kDrawableTranslucent;
  d.UpdateOpacity();
  EXPECT_EQ(d.renderFlags & kDrawableTranslucent, 0u);
}

TEST(DrawableTest, SortPositionIsTheProjectedCentreWithTheBiasOnFlag0x400) {
  ProbeDrawable d;
  d.SetLocation({1.0f, 2.0f, 3.0f});
  GfxMatrix m;
  GfxUtil_MatrixTranslation(&m, 10.0f, 0.0f, 0.0f);
  // The centre (1, 3, 3) moved by 10 along x gives (11, 3, 3).
  d.UpdateSortPosition(&m);
  GfxVector3 sort;
  d.GetSortPosition(&sort);
  EXPECT_EQ(sort.x, 11.0f);
  EXPECT_EQ(sort.y, 3.0f);
  EXPECT_EQ(sort.z, 3.0f);
  d.renderFlags |= kDrawableDepthBias;
  // The bias is added to z after the projection; x and y play no part in it.
  d.UpdateSortPosition(&m);
  EXPECT_EQ(d.sortPosition.z, 3.0f + guest_data::kSortDepthBias);
}

TEST(DrawableTest, AThirdClipPlanePairIsRefused) {
  Drawable d;
  EXPECT_TRUE(d.AddParamPair(1, 5.0f));
  EXPECT_TRUE(d.AddParamPair(2, 6.0f));
  // The refused pair must leave the count and both stored pairs as they were.
  EXPECT_FALSE(d.AddParamPair(1, 7.0f));
  EXPECT_EQ(d.clipPlaneCount, 2);
  EXPECT_EQ(d.clipPlaneKinds[1], 2);
  EXPECT_EQ(d.clipPlaneHeights[1], 6.0f);
}

class DrawableDrawTest : public render_test::ModelEngineTest {
 protected:
  float Opacity() const {
    // No test expects -1, so a read that stores nothing cannot pass for a real opacity.
    float v = -1.0f;
    renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(21), &v, 1);
    return v;
  }
  void Colour(float (&out)[3]) const {
    renderer_->mainEffect->Get()->GetFloatArray(renderer_->GetHandle(8), out, 3);
  }
};

TEST_F(DrawableDrawTest, BeginDrawSetsClipPlanesTintAndOpacityAndEndDrawPutsThemBack) {
  Start();
  ProbeDrawable d;
  d.AddParamPair(1, 4.0f);
  d.AddParamPair(2, 8.0f);
  // Each colour component is tint times scale: 0.5, 0.25 and 1 doubled give 1, 0.5 and 2. The
  // tint's zero fourth component does not reach the opacity, which is read back as 0.5.
  d.SetTint({0.5f, 0.25f, 1.0f, 0.0f});
  d.SetColourScale(2.0f);
  d.opacity = 0.5f;
  // Makes the matrix stale so that BeginDraw has to rebuild it, which the single notification
  // below confirms.
  d.matrixValid = 0;
  // With an identity view and projection the device gets the planes as the kinds define them.
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  renderer_->SetViewMatrix(&identity);
  renderer_->SetProjectionMatrix(&identity);
  d.BeginDraw(renderer_);
  EXPECT_EQ(renderer_->clipPlaneCount, 2u);
  EXPECT_EQ(Gfx_GetClipPlaneEnable(renderer_->mainDevice), 0x3u);
  // Kind 1 at height 4 gives the constant 4 beside kClipBelowY; kind 2 at height 8 gives y - 8,
  // which is zero on the plane and positive above it.
  const float planes[2][4] = {{0, guest_data::kClipBelowY, 0, 4.0f}, {0, 1, 0, -8.0f}};
  for (uint32_t i = 0; i < 2; ++i) {
    float plane[4];
    Gfx_GetClipPlane(renderer_->mainDevice, i, plane);
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(plane[c], planes[i][c]) << "plane " << i << " component " << c;
  }
  float colour[3];
  Colour(colour);
  EXPECT_EQ(colour[0], 1.0f);
  EXPECT_EQ(colour[1], 0.5f);
  EXPECT_EQ(colour[2], 2.0f);
  EXPECT_EQ(Opacity(), 0.5f);
  EXPECT_EQ(d.updates, 1);

  d.EndDraw(renderer_);
  EXPECT_EQ(renderer_->clipPlaneCount, 0u);
  EXPECT_EQ(Gfx_GetClipPlaneEnable(renderer_->mainDevice), 0u);
  Colour(colour);
  EXPECT_EQ(colour[0], kUnitValue);
  EXPECT_EQ(colour[2], kUnitValue);
  EXPECT_EQ(Opacity(), kUnitValue);
}

TEST_F(DrawableDrawTest, NeutralDrawableLeavesClipPlanesColourAndOpacityAlone) {
  Start();
  const float marker[3] = {0.1f, 0.2f, 0.3f};
  // The markers differ from the neutral values, so either a write in BeginDraw or a reset in
  // EndDraw would show.
  renderer_->SetObjectParameters(marker[0], marker[1], marker[2]);
  renderer_->mainEffect->SetFloat(renderer_->GetHandle(21), 0.75f);
  // This plane belongs to the caller. EndDraw may drop planes only for a drawable that brought its
  // own, so it must still be enabled afterwards.
  renderer_->AddClipPlane(1.0f, 1);
  renderer_->SetClipPlanes();
  Drawable d;
  d.SetTint({0.0f, 0.0f, 0.0f, 0.0f});  // ignored while the colour scale is the unit value
  d.BeginDraw(renderer_);
  d.EndDraw(renderer_);
  float colour[3];
  Colour(colour);
  EXPECT_EQ(colour[0], marker[0]);
  EXPECT_EQ(colour[2], marker[2]);
  EXPECT_EQ(Opacity(), 0.75f);
  EXPECT_EQ(renderer_->clipPlaneCount, 1u);
  EXPECT_EQ(Gfx_GetClipPlaneEnable(renderer_->mainDevice), 0x1u);
}

}  // namespace
