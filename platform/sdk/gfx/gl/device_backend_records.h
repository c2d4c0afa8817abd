#pragma once
// What the drawing back end keeps of a recorded frame: each command with the state in force and the shapes
// of the resources it uses, copied when it was recorded, and the bytes of any texture or buffer whose
// version GL was not handed yet. A recorded frame refers to no resource of the game's, so it may be carried
// out later and on another thread (the window's) while the game goes on. Commands compare equal when they
// draw alike: the bytes handed with a version do not take part, the version does.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_internal.h"

// Member by member: the commands hold the runtime's plain records.
bool operator==(const GfxRect& a, const GfxRect& b);
bool operator==(const GfxPoint& a, const GfxPoint& b);
bool operator==(const GfxViewport& a, const GfxViewport& b);
bool operator==(const GfxVertexElement& a, const GfxVertexElement& b);

namespace gfx::gl {

struct CompiledShader;

// A picture read back: width x height RGBA bytes, top row first.
struct Image {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct DrawCall {
  uint32_t primitive = 0;
  uint32_t count = 0;  // vertices, or indices
  uint32_t start = 0;  // first vertex, or first index
  int32_t base_vertex = 0;
  bool indexed = false;
  const uint8_t* user_vertices = nullptr;  // Gfx_DrawVerticesUP's bytes (while recording only)
  uint32_t user_bytes = 0;
  uint32_t user_stride = 0;
  bool operator==(const DrawCall&) const = default;
};

// A surface (render target or depth-stencil) as the replay needs it; serial 0 for none. `samples` a pixel:
// 1, or 2 and 4 for the device's multisample types 1 and 2.
struct SurfaceShape {
  uint64_t serial = 0;
  uint32_t width = 0, height = 0, format = 0;
  uint32_t samples = 1;
  explicit operator bool() const { return serial != 0; }
  bool operator==(const SurfaceShape&) const = default;
};
SurfaceShape ShapeOf(const GfxSurface* surface);

struct TextureShape {
  uint64_t serial = 0;
  uint32_t width = 0, height = 0, levels = 0, format = 0;
  explicit operator bool() const { return serial != 0; }
  bool operator==(const TextureShape&) const = default;
};

// A texture's levels as handed over: each level's layout and its bytes, level 0 first.
struct TextureBytes {
  std::vector<gfx::internal::LevelInfo> levels;
  std::vector<uint8_t> bytes;
};

// A resource as a command uses it: the version it had, and its bytes only when GL was not handed that
// version yet.
struct TextureUse {
  TextureShape texture;
  uint64_t version = 0;
  std::shared_ptr<const TextureBytes> bytes;
  bool operator==(const TextureUse& o) const { return texture == o.texture && version == o.version; }
};

struct BufferUse {
  uint64_t serial = 0;
  uint64_t version = 0;
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  uint32_t size = 0;
  bool operator==(const BufferUse& o) const { return serial == o.serial && version == o.version && size == o.size; }
};

struct ShaderUse {
  uint64_t serial = 0;
  std::string name;
  std::shared_ptr<const CompiledShader> code;
  bool operator==(const ShaderUse& o) const { return serial == o.serial && code == o.code; }
};

// The effect's values in force. They compare by the values the draw's stages read (effects push a new set
// at every pass, holding every value the effect has).
struct ConstantsUse {
  std::shared_ptr<const GfxShaderConstants> values;
  std::array<const CompiledShader*, 2> readers{};  // the vertex and pixel stages, held by the draw
  bool operator==(const ConstantsUse& o) const;
};

struct Command {
  enum class Kind : uint8_t { kClear, kDraw, kResolve };
  Kind kind = Kind::kClear;
  std::array<SurfaceShape, kGfxRenderTargetCount> targets{};
  SurfaceShape depth_stencil;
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
  ShaderUse vertex_shader, pixel_shader;
  GfxViewport viewport{};
  ConstantsUse constants;
  // The planes enabled by states[kGfxRsClipPlaneEnable], in the space of the vertex shader's position; the
  // others are zero, so that planes left set but off do not tell two draws apart.
  std::array<std::array<float, 4>, kGfxClipPlaneCount> clip_planes{};

  // Resolves: `source` is the colour target or depth surface copied into level `level` of `destination`,
  // whose extent `level_width` x `level_height` is (0 when the texture has no such level).
  SurfaceShape source;
  uint32_t source_index = 0;
  GfxRect source_rect{};
  bool whole_source = true;
  TextureShape destination;
  GfxPoint point{};
  uint32_t level = 0;
  uint32_t level_width = 0, level_height = 0;

  bool operator==(const Command&) const = default;
};

// Bytes of one of a draw's indices.
inline uint32_t IndexBytes(const Command& c) { return c.index_format == kGfxFormatIndex32 ? 4 : 2; }

// Drops the bytes a command handed over; what it compares by stays.
void LetBytesGo(Command* c);
// Whether the draw's shaders sample the texture bound to `unit` (textures left bound elsewhere are not read).
bool Samples(const Command& c, uint32_t unit);

// A frame from its first command to its present.
struct RecordedFrame {
  std::vector<Command> commands;
  // The texture presented; none for colour target 0 (`target`) as the present found it.
  TextureUse front;
  SurfaceShape target;
  GfxGammaRamp gamma{};
  // Resources gone while the frame was recorded: what GL holds for them goes once the frame is carried out.
  std::vector<uint64_t> gone;
};

// Whether a frame carried out twice in a row leaves in GL what carrying it out once does: it reads nothing
// it writes itself (a target it draws onto, a texture it resolves into) unless it wrote all of it first in
// the frame (a whole clear, a resolve of a whole level). A frame that blends onto last frame's picture, or
// samples what it resolves into later, depends on the frame before.
bool RepeatsAlike(const std::vector<Command>& commands);

// What the replays of a device's frames did (on whichever thread carries them out): frames drawn, frames
// that were the same as the one before and left GL as it was, draws put back from a picture's start kept
// from the frame before, draws that only copied texels and were carried out as blits, and textures and
// buffers uploaded.
struct ReplayCounts {
  std::atomic<uint64_t> frames_drawn{0}, frames_repeated{0}, draws_kept{0}, copies_blitted{0}, textures{0}, buffers{0};
};

}  // namespace gfx::gl
