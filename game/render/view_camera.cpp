/*
 * Derives view and projection matrices from a camera's vectors, angle and planes, hands them to
 * the renderer and blends two cameras. Apply and GetViewProjection both rebuild first, so a
 * changed field takes effect at the next call. The renderer's two matrix setters are here as well,
 * and the projection one adjusts depth in its own copy.
 */
#include "game/render/view_camera.h"

#include <cmath>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"

using guest_data::kOne;
using guest_data::kZero;

void ViewCamera::Init() {
  up = {kZero, kOne, kZero};
  eye = {kZero, guest_data::kCameraEyeY, guest_data::kCameraEyeZ};
  target = {kZero, kZero, kZero};
  fieldOfView = guest_data::kCameraFieldOfView;
  nearPlane = guest_data::kCameraNear;
  farPlane = guest_data::kCameraFar;
}

void ViewCamera::Build(const Renderer& renderer) {
  GfxUtil_MatrixLookAtLH(&view, &eye, &target, &up);
  GfxUtil_MatrixPerspectiveFovLH(&projection, fieldOfView, renderer.config.aspect, nearPlane, farPlane);
}

void ViewCamera::Apply(Renderer* renderer) {
  Build(*renderer);
  // Build has just made a fresh matrix, so repeated calls do not toggle the flip.
  if (renderer->flipY != 0) projection.m[1][1] = -projection.m[1][1];
  if (renderer->mainEffect != nullptr) renderer->mainEffect->SetFloatArray(renderer->effectHandles[3], &eye.x, 3);
  renderer->SetViewMatrix(&view);
  renderer->SetProjectionMatrix(&projection);
}

void ViewCamera::GetViewProjection(GfxMatrix* out, const Renderer* renderer) {
  Build(*renderer);
  GfxUtil_MatrixMultiply(out, &view, &projection);
}

// The weight t belongs to a: angles of 60 and 40 with t = 0.25 give 60 x 0.25 + 40 x 0.75 = 45.
void ViewCamera::Blend(ViewCamera* out, const ViewCamera& a, const ViewCamera& b, float t) {
  const float w = kOne - t;
  auto vector = [&](float x, float y) {
    const float ax = x * t;
    const float by = y * w;
    return ax + by;
  };
  // Rounding as the game does it: one fused multiply-add for the three planes and angles.
  out->fieldOfView = std::fma(a.fieldOfView, t, b.fieldOfView * w);
  // The planes leave b's product unrounded where the angle leaves a's, so swapping the operands
  // can change the last bit.
  out->nearPlane = std::fma(b.nearPlane, w, a.nearPlane * t);
  out->farPlane = std::fma(b.farPlane, w, a.farPlane * t);
  out->target = {vector(a.target.x, b.target.x), vector(a.target.y, b.target.y), vector(a.target.z, b.target.z)};
  out->eye = {vector(a.eye.x, b.eye.x), vector(a.eye.y, b.eye.y), vector(a.eye.z, b.eye.z)};
  out->up = {vector(a.up.x, b.up.x), vector(a.up.y, b.up.y), vector(a.up.z, b.up.z)};
}

void Renderer::SetViewMatrix(const GfxMatrix* m) {
  viewMatrix = *m;
  UpdateViewProjection();
}

void Renderer::SetProjectionMatrix(const GfxMatrix* m) {
  projectionMatrix = *m;
  GfxMatrix t;
  // With row vectors, as in view x projection, this adds kClipBelowY x w to clip z, and the second
  // product then negates the sum. Swapping the two steps would reverse the sign of the shift. The
  // camera's own projection stays unadjusted, so GetViewProjection does not include this.
  GfxUtil_MatrixTranslation(&t, kZero, kZero, guest_data::kClipBelowY);
  GfxUtil_MatrixMultiply(&projectionMatrix, &projectionMatrix, &t);
  GfxMatrix z;
  GfxUtil_MatrixIdentity(&z);
  z.m[2][2] = -1.0f;
  GfxUtil_MatrixMultiply(&projectionMatrix, &projectionMatrix, &z);
  UpdateViewProjection();
}
