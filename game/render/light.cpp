/*
 * Turns a light's placement into shader inputs and into a camera looking along the light.
 * Position, direction, ranges and clip distances are the source values; the view and projection
 * matrices are derived from them, and UpdateCamera is what rebuilds both. Read fills the source
 * values but leaves the matrices as they were, so UpdateCamera, or one of AimAt, SetClipRange and
 * Update that call it, has to run before ApplyAsCamera or ApplyShadowParameters uses them.
 */
#include "game/render/light.h"

#include <cstring>

#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"

namespace {

using guest_data::kLightNull;
using guest_data::kLightUnit;

float ReadFixed(Stream& stream) { return FixedToFloat(static_cast<int32_t>(ReadU32(stream))); }

GfxVector3 Normalised(const GfxVector3& v) {
  GfxVector3 out;
  GfxUtil_Vec3Normalize(&out, &v);
  return out;
}

}  // namespace

Light::Light() {
  std::memset(ownerArea, 0, sizeof ownerArea);
  auxiliary[0] = auxiliary[1] = guest_data::kLightAuxiliaryDefault;
  auxiliary3 = guest_data::kLightThirdAuxiliaryDefault;
  // -1 means no shadow slot, which makes ApplyShadowParameters return at once.
  shadowSlot = -1;
  // Left unset by the original; cleared so that a light used before it is read is at least defined.
  GfxUtil_MatrixIdentity(&viewMatrix);
  GfxUtil_MatrixIdentity(&projectionMatrix);
  type = 0;
  up = {kLightNull, kLightUnit, kLightNull};
  position = {kLightNull, kLightNull, kLightNull};
  direction = {kLightNull, kLightNull, kLightUnit};
  reciprocalScale = {kLightUnit, kLightUnit, kLightUnit};
  colour[0] = colour[1] = colour[2] = kLightNull;
  colour[3] = kLightUnit;
  innerRange = outerRange = falloff = outerRangeCopy = outerRangeSquared = 0.0f;
  nearPlane = guest_data::kLightNearPlane;
  farPlane = guest_data::kLightFarPlane;
}

// Accepts the two ranges in either order and keeps the outer one at least kLightUnit beyond the
// inner, so the division for falloff never sees a zero or tiny span. Taking kLightUnit as 1, (10,
// 4) becomes inner 4, outer 10, falloff 1/6, while (5, 5.5) is widened to outer 6 with falloff 1.
void Light::SetRange(float a, float b) {
  innerRange = a;
  outerRange = b;
  if (a > b) {
    innerRange = b;
    outerRange = a;
  }
  float span = outerRange - innerRange;
  if (kLightUnit > span) {
    outerRange = innerRange + kLightUnit;
    span = kLightUnit;
  }
  falloff = kLightUnit / span;
  outerRangeCopy = outerRange;
  outerRangeSquared = outerRange * outerRange;
}

void Light::Read(Stream& stream) {
  type = ReadU32(stream);
  // Position and sizes are stored x, z, y.
  position.x = ReadFixed(stream);
  position.z = ReadFixed(stream);
  position.y = ReadFixed(stream);
  colour[0] = ReadFixed(stream);
  colour[1] = ReadFixed(stream);
  colour[2] = ReadFixed(stream);
  colour[3] = kLightUnit;
  // The sizes are kept as reciprocals, the form LightSet::Apply uploads.
  reciprocalScale.x = kLightUnit / ReadFixed(stream);
  reciprocalScale.z = kLightUnit / ReadFixed(stream);
  reciprocalScale.y = kLightUnit / ReadFixed(stream);
  // Read in separate statements because C++ does not fix the order in which call arguments are
  // evaluated, and each read advances the stream.
  const float a = ReadFixed(stream);
  const float b = ReadFixed(stream);
  SetRange(a, b);
  if (type == 2 || type == 4) {
    // The record holds pitch, yaw, roll, while the rotation call takes yaw first. The turned axis
    // is x, so three zero angles aim the light along x, not along the z direction set by the
    // constructor.
    const float pitch = ReadFixed(stream);
    const float yaw = ReadFixed(stream);
    const float roll = ReadFixed(stream);
    GfxMatrix rotation;
    GfxUtil_MatrixRotationYawPitchRoll(&rotation, yaw, pitch, roll);
    const GfxVector3 axis{kLightUnit, kLightNull, kLightNull};
    GfxVector4 turned;
    GfxUtil_Vec3Transform(&turned, &axis, &rotation);
    direction = Normalised({turned.x, turned.y, turned.z});
  } else if (type == 3 || type == 5) {
    // The target is stored x, y, z.
    GfxVector3 target;
    target.x = ReadFixed(stream);
    target.y = ReadFixed(stream);
    target.z = ReadFixed(stream);
    // The target is a point, so the direction depends on the position read earlier in the record.
    // Types outside 2 to 5 have no such data and keep their direction.
    direction = Normalised({target.x - position.x, target.y - position.y, target.z - position.z});
  }
}

void Light::AimAt(const GfxVector3& point) {
  direction = Normalised({point.x - position.x, point.y - position.y, point.z - position.z});
  UpdateCamera();
}

void Light::SetClipRange(float near_plane, float far_plane) {
  nearPlane = near_plane;
  farPlane = far_plane;
  UpdateCamera();
}

// The look-at point is one direction vector ahead of the position; only the line between the two
// matters, not the length.
void Light::UpdateCamera() {
  const GfxVector3 at{position.x + direction.x, position.y + direction.y, position.z + direction.z};
  std::memcpy(&ownerArea[kLightDirectionCopyWord], &direction, sizeof direction);
  GfxUtil_MatrixLookAtLH(&viewMatrix, &position, &at, &up);
  GfxUtil_MatrixOrthoLH(&projectionMatrix, guest_data::kLightProjectionWidth, guest_data::kLightProjectionHeight,
                        nearPlane, farPlane);
}

void Light::Update(float) { UpdateCamera(); }

// Gives the direction as of the last UpdateCamera, or zeros if that has not run yet; the copy is
// bitwise because the owner area is made of integer words.
GfxVector3 Light::DirectionCopy() const {
  GfxVector3 v;
  std::memcpy(&v, &ownerArea[kLightDirectionCopyWord], sizeof v);
  return v;
}

// Negates the y scale in a copy, so the stored matrix stays unflipped and repeated calls do not
// toggle the sign.
GfxMatrix Light::FlippedProjection(const Renderer* renderer) const {
  GfxMatrix projection = projectionMatrix;
  if (renderer->flipY != 0) projection.m[1][1] = -projection.m[1][1];
  return projection;
}

void Light::ApplyAsCamera(Renderer* renderer) const {
  const GfxMatrix projection = FlippedProjection(renderer);
  renderer->SetViewMatrix(&viewMatrix);
  renderer->SetProjectionMatrix(&projection);
}

void Light::ApplyShadowParameters(Renderer* renderer) {
  if (shadowSlot == -1) return;
  const GfxMatrix projection = FlippedProjection(renderer);
  GfxMatrix view_projection;
  GfxUtil_MatrixMultiply(&view_projection, &viewMatrix, &projection);
  Effect* effect = renderer->mainEffect;
  if (effect == nullptr) return;
  // Slot 0 has its own three handles; any other slot number except -1 shares the second set.
  const bool first = shadowSlot == 0;
  effect->SetFloatArray(renderer->GetHandle(first ? 22 : 24), &position.x, 3);
  effect->SetFloatArray(renderer->GetHandle(first ? 23 : 25), &direction.x, 3);
  effect->SetMatrix(renderer->GetHandle(first ? 17 : 18), &view_projection);
}
