/*
 * Provides the default behaviour that model drawables override, and the state changes that bracket
 * one object's drawing. Placement changes only clear matrixValid; the world matrix is rebuilt
 * later by UpdateMatrix, which BeginDraw calls. Opacity is likewise staged in targetOpacity and
 * takes effect in UpdateOpacity. BeginDraw and EndDraw form a pair around the drawing and test the
 * same fields, so those fields must not change in between.
 */
#include "game/render/model/drawable.h"

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"

using guest_data::kRestValue;
using guest_data::kUnitValue;

namespace {

constexpr int kOpacityHandle = 21;

void SetOpacityParameter(Renderer* renderer, float value) {
  if (renderer->mainEffect != nullptr) renderer->mainEffect->SetFloat(renderer->GetHandle(kOpacityHandle), value);
}

}  // namespace

// World is set to identity and matrixValid starts at 1, so UpdateMatrix does nothing until a
// placement change clears the flag.
Drawable::Drawable()
    : renderFlags(kDrawableDefaultFlags),
      visible(1),
      enabled(1),
      matrixValid(1),
      position{kRestValue, kRestValue, kRestValue},
      rotation{kRestValue, kRestValue, kRestValue},
      scale{kUnitValue, kUnitValue, kUnitValue},
      colourScale(kUnitValue),
      tint{kUnitValue, kUnitValue, kUnitValue, kUnitValue},
      opacity(kUnitValue),
      targetOpacity(kUnitValue),
      region(-1),
      sortPosition{kRestValue, kRestValue, kRestValue},
      clipPlaneCount(0),
      clipPlaneKinds{0, 0},
      clipPlaneHeights{kRestValue, kRestValue},
      drawParam(nullptr) {
  GfxUtil_MatrixIdentity(&world);
  lights.Clear();
}

Drawable::~Drawable() = default;

void Drawable::Draw(Renderer*) {}
bool Drawable::CanBatch() { return false; }
void Drawable::OpenSlot4() {}
// This test and the next cannot both hold, so a plain drawable belongs to one list at most.
// StaticModel overrides both because a single model can mix opaque and translucent materials.
bool Drawable::IsInListB() { return opacity < kUnitValue; }
bool Drawable::IsInListA() { return opacity == kUnitValue; }
bool Drawable::SetModel(int32_t, Renderer*) { return false; }
void Drawable::GetCentre(GfxVector3* out) { *out = position; }
void Drawable::GetSortPosition(GfxVector3* out) { *out = sortPosition; }

// GetCentre is virtual, so a model sorts by its bounding centre instead of its bare position. The
// bias is added after the transform and therefore shifts only the depth.
void Drawable::UpdateSortPosition(const GfxMatrix* view_projection) {
  GfxVector3 centre;
  GetCentre(&centre);
  GfxUtil_Vec3TransformCoord(&sortPosition, &centre, view_projection);
  if ((renderFlags & kDrawableDepthBias) != 0) sortPosition.z = sortPosition.z + guest_data::kSortDepthBias;
}

void Drawable::ReceiveRegionList(int32_t, Light* const*, int32_t) {}
void Drawable::Advance(float) {}
void Drawable::OpenSlot13() {}

void Drawable::UpdateMatrix() {
  if (matrixValid != 0) return;
  GfxMatrix m;
  GfxMatrix step;
  // Each step is multiplied in on the left, giving scale x rotation x translation. With the
  // translation in row 3, a point is scaled first, then rotated, then moved; another order would
  // scale or rotate the offset too.
  GfxUtil_MatrixIdentity(&m);
  GfxUtil_MatrixTranslation(&step, position.x, position.y, position.z);
  GfxUtil_MatrixMultiply(&m, &step, &m);
  GfxUtil_MatrixRotationYawPitchRoll(&step, rotation.y, rotation.x, rotation.z);
  GfxUtil_MatrixMultiply(&m, &step, &m);
  GfxUtil_MatrixScaling(&step, scale.x, scale.y, scale.z);
  GfxUtil_MatrixMultiply(&m, &step, &m);
  world = m;
  // Runs once world is complete, because StaticModel's override combines its frames with it.
  OnMatrixUpdated();
  matrixValid = 1;
}

void Drawable::OnMatrixUpdated() {}

void Drawable::SetLocation(GfxVector3 location) {
  position = location;
  matrixValid = 0;
}

GfxVector3 Drawable::GetLocation() { return position; }

bool Drawable::AddParamPair(int32_t kind, float height) {
  // The count is also the next free index, so checking both bounds keeps the writes below inside
  // the arrays.
  if (clipPlaneCount < 0 || clipPlaneCount >= kDrawableClipPairCapacity) {
    DbgPrint("Drawable: a clip-plane pair beyond the %d it has room for is refused", kDrawableClipPairCapacity);
    return false;
  }
  clipPlaneKinds[clipPlaneCount] = kind;
  clipPlaneHeights[clipPlaneCount] = height;
  ++clipPlaneCount;
  return true;
}

void Drawable::UpdateOpacity() {
  // The translucent flag is touched only when the opacity really changes; a flag set by other code
  // survives while the two values are equal.
  if (opacity == targetOpacity) return;
  opacity = targetOpacity;
  if (targetOpacity < kUnitValue) {
    renderFlags |= kDrawableTranslucent;
  } else {
    renderFlags &= ~kDrawableTranslucent;
  }
}

// Sends only values that differ from their defaults, relying on EndDraw to put the defaults back
// after each object. The tint is sent only when colourScale differs from kUnitValue.
void Drawable::BeginDraw(Renderer* renderer) {
  if (clipPlaneCount != 0) {
    for (int32_t i = 0; i < clipPlaneCount && i < kDrawableClipPairCapacity; ++i)
      renderer->AddClipPlane(clipPlaneHeights[i], clipPlaneKinds[i]);
    renderer->SetClipPlanes();
  }
  if (colourScale != kUnitValue)
    renderer->SetObjectParameters(tint.x * colourScale, tint.y * colourScale, tint.z * colourScale);
  if (opacity != kUnitValue) SetOpacityParameter(renderer, opacity);
  // Must come before the meshes are drawn, as it brings the world matrix and the frames that hang
  // from it up to date.
  UpdateMatrix();
}

void Drawable::EndDraw(Renderer* renderer) {
  if (clipPlaneCount != 0) renderer->ClearClipPlanes();
  if (colourScale != kUnitValue) renderer->SetObjectParameters(kUnitValue, kUnitValue, kUnitValue);
  if (opacity != kUnitValue) SetOpacityParameter(renderer, kUnitValue);
}
