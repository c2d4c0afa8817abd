#pragma once
// Carries recorded frames out on the GL context current on the calling thread, keeping what it made in GL
// for the resources (by serial) from frame to frame: a texture or buffer is uploaded only when a frame hands
// over a version GL does not hold; a frame the same as the one before is not drawn again when drawing it
// twice leaves what drawing it once does (RepeatsAlike); and a picture that starts as the last one started
// (a clear, then a backdrop of unchanged draws) starts from a copy kept of it; a draw that only copies
// texels, texel for pixel, is carried out as a framebuffer blit. All its calls are made with its
// context current; the picture of the last frame can be read back or drawn into a framebuffer.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gl/copy_draw.h"
#include "platform/sdk/gfx/gl/device_backend_records.h"

namespace gfx::gl {

class FrameReplayer {
 public:
  explicit FrameReplayer(std::shared_ptr<ReplayCounts> counts);
  // Makes no GL call: what it made goes with its context, or by Release before.
  ~FrameReplayer();
  FrameReplayer(const FrameReplayer&) = delete;
  FrameReplayer& operator=(const FrameReplayer&) = delete;

  void Replay(RecordedFrame frame);
  // The last frame's picture read back into `into` (its bytes reused), through that frame's gamma ramp;
  // empty before the first frame.
  void ReadPicture(Image* into);
  // Draws the last frame's picture into GL framebuffer `framebuffer` (0 the default one) of `width` x
  // `height` pixels, fitted with its shape kept and centred, through its gamma ramp, opaque, and the rest of
  // the framebuffer black. False, with nothing drawn, before the first frame.
  bool ShowPicture(uint32_t framebuffer, int width, int height);
  // Deletes every GL object it made, for a context that lives on.
  void Release();

 private:
  struct GlTexture {
    uint32_t name = 0;
    uint32_t width = 0, height = 0, levels = 1, format = 0;
    uint64_t version = 0;  // of the bytes GL holds; 0 for what a resolve wrote
    // A multisampled surface is drawn into this renderbuffer of its size; the texture holds what was
    // resolved out of it.
    uint32_t renderbuffer = 0;
  };
  struct GlBuffer {
    uint32_t name = 0;
    uint32_t size = 0;
    uint64_t version = 0;
  };
  struct GlProgram {
    uint32_t name = 0;  // 0: the pair does not link and draws nothing
    std::shared_ptr<const CompiledShader> vertex, pixel;
    int32_t position_transform = -1, alpha_test = -1, clip_planes = -1;
    int32_t blocks[2] = {-1, -1};
    std::array<std::array<float, 4>, kGfxClipPlaneCount> planes_given{};  // the clip planes uniform holds
  };
  // What the last frame shows: a GL texture of that size, and the ramp it is seen through.
  struct Picture {
    uint32_t texture = 0, width = 0, height = 0;
    GfxGammaRamp gamma{};
  };
  // Where a draw's vertices of one stream come from.
  struct StreamSource {
    uint32_t buffer = 0;
    uint64_t offset = 0;
    uint32_t stride = 0;
  };
  using StreamSources = std::array<StreamSource, kGfxStreamCount>;

  void Start();
  // Storage of `levels` levels for a texture of the runtime's `format`.
  static void MakeStorage(uint32_t name, uint32_t width, uint32_t height, uint32_t levels, uint32_t format);
  // Whether `frame` is the last one again, and drawing it again would change nothing.
  bool Repeats(const RecordedFrame& frame) const;
  // How many commands from `at` on start a picture as the same commands started one in `before`: a whole
  // clear of colour target 0, then draws that only paint over that target from what they were handed; 0
  // when none starts there.
  static size_t CommonStart(const std::vector<Command>& commands, size_t at, const std::vector<Command>& before);
  // Carries out the `count` commands from `at` that start a picture: from the copy kept when it holds them,
  // else drawn and kept.
  void ReplayStart(const std::vector<Command>& commands, size_t at, size_t count);
  void CopyTexture(uint32_t from, uint32_t to, uint32_t width, uint32_t height);
  void Blit(uint32_t from, uint32_t to, const BlitRects& rects);
  // A draw that only copies texels, carried out as a blit when its triangles land texel for pixel; false
  // when it is to be drawn.
  bool ReplayAsBlit(const Command& c);
  // The blit a copy's triangles make, from its vertex stage run through GL's transform feedback.
  std::optional<BlitRects> CopyRegionOf(const Command& c, const TexelCopy& copy, uint32_t width, uint32_t height);
  // The draw's vertex stage alone, handing on the clip-space position and the copy's coordinate.
  const GlProgram* CaptureProgramFor(const ShaderUse& vs, const std::string& coordinate);
  // A resolve of a whole colour surface into a texture of its very shape that clears the surface after:
  // the two trade their GL storage instead of copying; false when the resolve is to copy.
  bool ResolveBySwap(const Command& c);
  void Drop(uint64_t serial);
  void DropFramebuffersOf(uint64_t serial);
  void Replay(const Command& c);
  // Gives GL the bytes the command hands over.
  void HandOver(const Command& c);
  // Clears of whole surfaces wait until something uses the surface: a clear nothing looks at before the
  // next one (the depth of a frame whose draws test none, the colour a resolve clears for the next frame to
  // clear again) costs nothing.
  void ReplayClear(const Command& c);
  void ClearNow(const Command& c);
  // Carries out the clears waiting on the surface.
  void Settle(uint64_t serial);
  // The colour clear waiting on the surface will not be seen: all of it is written over.
  void ForgetColourClear(uint64_t serial);
  bool StencilClearable(const Command& c) const;
  void NoteStencilClear(const Command& c);
  void ReplayDraw(const Command& c);
  void ReplayResolve(const Command& c);
  uint32_t BindTargets(const Command& c, uint32_t* width, uint32_t* height);
  GlTexture* TextureFor(const TextureUse& use);
  // A surface's GL texture, at least `width` x `height` (a surface tiled over a larger screen holds all of
  // it, as the tiles resolved one by one would).
  GlTexture* SurfaceTexture(const SurfaceShape& surface, uint32_t width = 0, uint32_t height = 0);
  // The samples of a multisampled surface's rectangle resolved into its texture, at the same place.
  void ResolveSamples(const GlTexture& surface, bool depth, const GfxRect& r);
  uint32_t BufferFor(const BufferUse& use, uint32_t target);
  // The program of the two stages; without the alpha test's discard unless `alpha_test`.
  GlProgram* ProgramFor(const ShaderUse& vs, const ShaderUse& ps, bool alpha_test);
  uint32_t ShaderObject(const std::shared_ptr<const CompiledShader>& shader, bool alpha_test = true);
  // The linked program's uniform block of `stage` (0 vertex, 1 pixel) bound to that stage's buffer, and its
  // samplers to their device units.
  void BindStageInputs(GlProgram* program, int stage, const CompiledShader& code);
  void ApplyStates(const Command& c, bool has_depth);
  // The device's enabled planes clip the draw; a shader that writes clip distances of its own is not clipped.
  void ApplyClipPlanes(const Command& c, GlProgram* program);
  void SetClipDistances(uint32_t mask);
  // The state of a pass of the back end's own.
  void PlainPass();
  // Where the draw's vertices come from (`sources`, by stream), and the first vertex and the count to draw.
  void SourcesFor(const Command& c, StreamSources* sources, uint32_t* first, uint32_t* count);
  void BindVertices(const Command& c, const GlProgram& program, const StreamSources& sources);
  // `bytes` in the scratch buffer, for this draw only.
  void Scratch(const std::vector<uint8_t>& bytes);
  // A rectangle list read from the draw's buffers (through its indices when it has them), each three
  // corners given their fourth, in the scratch buffer: the triangles' vertex count, with `sources` pointing
  // at them; 0 when there is nothing to draw.
  uint32_t ExpandBufferRectangles(const Command& c, StreamSources* sources);
  // `bytes` bytes of what GL holds of buffer `serial`, from `offset` on, as far as it holds them.
  std::vector<uint8_t> ReadBuffer(uint64_t serial, uint64_t offset, uint64_t bytes);
  void FillUniforms(const Command& c, const GlProgram& program);
  void BindTextures(const Command& c, const GlProgram& program);
  void KeepPicture(const RecordedFrame& frame);
  // Leaves the context as a window's other drawing expects it.
  void Tidy();

  std::shared_ptr<ReplayCounts> counts_;
  bool started_ = false;
  std::map<uint64_t, std::unique_ptr<GlTexture>> textures_;
  std::map<uint64_t, std::unique_ptr<GlBuffer>> buffers_;
  // By vertex and pixel shader, and whether the alpha test is in.
  std::map<std::tuple<uint64_t, uint64_t, bool>, std::unique_ptr<GlProgram>> programs_;
  std::map<std::pair<const CompiledShader*, bool>, std::pair<std::shared_ptr<const CompiledShader>, uint32_t>> shaders_;
  std::map<std::array<uint64_t, 5>, std::pair<uint32_t, bool>> framebuffers_;  // and whether it is complete
  // By depth-stencil surface: the one value its stencil holds all over since a clear set it, or
  // kStencilInUse once a draw used it (or clears left more than one value); none while it was never set.
  static constexpr int kStencilInUse = -1;
  std::map<uint64_t, int> stencil_;
  // By surface: the clear waiting on it (as a command on that surface alone).
  std::map<uint64_t, Command> pending_;
  std::array<uint64_t, 5> bound_key_{};
  uint32_t bound_framebuffer_ = 0;
  uint32_t vertex_array_ = 0, user_buffer_ = 0, quad_indices_ = 0, uniform_buffers_[2] = {0, 0};
  uint32_t quad_index_count_ = 0;
  uint32_t clip_distances_ = 0;  // enabled in GL
  int32_t max_samples_ = 1;
  bool samples_said_ = false;
  uint32_t samplers_[kGfxSamplerCount] = {};
  uint32_t white_texture_ = 0, read_framebuffer_ = 0, copy_framebuffer_ = 0;
  uint32_t null_pixel_shader_ = 0, copy_program_ = 0;
  int32_t copy_offset_uniform_ = -1, copy_depth_uniform_ = -1;
  // Showing the picture: its program, sampler and the gamma ramp as a 256 x 1 texture.
  uint32_t show_program_ = 0, show_sampler_ = 0, ramp_texture_ = 0;
  int32_t show_ramp_uniform_ = -1;
  GfxGammaRamp ramp_given_{};
  bool ramp_made_ = false;

  Picture picture_;
  // The last frame drawn (without the bytes it handed over), and whether it repeats alike.
  std::unique_ptr<RecordedFrame> last_;
  bool last_alike_ = false;
  // A picture's start kept: its commands, its target and the GL copy of the target after them.
  struct KeptStart {
    std::vector<Command> commands;
    SurfaceShape target;
    uint32_t texture = 0, width = 0, height = 0;
  };
  KeptStart kept_;
  // Copies found among the last draws (the draw without its bytes and versions, and the unit and blit when
  // it copies), and the programs and buffer that find where their vertices land.
  struct CopyFound {
    Command draw;
    std::optional<std::pair<uint32_t, BlitRects>> blit;
  };
  std::vector<CopyFound> copies_;
  std::map<std::pair<uint64_t, std::string>, std::unique_ptr<GlProgram>> capture_programs_;
  uint32_t capture_buffer_ = 0, capture_query_ = 0;
};

}  // namespace gfx::gl
