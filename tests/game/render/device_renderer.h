#pragma once
// A renderer over a real main device with the frame's surfaces and capture targets, as Renderer::Init
// leaves them, for the tests that do not need the effects or the game files.

#include <gtest/gtest.h>

#include "game/render/renderer.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"

namespace render_test {

inline void MakeDeviceRenderer(Renderer& r) {
  GfxPresentParameters p{};
  p.back_buffer_width = 1280;
  p.back_buffer_height = 720;
  p.back_buffer_format = 0x18280186;
  p.enable_auto_depth_stencil = 1;
  p.auto_depth_stencil_format = 0x1A220197;
  ASSERT_GE(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &r.mainDevice), 0);
  const GfxSurfaceParameters at_zero{0, 0, 0};
  r.presentTexture = Gfx_CreateTexture(1280, 720, 1, 1, 0, 0x28280106, 0, 3);
  r.tilingTexture = Gfx_CreateTexture(1280, 720, 1, 1, 0, 0x28280186, 0, 3);
  r.tileColourSurface = Gfx_CreateEdramSurface(1280, 192, 0x18280186, 2, &at_zero);
  r.tileDepthSurface = Gfx_CreateEdramSurface(1280, 192, 0x1A220197, 2, &at_zero);
  r.frameSurface = Gfx_CreateEdramSurface(1280, 720, 0x18280186, 0, &at_zero);
  r.captureColourSurface = Gfx_CreateEdramSurface(512, 512, 0x2D20AB8D, 0, &at_zero);
  r.captureDepthSurface = Gfx_CreateEdramSurface(512, 512, 0x1A220197, 0, &at_zero);
  r.captureTextures[0] = Gfx_CreateTexture(512, 512, 1, 1, 0, 0x2D200199, 0, 3);
  r.captureTextures[1] = Gfx_CreateTexture(512, 512, 1, 1, 0, 0x2D200199, 0, 3);
  r.captureDepthTexture = Gfx_CreateTexture(512, 512, 1, 1, 0, 0x1A220197, 0, 3);
  Gfx_SetRenderTarget(r.mainDevice, 0, r.frameSurface);
  r.deviceDepthSurface = Gfx_GetDepthStencilSurface(r.mainDevice);
}

// One triangle, so that the frame log records the states in force.
inline void DrawTriangle(GfxDevice* device) {
  const float vertices[3][4] = {};
  Gfx_DrawVerticesUP(device, kGfxTriangleList, 3, vertices, sizeof vertices[0]);
}

// Points into `frame`, which must outlive it.
inline const gfx::control::DrawRecord* LastDraw(const std::vector<gfx::control::Event>& frame) {
  for (auto it = frame.rbegin(); it != frame.rend(); ++it)
    if (it->kind == gfx::control::EventKind::kDraw) return &it->draw;
  return nullptr;
}

}  // namespace render_test
