/*
 * Passes the renderer's matrices, material flags, clip planes and text colours to the effects and
 * the device. Values go to the main or screen effect through effectHandles, so CreateEffects has
 * to run first; without the effect its parameters are skipped. Some state is kept in the renderer
 * and combined later: the matrices feed the combined transforms, the blend value and weight feed
 * SetMaterialParameters, and clip planes gather until SetClipPlanes enables them.
 */
#include <cmath>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"

namespace {

using guest_data::kOne;
using guest_data::kZero;

}  // namespace

void Renderer::SetWorldMatrix(const GfxMatrix* m) {
  // Stored even without an effect, because UpdateViewProjection combines it again later.
  worldMatrix = *m;
  if (mainEffect == nullptr) return;
  mainEffect->SetMatrix(effectHandles[19], &worldMatrix);
  // A world matrix without an inverse (a zero scale) gives the identity for the normal transform.
  GfxMatrix inverse;
  if (GfxUtil_MatrixInverse(&inverse, nullptr, &worldMatrix) == nullptr) GfxUtil_MatrixIdentity(&inverse);
  // The transposed inverse keeps normals perpendicular under uneven scaling: a scale of 2 along x
  // becomes 0.5 for normals.
  GfxUtil_MatrixTranspose(&inverse, &inverse);
  mainEffect->SetMatrix(effectHandles[20], &inverse);
  GfxMatrix wvp;
  GfxUtil_MatrixMultiply(&wvp, &worldMatrix, &viewMatrix);
  GfxUtil_MatrixMultiply(&wvp, &wvp, &projectionMatrix);
  mainEffect->SetMatrix(effectHandles[26], &wvp);
}

// Must follow a change of the view or projection matrix. Handle 26 also contains the world matrix,
// so it is rebuilt here from the stored one.
void Renderer::UpdateViewProjection() {
  if (mainEffect == nullptr) return;
  GfxMatrix vp;
  GfxUtil_MatrixMultiply(&vp, &viewMatrix, &projectionMatrix);
  mainEffect->SetMatrix(effectHandles[27], &vp);
  GfxMatrix wvp;
  GfxUtil_MatrixMultiply(&wvp, &worldMatrix, &vp);
  mainEffect->SetMatrix(effectHandles[26], &wvp);
}

void Renderer::GetViewProjection(GfxMatrix* out) const { GfxUtil_MatrixMultiply(out, &viewMatrix, &projectionMatrix); }

void Renderer::SetMaterialParameters(uint32_t f, uint8_t commit) {
  uint32_t b55 = (materialFlagEnable != 0 && (f & 0x10) != 0) ? 1 : 0;
  uint32_t b54 = (f & 0x10000) != 0 ? 1 : 0;
  const uint32_t b31 = (f & 0x2000) != 0 ? 1 : 0;
  float blend = kOne;
  // The weight fades from 1 to materialBlendValue: a value of 0.5 at weight 0.5 gives 0.25 + 0.5 =
  // 0.75, and weight 0 gives 1.
  if ((f & 0x1000) != 0) blend = std::fma(materialBlendValue, materialBlendWeight, kOne - materialBlendWeight);
  int32_t i50 = static_cast<int32_t>(materialLightCount);
  uint32_t b53 = (f & 0x4000) != 0 ? 1 : 0;
  // Needs both bits, so 0x8000 without 0x4000 leaves it 0.
  uint32_t b52 = (f & 0xC000) == 0xC000 ? 1 : 0;
  int32_t i51 = 0;
  // Bit 0x4 outranks the two below it: flags 0x43 give 3, but 0x46 gives 4, not 6.
  if ((f & 0x40) != 0) i51 = (f & 0x4) != 0 ? 4 : static_cast<int32_t>(f & 0x7);
  // The override clears the light count and these four switches only; b31, the blend, i51 and the
  // 0x200 switch still follow the flags.
  if (materialOverride != 0) {
    i50 = 0;
    b55 = b54 = b53 = b52 = 0;
  }
  if (mainEffect != nullptr) {
    mainEffect->SetInt(effectHandles[50], i50);
    mainEffect->SetBool(effectHandles[55], b55);
    mainEffect->SetBool(effectHandles[52], b52);
    mainEffect->SetBool(effectHandles[53], b53);
    mainEffect->SetBool(effectHandles[54], b54);
    mainEffect->SetBool(effectHandles[28], (f & 0x200) != 0 ? 1 : 0);
    mainEffect->SetBool(effectHandles[31], b31);
    mainEffect->SetFloat(effectHandles[29], blend);
    mainEffect->SetInt(effectHandles[51], i51);
  }
  Gfx_SetSrcBlend(mainDevice, 6);
  Gfx_SetDestBlend(mainDevice, (f & 0x80) != 0 ? 1 : 7);
  // The commit comes last so that it covers every parameter set above.
  if ((commit & 0xFF) != 0 && mainEffect != nullptr) mainEffect->CommitChanges();
}

// Reads four floats from v. The separate value reaches the effect only at the next
// SetMaterialParameters whose flags contain 0x1000.
void Renderer::SetEffectVector(const float* v, float value) {
  effectVectorSet = 1;
  if (mainEffect != nullptr) mainEffect->SetFloatArray(effectHandles[30], v, 4);
  materialBlendValue = value;
}

Renderer* Renderer::SetMaterialBlendWeight(float weight) {
  materialBlendWeight = weight;
  return this;
}

void Renderer::SetObjectParameters(float a, float b, float c) {
  const float values[3] = {a, b, c};
  if (mainEffect != nullptr) mainEffect->SetFloatArray(effectHandles[8], values, 3);
}

void Renderer::AddClipPlane(float height, int32_t mode) {
  GfxPlane plane;
  if (mode == 1) {
    plane = {kZero, guest_data::kClipBelowY, kZero, height};
  } else if (mode == 2) {
    // The side where the plane equation is not negative is kept. For height 3, a point at y = 5
    // gives 5 - 3 = 2 and stays, while y = 1 gives -2 and is cut.
    plane = {kZero, kOne, kZero, -height};
  } else {
    return;
  }
  // The device has six user planes; further ones would address planes that do not exist.
  if (clipPlaneCount >= kGfxClipPlaneCount) return;
  GfxMatrix m;
  // Planes move to clip space by the inverse transpose of the view-projection matrix. The matrices
  // must be final by now, since a stored plane is not recomputed when they change.
  GetViewProjection(&m);
  // Without an inverse nothing is added, and the count and mask stay as they were.
  if (GfxUtil_MatrixInverse(&m, nullptr, &m) == nullptr) return;
  GfxUtil_MatrixTranspose(&m, &m);
  GfxPlane clip;
  GfxUtil_PlaneTransform(&clip, &plane, &m);
  Gfx_SetClipPlane(mainDevice, clipPlaneCount, &clip.a);
  // The third plane has index 2 and turns the mask from 3 into 7. Count and mask advance together,
  // so the enabled planes are always the lowest ones.
  clipPlaneMask |= 1u << clipPlaneCount;
  clipPlaneCount += 1;
}

void Renderer::SetClipPlanes() { Gfx_SetClipPlaneEnable(mainDevice, clipPlaneMask); }

// Only the enable bits and the counters are reset; the next AddClipPlane starts again at index 0
// and overwrites the old plane.
void Renderer::ClearClipPlanes() {
  Gfx_SetClipPlaneEnable(mainDevice, 0);
  clipPlaneMask = 0;
  clipPlaneCount = 0;
}

void Renderer::SetTextColour(uint32_t c) {
  using guest_data::kColourScale;
  // The colour is packed as alpha, red, green, blue but passed with alpha last: 0x80FF0000 gives
  // 255, 0, 0, 128, each times kColourScale.
  const float rgba[4] = {static_cast<float>((c >> 16) & 0xFF) * kColourScale,
                         static_cast<float>((c >> 8) & 0xFF) * kColourScale,
                         static_cast<float>(c & 0xFF) * kColourScale, static_cast<float>(c >> 24) * kColourScale};
  if (screenEffect != nullptr) screenEffect->SetFloatArray(effectHandles[56], rgba, 4);
}

void Renderer::SetScreenAdjust(int32_t a, int32_t b, int32_t c) {
  if (screenEffect == nullptr) return;
  screenEffect->SetFloat(effectHandles[47], static_cast<float>(a));
  screenEffect->SetFloat(effectHandles[48], static_cast<float>(b));
  screenEffect->SetFloat(effectHandles[49], static_cast<float>(c));
}

void Renderer::ResetScreenAdjust() {
  if (screenEffect == nullptr) return;
  screenEffect->SetFloat(effectHandles[47], kZero);
  screenEffect->SetFloat(effectHandles[48], guest_data::kScreenHeight);
  screenEffect->SetFloat(effectHandles[49], kZero);
}

// The slot must be 0 or 1, as it is not checked. CreateCaptureTargets fills both the handle and
// the texture.
void Renderer::ApplySharedTexture(int slot) {
  if (mainEffect != nullptr) mainEffect->SetTexture(captureHandles[slot], captureTextures[slot]);
}

// Kinds 1 to 4 give 0 unless flag 0x20 is set. After that, flag 0x100 swaps the answer for kinds 1
// to 7: kind 6 gives 1 without it and 0 with it, kind 7 the reverse. Kinds 0, 8 and 9 give 1
// whatever the flags.
uint32_t Renderer::GetPassVariant(uint32_t f) const {
  const uint32_t k = passKind;
  if ((f & 0x20) == 0 && k >= 1 && k <= 4) return 0;
  if ((f & 0x100) != 0) return (k == 6 || k == 5 || k == 1 || k == 3) ? 0 : 1;
  return (k == 7 || k == 2 || k == 4) ? 0 : 1;
}
