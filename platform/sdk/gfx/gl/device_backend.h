#pragma once
// The drawing back end of a display device. The device hands it every clear, draw and resolve as it records
// them; the back end keeps each with the state in force, a reference on every resource it uses and a copy of
// any texture or buffer whose bytes changed since they were last handed over, so that the game may rewrite
// or release them at once. At present time it replays the frame on its OpenGL context (current only during
// the replay, on the presenting thread), reads the picture back and hands it to quor's window.
//
// Conventions carried over: the frame's rows run top first in every texture and target (clip-space y is
// turned over, so the winding the runtime calls clockwise is GL's counter-clockwise); depth runs 0 to 1;
// with the viewport transform off, positions are screen pixels; the alpha test runs in the pixel shader.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_internal.h"

struct GfxDevice;

namespace gfx::gl {

class GlContext;
struct CompiledShader;

// A picture read back at present: width x height RGBA bytes, top row first.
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
  const uint8_t* user_vertices = nullptr;  // Gfx_DrawVerticesUP's bytes
  uint32_t user_bytes = 0;
  uint32_t user_stride = 0;
};

class DeviceBackend final : private gfx::internal::ResourceWatcher {
 public:
  // Null, with the reason in `why`, when no GL context can be had.
  static std::unique_ptr<DeviceBackend> Create(std::string* why);
  ~DeviceBackend();
  DeviceBackend(const DeviceBackend&) = delete;
  DeviceBackend& operator=(const DeviceBackend&) = delete;

  // The device's lock is held for every call.
  void RecordClear(const GfxDevice& d, uint32_t count, const GfxRect* rects, uint32_t flags,
                   const std::array<float, 4>& colour, float depth, uint32_t stencil);
  void RecordDraw(const GfxDevice& d, const DrawCall& call);
  void RecordResolve(const GfxDevice& d, uint32_t flags, const GfxRect* source, GfxTexture* destination,
                     const GfxPoint* point, uint32_t level, const float* clear_colour, float clear_depth,
                     uint32_t clear_stencil);
  // Replays the frame and reads back `front` (colour target 0 when null); the picture goes to quor's window.
  void Present(const GfxDevice& d, GfxTexture* front);
  const Image& LastImage() const { return image_; }

 private:
  struct Snapshot;
  struct TextureUse;
  struct BufferUse;
  struct Command;
  struct GlTexture;
  struct GlBuffer;
  struct GlProgram;

  DeviceBackend() = default;
  void OnResourceGone(uint64_t serial) override;

  // Recording.
  void Hold(GfxResource* resource);
  void ReleaseHeld();
  // Whether bytes of `hash` are new to GL for the resource; they count as handed over from now.
  bool Changed(const GfxResource& resource, uint64_t hash);
  TextureUse UseTexture(GfxTexture* texture);
  BufferUse UseBuffer(GfxResource* buffer, const std::vector<uint8_t>& bytes);
  void TakeTargets(const GfxDevice& d, Command* c);

  // Replay (context current).
  bool StartGl();
  void DropGone();
  void DropFramebuffersOf(uint64_t serial);
  void Replay(const Command& c);
  void ReplayClear(const Command& c);
  void ReplayDraw(const Command& c);
  void ReplayResolve(const Command& c);
  uint32_t BindTargets(const Command& c, uint32_t* width, uint32_t* height);
  GlTexture* TextureFor(const TextureUse& use);
  // A surface's GL texture, at least `width` x `height` (a surface tiled over a larger screen holds all of
  // it, as the tiles resolved one by one would).
  GlTexture* SurfaceTexture(const GfxSurface* surface, uint32_t width = 0, uint32_t height = 0);
  uint32_t BufferFor(const BufferUse& use, uint32_t target);
  const GlProgram* ProgramFor(const GfxVertexShader* vs, const GfxPixelShader* ps);
  uint32_t ShaderObject(const std::shared_ptr<const CompiledShader>& shader);
  void ApplyStates(const Command& c, bool has_depth);
  bool BindVertices(const Command& c, const GlProgram& program, const std::vector<uint8_t>& user_vertices,
                    uint32_t* user_buffer_base);
  void FillUniforms(const Command& c, const GlProgram& program);
  void BindTextures(const Command& c, const GlProgram& program);
  void ReadBack(const GfxDevice& d, GfxTexture* front);

  std::unique_ptr<GlContext> context_;

  // Recorded since the last present.
  std::vector<Command> commands_;
  std::vector<GfxResource*> held_;
  std::map<uint64_t, uint64_t> handed_hash_;  // by serial: the bytes the replay will have given GL
  std::set<uint64_t> resolved_;               // resolve destinations whose bytes are not hashed yet

  std::mutex gone_mutex_;
  std::vector<uint64_t> gone_;

  // GL objects, by resource serial.
  bool gl_started_ = false;
  std::map<uint64_t, std::unique_ptr<GlTexture>> textures_;
  std::map<uint64_t, std::unique_ptr<GlBuffer>> buffers_;
  std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<GlProgram>> programs_;
  std::map<const CompiledShader*, std::pair<std::shared_ptr<const CompiledShader>, uint32_t>> shaders_;
  std::map<std::array<uint64_t, 5>, std::pair<uint32_t, bool>> framebuffers_;  // and whether it is complete
  std::array<uint64_t, 5> bound_key_{};
  uint32_t bound_framebuffer_ = 0;
  uint32_t vertex_array_ = 0, user_buffer_ = 0, quad_indices_ = 0, uniform_buffers_[2] = {0, 0};
  uint32_t quad_index_count_ = 0;
  uint32_t samplers_[kGfxSamplerCount] = {};
  uint32_t white_texture_ = 0, read_framebuffer_ = 0, copy_framebuffer_ = 0;
  uint32_t null_pixel_shader_ = 0, copy_program_ = 0;
  int32_t copy_offset_uniform_ = -1, copy_depth_uniform_ = -1;

  Image image_;
};

}  // namespace gfx::gl
