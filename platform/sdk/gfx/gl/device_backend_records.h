#pragma once
// What the back end keeps of each recorded command and of the GL objects it made; shared by its recording
// and replay halves.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gl/device_backend.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace gfx::gl {

// A resource as a command uses it: `bytes` only when they differ from what GL was last given.
struct DeviceBackend::TextureUse {
  GfxTexture* texture = nullptr;
  uint64_t hash = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
};

struct DeviceBackend::BufferUse {
  GfxResource* buffer = nullptr;
  uint64_t hash = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  uint32_t size = 0;
};

struct DeviceBackend::Command {
  enum class Kind : uint8_t { kClear, kDraw, kResolve };
  Kind kind = Kind::kClear;
  std::array<GfxSurface*, kGfxRenderTargetCount> targets{};
  GfxSurface* depth_stencil = nullptr;
  // Recorded while tiling: the screen the tiles make up, which the targets stand for (0 when not tiling).
  uint32_t tiled_width = 0, tiled_height = 0;

  // Clears (and the clears a resolve asks for).
  uint32_t flags = 0;
  std::vector<GfxRect> rects;
  std::array<float, 4> colour{};
  float depth = 0;
  uint32_t stencil = 0;

  // Draws.
  DrawCall call;
  std::vector<uint8_t> user_vertices;
  std::array<uint32_t, kGfxRsCount> states{};
  std::array<TextureUse, kGfxSamplerCount> textures{};
  std::array<std::array<uint32_t, kGfxSsCount>, kGfxSamplerCount> samplers{};
  std::vector<GfxVertexElement> elements;
  std::array<BufferUse, kGfxStreamCount> streams{};
  std::array<uint32_t, kGfxStreamCount> stream_offsets{}, stream_strides{};
  BufferUse indices;
  uint32_t index_format = kGfxFormatIndex16;
  const GfxVertexShader* vertex_shader = nullptr;
  const GfxPixelShader* pixel_shader = nullptr;
  GfxViewport viewport{};
  std::shared_ptr<const GfxShaderConstants> constants;

  // Resolves: `source` is the colour target or depth surface copied.
  GfxSurface* source = nullptr;
  uint32_t source_index = 0;
  GfxRect source_rect{};
  bool whole_source = true;
  TextureUse destination;
  GfxPoint point{};
  uint32_t level = 0;
};

struct DeviceBackend::GlTexture {
  uint32_t name = 0;
  uint32_t width = 0, height = 0, levels = 1, format = 0;
  uint64_t hash = 0;
};

struct DeviceBackend::GlBuffer {
  uint32_t name = 0;
  uint32_t size = 0;
  uint64_t hash = 0;
};

struct DeviceBackend::GlProgram {
  uint32_t name = 0;  // 0: the pair does not link and draws nothing
  std::shared_ptr<const CompiledShader> vertex, pixel;
  int32_t position_transform = -1, alpha_test = -1;
  int32_t blocks[2] = {-1, -1};
};

}  // namespace gfx::gl
