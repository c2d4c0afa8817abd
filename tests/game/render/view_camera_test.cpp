/*
 * Checks how a camera turns its eye, target, up vector and lens values into matrices and hands
 * them to the renderer. Apply leaves the plain projection in the camera, while the renderer stores
 * one with depth reversed. GetViewProjection computes a combined matrix without changing the
 * renderer, and Blend mixes the scalar settings of two cameras. Matrices follow the row-vector
 * layout, with translation in the last row.
 */
#include "game/render/view_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/framework/guest_data.h"
#include "game/render/renderer.h"

namespace {

void ExpectMatrixNear(const GfxMatrix& actual, const float (&expected)[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected[r][c], 1e-5f) << "row " << r << " col " << c;
}

// The values keep the expected matrices easy to work out by hand: far / (far - near) is 101 / 100
// = 1.01, and an eye on the z axis facing the origin makes the view a pure translation.
ViewCamera Camera() {
  ViewCamera c;
  c.Init();
  c.fieldOfView = 1.5707963f;  // 90 degrees: unit y scale
  c.nearPlane = 1.0f;
  c.farPlane = 101.0f;
  c.eye = {0.0f, 0.0f, -10.0f};
  c.target = {0.0f, 0.0f, 0.0f};
  c.up = {0.0f, 1.0f, 0.0f};
  return c;
}

TEST(ViewCamera, InitPlacesTheDefaultCameraUpright) {
  ViewCamera c;
  // Filled with wrong values first, so the checks prove that Init writes these fields itself.
  c.up = {5, 5, 5};
  c.target = {5, 5, 5};
  c.Init();
  EXPECT_EQ(c.up.x, 0.0f);
  EXPECT_EQ(c.up.y, 1.0f);
  EXPECT_EQ(c.up.z, 0.0f);
  EXPECT_EQ(c.eye.x, 0.0f);
  EXPECT_EQ(c.eye.y, guest_data::kCameraEyeY);
  EXPECT_EQ(c.eye.z, guest_data::kCameraEyeZ);
  EXPECT_EQ(c.target.x, 0.0f);
  EXPECT_EQ(c.target.y, 0.0f);
  EXPECT_EQ(c.target.z, 0.0f);
  EXPECT_EQ(c.fieldOfView, guest_data::kCameraFieldOfView);
  EXPECT_EQ(c.nearPlane, guest_data::kCameraNear);
  EXPECT_EQ(c.farPlane, guest_data::kCameraFar);
}

TEST(ViewCamera, ApplyGivesTheRendererTheViewAndTheRemappedProjection) {
  Renderer r;
  r.config.aspect = 2.0f;
  ViewCamera c = Camera();
  c.Apply(&r);

  // Looking down +z from z = -10: a translation by +10 along z.
  const float view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}};
  ExpectMatrixNear(r.viewMatrix, view);
  // Left-handed perspective: x scale 1/aspect, y scale 1, z = far/(far-near), w = z.
  const float projection[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
  ExpectMatrixNear(c.projection, projection);
  // The renderer keeps depth remapped to w - z: 1 at the near plane, 0 at the far one.
  const float stored[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.01f, 1}, {0, 0, 1.01f, 0}};
  // Each stored z entry is the w entry of its row minus the z entry: 1 - 1.01 = -0.01 in the third
  // row and 0 - (-1.01) = 1.01 in the fourth.
  ExpectMatrixNear(r.projectionMatrix, stored);

  GfxMatrix vp;
  r.GetViewProjection(&vp);
  // These are distances from the eye, which sits at z = -10, hence the - 10 for the world
  // position. Near gives (-0.01 + 1.01) / 1 = 1, far gives (-1.01 + 1.01) / 101 = 0.
  for (float z : {1.0f, 101.0f}) {
    GfxVector4 clip;
    const GfxVector3 p{0.0f, 0.0f, z - 10.0f};
    GfxUtil_Vec3Transform(&clip, &p, &vp);
    EXPECT_NEAR(clip.z / clip.w, z == 1.0f ? 1.0f : 0.0f, 1e-5f);
  }
}

TEST(ViewCamera, FlipNegatesOnlyTheAppliedProjection) {
  Renderer r;
  r.config.aspect = 1.0f;
  r.flipY = 1;
  ViewCamera c = Camera();
  c.Apply(&r);
  EXPECT_FLOAT_EQ(c.projection.m[1][1], -1.0f);
  EXPECT_FLOAT_EQ(r.projectionMatrix.m[1][1], -1.0f);

  GfxMatrix vp;
  // This call rebuilds the camera's own projection without the flip, so c.projection goes from -1
  // back to 1. Code that needs the flipped matrix after such a query must read it from the
  // renderer.
  c.GetViewProjection(&vp, &r);
  EXPECT_FLOAT_EQ(c.projection.m[1][1], 1.0f);
  EXPECT_FLOAT_EQ(vp.m[1][1], 1.0f);
  // The renderer's matrices are not touched by the query.
  EXPECT_FLOAT_EQ(r.projectionMatrix.m[1][1], -1.0f);
}

TEST(ViewCamera, SetProjectionOfTheIdentity) {
  Renderer r;
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  r.SetProjectionMatrix(&identity);
  // The same w - z rule applied to the identity: 0 - 1 = -1 in the third row and 1 - 0 = 1 in the
  // fourth.
  const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 1, 1}};  // -kClipBelowY
  ExpectMatrixNear(r.projectionMatrix, expected);
}

TEST(ViewCamera, BlendInterpolatesEveryScalarWithoutNormalising) {
  ViewCamera a = Camera();
  ViewCamera b = Camera();
  b.fieldOfView = 0.5f;
  b.nearPlane = 3.0f;
  b.farPlane = 201.0f;
  b.eye = {4.0f, 8.0f, 2.0f};
  b.up = {1.0f, 0.0f, 0.0f};
  ViewCamera out = Camera();
  // A marker value: finding it intact at the end shows that Blend leaves the output's view matrix
  // alone, so the matrices do not match the blended settings until they are computed again.
  out.view.m[0][0] = 42.0f;

  // The weight is the share of the first camera: 1 gives a, 0 gives b, and 0.5 puts the far plane
  // at (101 + 201) / 2 = 151.
  ViewCamera::Blend(&out, a, b, 1.0f);
  EXPECT_EQ(out.fieldOfView, a.fieldOfView);
  EXPECT_EQ(out.farPlane, a.farPlane);
  EXPECT_EQ(out.eye.z, a.eye.z);
  ViewCamera::Blend(&out, a, b, 0.0f);
  EXPECT_EQ(out.nearPlane, b.nearPlane);
  EXPECT_EQ(out.eye.x, b.eye.x);
  ViewCamera::Blend(&out, a, b, 0.5f);
  EXPECT_FLOAT_EQ(out.up.x, 0.5f);
  EXPECT_FLOAT_EQ(out.up.y, 0.5f);  // length 0.707: not normalised
  EXPECT_FLOAT_EQ(out.farPlane, 151.0f);
  EXPECT_EQ(out.view.m[0][0], 42.0f);
}

}  // namespace
