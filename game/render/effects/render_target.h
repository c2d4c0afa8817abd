#pragma once
// An intermediate target of the screen-pass chains: an on-chip surface and the texture it resolves into,
// of one (format, width, height), shared by every chain that needs that size.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

class Renderer;

// The on-chip surface format that renders a texture format.
uint32_t ScreenTargetSurfaceFormat(uint32_t texture_format);

struct RenderTarget {
  // False (and logged) when the surface or the texture cannot be made; nothing is kept then.
  bool Create(Renderer* renderer, uint32_t format, int32_t width, int32_t height);
  void Release();
  // After a pass that bound the target: resolves it into its texture and rebinds the saved target.
  void End(Renderer* renderer);
  void Finish(Renderer* renderer) { End(renderer); }

  uint32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t last = 0;
  GfxSurface* surface = nullptr;
  GfxTexture* texture = nullptr;
  GfxSurface* savedTarget = nullptr;
};
using ScreenTarget = RenderTarget;
