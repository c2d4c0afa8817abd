#pragma once
// Test and viewer access to the graphics runtime: the per-frame log of clears, draws, resolves and presents,
// the ownership errors a device has seen, and the device's private state.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gfx.h"

namespace gfx::control {

enum class EventKind { kClear, kDraw, kResolve, kBeginTiling, kEndTiling, kPresent };

// Pointers identify the objects bound at the time; they are not held and may be stale later.
struct DrawRecord {
  uint32_t primitive = 0;
  uint32_t vertex_count = 0;     // vertices, or indices for an indexed draw
  uint32_t primitive_count = 0;
  uint32_t start = 0;            // first vertex, or first index
  int32_t base_vertex = 0;
  bool indexed = false;
  bool user_vertices = false;    // Gfx_DrawVerticesUP: `vertices` holds the copied bytes
  uint32_t stride = 0;
  std::vector<uint8_t> vertices;
  std::array<uint32_t, kGfxRsCount> render_states{};
  std::array<uint32_t, kGfxUnmappedRenderStates> unmapped_states{};
  std::array<GfxTexture*, kGfxSamplerCount> textures{};
  std::array<std::array<uint32_t, kGfxSsCount>, kGfxSamplerCount> sampler_states{};
  uint32_t fetch_dirty = 0;      // fetch constants changed since the previous draw
  GfxVertexDeclaration* declaration = nullptr;
  GfxVertexBuffer* stream0 = nullptr;
  GfxIndexBuffer* indices = nullptr;
  GfxVertexShader* vertex_shader = nullptr;
  GfxPixelShader* pixel_shader = nullptr;
  std::array<GfxSurface*, kGfxRenderTargetCount> render_targets{};
  GfxSurface* depth_stencil = nullptr;
  GfxViewport viewport{};
  bool tiling = false;
  std::shared_ptr<const GfxShaderConstants> constants;  // as last pushed by an effect
};

struct ClearRecord {
  uint32_t flags = 0;
  uint32_t rect_count = 0;
  std::array<float, 4> colour{};  // red, green, blue, alpha
  uint32_t argb = 0;
  float depth = 0;
  uint32_t stencil = 0;
};

struct ResolveRecord {
  uint32_t flags = 0;
  bool whole_surface = true;
  GfxRect source{};
  GfxSurface* source_surface = nullptr;
  GfxTexture* destination = nullptr;
  std::array<float, 4> clear_colour{};
  float clear_depth = 0;
  uint32_t clear_stencil = 0;
  uint32_t tile_count = 0;  // Gfx_BeginTiling
};

struct PresentRecord {
  GfxTexture* front_buffer = nullptr;
  uint32_t flags = 0;
  bool flushed = false;  // Gfx_FlushBeforeSwap was called this frame
};

struct Event {
  explicit Event(EventKind k) : kind(k) {}
  EventKind kind;
  uint32_t thread = 0;
  ClearRecord clear;
  DrawRecord draw;
  ResolveRecord resolve;
  PresentRecord present;
};

// The events since the last present.
std::vector<Event> CurrentFrame(GfxDevice* device);
// The draws among the current frame's events from event `from` on.
std::vector<DrawRecord> CurrentFrameDraws(GfxDevice* device, size_t from = 0);
// Frames ended by a present, oldest first; the last kKeptFrames are kept.
inline constexpr size_t kKeptFrames = 4;
std::vector<std::vector<Event>> CompletedFrames(GfxDevice* device);
uint64_t FramesPresented(GfxDevice* device);
// Presents of every display device of the process so far (Gfx_Swap calls that presented).
uint64_t PresentsInProcess();

// Calls the device refused or that came from the wrong thread.
struct DeviceError {
  std::string call;
  std::string what;
  uint32_t thread = 0;
  uint32_t owner = 0;
};
std::vector<DeviceError> Errors(GfxDevice* device);
void ClearErrors(GfxDevice* device);

uint32_t DeviceType(GfxDevice* device);
uint32_t DeviceReferences(GfxDevice* device);
GfxPresentParameters Parameters(GfxDevice* device);
GfxRingBufferParameters RingBuffer(GfxDevice* device);
GfxGammaRamp GammaRamp(GfxDevice* device);
uint32_t GammaUpdates(GfxDevice* device);
GfxCommandBuffer* RecordingBuffer(GfxDevice* device);

// Objects alive now, over all devices.
int LiveDevices();
int LiveResources();

// Whether the device draws (drawing was on when it was made, and a GL context could be had).
bool Draws(GfxDevice* device);
// The picture the device's last present showed: width x height RGBA bytes, top row first, read back when
// asked for; empty before the first present, or unless the device draws every frame
// (gfx::output::Mode::kEveryFrame).
struct PresentedImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
PresentedImage LastPresentedImage(GfxDevice* device);
// What the device's drawing did so far: frames drawn on OpenGL, frames that were the same as the one before
// and were not drawn again (the picture stays), draws not drawn again because the picture started as the
// last one did (put back from a copy), draws that only copied texels, texel for pixel, and were carried out
// as framebuffer blits, and what was handed to OpenGL: texture uploads (a texture's levels count once) and
// buffer uploads; a draw's own vertices (Gfx_DrawVerticesUP) are not counted.
struct ReplayWork {
  uint64_t frames_drawn = 0, frames_repeated = 0, draws_kept = 0, copies_blitted = 0, texture_uploads = 0,
           buffer_uploads = 0;
};
ReplayWork Replayed(GfxDevice* device);

// The next Gfx_CreateDevice / Gfx_GetAdapterDeviceCaps fails with kGfxFail.
void FailNextCreateDevice();
void FailNextCaps();
// The nth Gfx_CreateVertexDeclaration from now (1 the next) returns null; 0 cancels.
void FailVertexDeclaration(int nth);

}  // namespace gfx::control
