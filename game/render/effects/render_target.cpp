/*
 * Makes, resolves and frees the surface and texture pair that a screen pass draws into. Pixels are
 * drawn on the on-chip surface and reach the texture when End resolves them, after which the next
 * pass can sample it.
 */
#include "game/render/effects/render_target.h"

#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"

uint32_t ScreenTargetSurfaceFormat(uint32_t texture_format) {
  switch (texture_format) {
    case 0x2D200199: return 0x2D20AB8D;
    case 0x1A20015A: return 0x1A20AB55;
    case 0x2DA2AB5B: return 0x2DA2AB5E;
    case 0x2D22AB9C: return 0x2D22AB9F;
    case 0x1A22AB5D: return 0x1A22AB60;
    default: return texture_format;
  }
}

bool RenderTarget::Create(Renderer*, uint32_t fmt, int32_t w, int32_t h) {
  format = fmt;
  width = w;
  height = h;
  const GfxSurfaceParameters zeroed{0, 0, 0};
  if (w > 0 && h > 0) {
    const auto uw = static_cast<uint32_t>(w), uh = static_cast<uint32_t>(h);
    // Placed at on-chip offset 0, as every such target is, so the pixels must be resolved before
    // another target is drawn.
    surface = Gfx_CreateEdramSurface(uw, uh, ScreenTargetSurfaceFormat(fmt), 0, &zeroed);
    // A size the chip cannot hold gets no texture either.
    if (surface != nullptr) texture = Gfx_CreateTexture(uw, uh, 1, 1, 0, fmt, 0, 3);
  }
  if (surface != nullptr && texture != nullptr) return true;
  RendererLog("screen pass: no %dx%d target of format 0x%08X could be made", w, h, fmt);
  // Frees a surface whose texture failed, so a failed target holds nothing.
  Release();
  return false;
}

void RenderTarget::Release() {
  if (texture != nullptr) Gfx_Resource_Release(texture);
  if (surface != nullptr) Gfx_Resource_Release(surface);
  if (savedTarget != nullptr) Gfx_Resource_Release(savedTarget);
  texture = nullptr;
  surface = nullptr;
  savedTarget = nullptr;
}

void RenderTarget::End(Renderer* renderer) {
  // The last pass drew into the caller's target, so nothing was saved or needs resolving.
  if (last != 0) return;
  GfxDevice* d = renderer->mainDevice;
  Gfx_Resolve(d, kGfxResolveClearColour, nullptr, texture, nullptr, 0, 0, nullptr, renderer->clearDepth, 0, nullptr);
  // Comes after the resolve, which reads the surface still bound.
  Gfx_SetRenderTarget(d, 0, savedTarget);
  if (savedTarget != nullptr) Gfx_Resource_Release(savedTarget);
  savedTarget = nullptr;
}
