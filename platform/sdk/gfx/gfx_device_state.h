#pragma once
// The state a graphics device keeps, shared by the device calls and the drawing back end.

#include <array>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"

namespace gfx::gl {
class DeviceBackend;
}

struct GfxDevice {
  std::mutex mutex;
  std::atomic<uint32_t> references{1};
  std::atomic<uint32_t> owner{0};
  uint32_t type = 0;
  GfxPresentParameters parameters{};
  GfxRingBufferParameters ring{};

  std::array<uint32_t, kGfxRsCount> states{};
  std::array<uint32_t, kGfxUnmappedRenderStates> unmapped{};
  std::array<std::array<uint32_t, kGfxSsCount>, kGfxSamplerCount> samplers{};
  uint32_t fetch_dirty = 0;
  std::array<std::array<float, 4>, kGfxClipPlaneCount> clip_planes{};
  uint32_t vertex_registers = 64, pixel_registers = 64;
  GfxViewport viewport{};

  std::array<GfxSurface*, kGfxRenderTargetCount> targets{};
  GfxSurface* depth_stencil = nullptr;
  std::array<GfxTexture*, kGfxSamplerCount> textures{};
  GfxVertexDeclaration* declaration = nullptr;
  std::array<GfxVertexBuffer*, kGfxStreamCount> streams{};
  GfxIndexBuffer* indices = nullptr;
  std::array<uint32_t, kGfxStreamCount> stream_offsets{}, stream_strides{};
  GfxVertexShader* vertex_shader = nullptr;
  GfxPixelShader* pixel_shader = nullptr;
  std::shared_ptr<const GfxShaderConstants> constants;

  bool tiling = false;
  // While tiling: how far right and down the tiles reach, the screen the tiles make up together.
  uint32_t tiled_width = 0, tiled_height = 0;
  bool flushed = false;
  GfxCommandBuffer* recording = nullptr;

  GfxGammaRamp gamma{};
  uint32_t gamma_updates = 0;

  std::vector<gfx::control::Event> frame;
  std::deque<std::vector<gfx::control::Event>> completed;
  uint64_t presented = 0;
  std::vector<gfx::control::DeviceError> errors;

  // Draws what is recorded, on a display device while drawing is on and a GL context could be had.
  std::unique_ptr<gfx::gl::DeviceBackend> backend;
};
