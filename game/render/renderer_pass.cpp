/*
 * Puts the device into the state of a pass, saves and restores render targets around a tiled scene
 * or a depth capture, and picks effect, vertex declaration and technique for a material. SetPass
 * stores the pass kind, which ApplyMaterial reads for its choices and FinishCapturePass reads to
 * decide whether a capture is complete. BeginScene with EndScene and BeginDepthCapturePass with
 * CaptureDepthToTexture keep the previous targets in the same two saved slots, so one bracket must
 * be closed before the other opens. Screen passes are drawn through the effect library after their
 * source texture has been resolved.
 */
#include "game/render/effects/effect_library.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"

namespace {

constexpr uint32_t kFrameFormat = 0x18280186;
constexpr uint32_t kDepthConversionFormat = 0x2D200199;
constexpr uint32_t kCompareGreater = 4;
constexpr uint32_t kAlphaReference = 32;
constexpr uint32_t kDepthClearFlags = 16;
constexpr uint32_t kDepthClearColour = 0xFF000000;

// With flipY set, 6 becomes 2 and 2 becomes 6; without it the argument comes back unchanged.
uint32_t CullMode(const Renderer& r, uint32_t normal) {
  // A flipped projection mirrors the picture, so the culled winding swaps.
  if (r.flipY == 0) return normal;
  return normal == 6 ? 2 : 6;
}

// Function and reference are set although the test is off, so enabling the test later needs no
// further setup to compare against 32.
void AlphaTestOffGreater32(GfxDevice* device) {
  Gfx_SetAlphaTestEnable(device, 0);
  Gfx_SetAlphaFunc(device, kCompareGreater);
  Gfx_SetAlphaRef(device, kAlphaReference);
}

// The screen-tiling rectangles of the guest data as the runtime takes them.
void TileRects(GfxRect rects[4]) {
  for (int i = 0; i < 4; ++i) {
    const guest_data::ScreenTileRect& r = guest_data::kScreenTiling.rects[i];
    rects[i] = {static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
                static_cast<int32_t>(r.bottom)};
  }
}

// Render target 0 and the depth-stencil surface into the saved slots, each with a reference. A bracket
// left unfinished still holds references there; they are dropped rather than lost.
void SaveTargets(GfxDevice* device, GfxSurface*& target, GfxSurface*& depth) {
  if (target != nullptr) Gfx_Resource_Release(target);
  if (depth != nullptr) Gfx_Resource_Release(depth);
  target = Gfx_GetRenderTarget(device, 0);
  depth = Gfx_GetDepthStencilSurface(device);
}

// A null depth slot leaves the current depth surface bound, while a null colour slot unbinds
// target 0. Otherwise the reference taken by SaveTargets is dropped after the surface is bound
// again, and the slot is cleared so that the next SaveTargets does not release it a second time.
void Rebind(GfxDevice* device, GfxSurface*& saved, bool depth) {
  if (depth) {
    if (saved == nullptr) return;
    Gfx_SetDepthStencilSurface(device, saved);
  } else {
    Gfx_SetRenderTarget(device, 0, saved);
    if (saved == nullptr) return;
  }
  Gfx_Resource_Release(saved);
  saved = nullptr;
}

}  // namespace

void Renderer::SetPass(uint32_t kind) {
  passKind = kind;
  GfxDevice* d = mainDevice;
  switch (kind) {
    case kPassShadowDepth1:
      // The first capture culls 6 and the second 2, so the two use opposite windings; a flipped
      // projection swaps both.
      Gfx_SetCullMode(d, CullMode(*this, 6));
      BeginDepthCapturePass(0);
      break;
    case kPassShadowDepth2:
      Gfx_SetCullMode(d, CullMode(*this, 2));
      BeginDepthCapturePass(1);
      break;
    case kPassDepthOnly:
      AlphaTestOffGreater32(d);
      Gfx_SetCullMode(d, CullMode(*this, 6));
      Gfx_Clear(d, 0, nullptr, kDepthClearFlags, kDepthClearColour, clearDepth, 0);
      Gfx_SetZWriteEnable(d, 1);
      break;
    case kPassOpaque:
      AlphaTestOffGreater32(d);
      Gfx_SetCullMode(d, CullMode(*this, 6));
      Gfx_SetAlphaBlendEnable(d, 0);
      Gfx_SetZWriteEnable(d, 1);
      Gfx_SetZEnable(d, 1);
      break;
    case kPassBlended:
      AlphaTestOffGreater32(d);
      Gfx_SetCullMode(d, CullMode(*this, 6));
      Gfx_SetAlphaBlendEnable(d, 1);
      // These factors hold until ApplyMaterial runs, which sets 6 with 7 or 6 with 1 and also
      // rewrites the depth write state.
      Gfx_SetSrcBlend(d, 1);
      Gfx_SetDestBlend(d, 7);
      Gfx_SetZWriteEnable(d, 1);
      Gfx_SetZEnable(d, 1);
      break;
    // The cull mode is left as the previous pass set it.
    case kPass2D:
      AlphaTestOffGreater32(d);
      Gfx_SetAlphaBlendEnable(d, 1);
      Gfx_SetSrcBlend(d, 6);
      Gfx_SetDestBlend(d, 7);
      Gfx_SetZWriteEnable(d, 0);
      Gfx_SetZEnable(d, 0);
      break;
    case kPassReflection:
      AlphaTestOffGreater32(d);
      Gfx_SetCullMode(d, CullMode(*this, 6));
      // No blend factors are set here; they come from ApplyMaterial or stay from earlier drawing.
      Gfx_SetAlphaBlendEnable(d, 1);
      Gfx_SetZWriteEnable(d, 1);
      Gfx_SetZEnable(d, 1);
      break;
    default:
      // 0, the second passes 2 and 4, and kinds above 9 only store the kind.
      break;
  }
}

void Renderer::BeginScene(uint8_t tiled_scene) {
  // Stored even for an untiled scene, because EndScene tests it to know whether there is a tiling
  // bracket to close.
  tiled = tiled_scene;
  if (tiled_scene == 0) return;
  GfxDevice* d = mainDevice;
  // Must come before the tile surfaces are bound, or the slots would hold those instead of the
  // caller's targets.
  SaveTargets(d, savedRenderTarget, savedDepthSurface);
  Gfx_SetRenderTarget(d, 0, tileColourSurface);
  Gfx_SetDepthStencilSurface(d, tileDepthSurface);
  savedHiZWriteEnable = Gfx_GetHiZWriteEnable(d);
  savedHiZEnable = Gfx_GetHiZEnable(d);
  Gfx_SetHiZWriteEnable(d, 1);
  Gfx_SetHiZEnable(d, 1);
  GfxRect rects[4];
  TileRects(rects);
  // The tile count is fixed at four, whatever the table's count word says.
  Gfx_BeginTiling(d, 0, 4, rects, clearColour, clearDepth, 0);
}

void Renderer::EndScene(int32_t screen_pass) {
  // -1 selects the library's own screen pass. The index is stored for untiled scenes too, although
  // no screen pass is drawn for them.
  screenPassIndex = screen_pass == -1 ? libraryScreenPassIndex : screen_pass;
  if (tiled == 0) return;
  GfxDevice* d = mainDevice;
  // Tiling has to end first: it fills tilingTexture, and the caller's targets are then bound again
  // so that the screen pass draws into them and not into the tile surfaces.
  Gfx_EndTiling(d, 0x300, nullptr, tilingTexture, clearColour, clearDepth, 0, nullptr);
  Rebind(d, savedRenderTarget, false);
  Rebind(d, savedDepthSurface, true);
  Gfx_SetHiZWriteEnable(d, savedHiZWriteEnable);
  Gfx_SetHiZEnable(d, savedHiZEnable);
  DrawScreenPass(effectLibrary, this, kFrameFormat, screenPassIndex, tilingTexture);
}

// The current picture is first resolved into tilingTexture, because the effect reads it while
// drawing over the same target. What the texture held before is lost.
void Renderer::ApplyScreenEffect(int32_t library_index) {
  Gfx_Resolve(mainDevice, 0x100, nullptr, tilingTexture, nullptr, 0, 0, clearColour, clearDepth, 0, nullptr);
  DrawScreenPass(effectLibrary, this, kFrameFormat, library_index, tilingTexture);
}

void Renderer::BeginDepthCapturePass(uint32_t slot) {
  GfxDevice* d = mainDevice;
  if (mainEffect != nullptr) {
    mainEffect->SetFloat(effectHandles[44], depthCaptureParams[0]);
    mainEffect->SetFloat(effectHandles[45], depthCaptureParams[1]);
    mainEffect->SetFloat(effectHandles[46], depthCaptureParams[2]);
  }
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetAlphaBlendEnable(d, 0);
  Gfx_SetZWriteEnable(d, 1);
  Gfx_SetZEnable(d, 1);
  // The texture about to be rendered must not be an input meanwhile.
  if (mainEffect != nullptr) mainEffect->SetTexture(captureHandles[slot & 1], nullptr);
  // Each sampler has its own bit counted from the top: 0x80000000 for sampler 0 down to 0x10000000
  // for sampler 3.
  for (uint32_t i = 0; i < 4; ++i) Gfx_SetTexture(d, i, nullptr, 0x80000000u >> i);
  SaveTargets(d, savedRenderTarget, savedDepthSurface);
  // Only depth is written during a capture. CaptureDepthToTexture turns colour writes on again, so
  // a capture that was begun must also be finished.
  Gfx_SetColorWriteEnable(d, 0);
  Gfx_SetRenderTarget(d, 0, nullptr);
  // Both slots render into this one surface, so the first capture must be resolved before the
  // second begins and clears it.
  Gfx_SetDepthStencilSurface(d, captureDepthSurface);
  Gfx_Clear(d, 0, nullptr, kDepthClearFlags, kDepthClearColour, clearDepth, 0);
}

// A capture spans two passes, kinds 1 and 2 for slot 0, 3 and 4 for slot 1. Called after the first
// of them, this only resets the kind and leaves the capture surface bound for the second; the
// conversion happens after the second.
void Renderer::FinishCapturePass() {
  if (passKind == kPassShadowSecond1) {
    CaptureDepthToTexture(0);
  } else if (passKind == kPassShadowSecond2) {
    CaptureDepthToTexture(1);
  }
  passKind = kPassNone;
}

// Works in two steps: the depth surface is resolved to a depth texture, then a screen pass
// converts that into the colour surface, which is resolved into the slot's capture texture.
void Renderer::CaptureDepthToTexture(uint32_t slot) {
  slot &= 1;
  GfxDevice* d = mainDevice;
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetAlphaBlendEnable(d, 0);
  Gfx_Resolve(d, 4, nullptr, captureDepthTexture, nullptr, 0, 0, nullptr, guest_data::kOne, 0, nullptr);
  Gfx_SetColorWriteEnable(d, 15);
  Gfx_SetRenderTarget(d, 0, captureColourSurface);
  // The getter hands out a reference, released below once the surface is bound again. Depth is
  // unbound in between so that the conversion draws with colour only.
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
  Gfx_SetDepthStencilSurface(d, nullptr);
  DrawScreenPass(effectLibrary, this, kDepthConversionFormat, captureLibraryIndices[slot], captureDepthTexture);
  if (depth != nullptr) {
    Gfx_SetDepthStencilSurface(d, depth);
    Gfx_Resource_Release(depth);
  }
  Gfx_Resolve(d, 0x100, nullptr, captureTextures[slot], nullptr, 0, 0, nullptr, guest_data::kOne, 0, nullptr);
  Rebind(d, savedDepthSurface, true);
  Rebind(d, savedRenderTarget, false);
  // Puts back the input that BeginDepthCapturePass removed, now that the texture is complete.
  if (mainEffect != nullptr) mainEffect->SetTexture(captureHandles[slot], captureTextures[slot]);
}

// Bit 0x8 selects a material effect over the main one and 0x20000 its multi-bone variant. With f =
// 0 in an opaque pass this gives the main effect, declaration 6, technique handle 60, blend
// factors 6 and 7, and depth writes on.
void Renderer::ApplyMaterial(uint32_t f) {
  const bool material = (f & 0x8) != 0;
  const bool multi_bone = (f & 0x20000) != 0;
  currentEffect = material ? materialEffects[multi_bone ? 1 : 0] : mainEffect;

  GfxVertexDeclaration* material_declaration = vertexDeclarations[multi_bone ? 8 : 7];
  GfxVertexDeclaration* declaration;
  const uint32_t k = passKind;
  const bool depth_kind = k == 1 || k == 3;
  const bool second_kind = k == 2 || k == 4;
  if (depth_kind) {
    declaration = material ? material_declaration : vertexDeclarations[1];
  } else if (second_kind) {
    // Bit 0x1000 is tested before the material bit: f = 0x1008 takes declaration 1 but still the
    // material effect's handle 65.
    declaration = (f & 0x1000) != 0 ? vertexDeclarations[1] : material ? material_declaration : vertexDeclarations[5];
  } else {
    declaration = material ? material_declaration : vertexDeclarations[6];
  }
  Gfx_SetVertexDeclaration(mainDevice, declaration);
  Gfx_SetSrcBlend(mainDevice, 6);
  Gfx_SetDestBlend(mainDevice, (f & 0x80) != 0 ? 1 : 7);
  Gfx_SetZWriteEnable(mainDevice, (f & 0x800) != 0 ? 0 : 1);

  auto pair = [&](int a, int b) { return effectHandles[multi_bone ? b : a]; };
  // Handles belong to the effect they were looked up in: the depth-cast technique of 63 is 65 and 66
  // in the material effects (one name for the three).
  const uint32_t depth_cast = material ? pair(65, 66) : effectHandles[63];
  uint32_t technique;
  if (depth_kind) {
    technique = depth_cast;
  } else if (second_kind) {
    technique = (f & 0x1000) != 0 ? depth_cast : material ? pair(67, 68) : effectHandles[64];
  } else if (k == kPassDepthOnly) {
    technique = material ? pair(70, 71) : effectHandles[69];
  } else {
    // Material parameters are set only for the ordinary passes; the shadow and depth-only branches
    // skip them.
    SetMaterialParameters(f, 0);
    technique = material ? pair(61, 62) : effectHandles[60];
  }
  if (currentEffect != nullptr) currentEffect->SetTechnique(technique);
  // Depth-only drawing runs without a pixel shader.
  if (k == kPassDepthOnly) Gfx_SetPixelShader(mainDevice, nullptr);
}

void Renderer::DrawScreenPass(EffectLibrary* library, Renderer* renderer, uint32_t target_format,
                              int32_t library_index, GfxTexture* source) {
  // Without a library there is no screen pass to draw.
  if (library != nullptr) library->DrawScreenPass(renderer, target_format, library_index, source);
}
