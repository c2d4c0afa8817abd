// Recorded frames carried out on the current GL context: clears, draws and resolves, and what GL keeps for
// the resources between frames.

#include <epoxy/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_program.h"
#include "platform/sdk/gfx/gl/gl_states.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

namespace gfx::gl {
namespace {

// Resolves: copies texels of the source from `offset` on; a depth source gives its depth in every channel.
constexpr const char* kCopyPixelShader = R"(#version 330 core
uniform sampler2D source;
uniform ivec2 offset;
uniform int depth;
layout(location = 0) out vec4 colour;
void main() {
  vec4 v = texelFetch(source, ivec2(gl_FragCoord.xy) + offset, 0);
  colour = depth != 0 ? vec4(v.r) : v;
}
)";

// Passes without a pixel shader still write depth; their colour writes are the game's to mask.
constexpr const char* kNullPixelShader = R"(#version 330 core
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); }
)";

// The internal format says how GL stores texels, while format and type describe the client bytes.
// MakeStorage and TextureFor must take all three from the same entry.
struct GlFormat {
  GLenum internal, format, type;
};

// Block-compressed kinds map to plain RGBA8 because TextureFor decodes their blocks on the CPU and
// uploads the result.
GlFormat FormatOf(TexelKind kind) {
  switch (kind) {
    case TexelKind::kLuminance8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
    case TexelKind::kHalf4: return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TexelKind::kFloat4: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case TexelKind::kDepthStencil: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case TexelKind::kBlock1:
    case TexelKind::kBlock3:
    case TexelKind::kBlock5: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TexelKind::kBgra8: break;
  }
  // Bytes in blue, green, red, alpha order are put in place by GL on upload; the storage itself is
  // ordinary RGBA8.
  return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
}

}  // namespace

// Specifies every level without texels, so the contents are undefined until something is uploaded
// or drawn. `levels` must be at least 1, or `levels - 1` wraps: TextureFor refuses 0 and
// SurfaceTexture passes 1. The texture stays bound on the active unit.
void FrameReplayer::MakeStorage(uint32_t name, uint32_t width, uint32_t height, uint32_t levels, uint32_t format) {
  const TexelKind kind = KindOf(format);
  const GlFormat f = FormatOf(kind);
  glBindTexture(GL_TEXTURE_2D, name);
  // Each side halves on its own and stops at 1: level 7 of a 256x64 texture is 2x1, since 64 >> 7
  // is 0.
  for (uint32_t l = 0; l < levels; ++l)
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(l), static_cast<GLint>(f.internal),
                 static_cast<GLsizei>(std::max(1u, width >> l)), static_cast<GLsizei>(std::max(1u, height >> l)), 0,
                 f.format, f.type, nullptr);
  // GL expects a chain down to 1x1 unless told where it ends; a shorter chain would be incomplete
  // under a mipmap filter.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
  if (kind == TexelKind::kLuminance8) {
    // A one-channel texture would read as (r, 0, 0, 1); the swizzle repeats red, so shaders see an
    // opaque grey.
    const GLint grey[4] = {GL_RED, GL_RED, GL_RED, GL_ONE};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, grey);
  }
}

FrameReplayer::FrameReplayer(std::shared_ptr<ReplayCounts> counts) : counts_(std::move(counts)) {}

FrameReplayer::~FrameReplayer() = default;

// Makes the objects all frames share. It runs from Replay, not from the constructor, because it
// needs the GL context to be current; `started_` turns later calls into no-ops.
void FrameReplayer::Start() {
  if (started_) return;
  started_ = true;
  glGenVertexArrays(1, &vertex_array_);
  glGenBuffers(1, &user_buffer_);
  glGenBuffers(1, &quad_indices_);
  // One buffer for each stage: 0 for vertex, 1 for pixel, the same numbers BindStageInputs uses as
  // binding points.
  glGenBuffers(2, uniform_buffers_);
  // Sampler objects, one for each unit, keep filtering and wrapping apart from the textures, so
  // one texture can be read in two ways within a draw.
  glGenSamplers(kGfxSamplerCount, samplers_);
  glGenFramebuffers(1, &read_framebuffer_);
  glGenFramebuffers(1, &copy_framebuffer_);
  glGetIntegerv(GL_MAX_SAMPLES, &max_samples_);
  // BindTextures puts this single white texel where a command has no usable texture; it reads as 1
  // in every channel.
  glGenTextures(1, &white_texture_);
  glBindTexture(GL_TEXTURE_2D, white_texture_);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  std::string log;
  null_pixel_shader_ = CompileStage(GL_FRAGMENT_SHADER, kNullPixelShader, &log);
  copy_program_ = BuildProgram(kFullScreenVertexShader, kCopyPixelShader, &log);
  if (copy_program_) {
    copy_offset_uniform_ = glGetUniformLocation(copy_program_, "offset");
    copy_depth_uniform_ = glGetUniformLocation(copy_program_, "depth");
    glUseProgram(copy_program_);
    // glUniform1i writes to the program in use, hence the glUseProgram before it. Unit 0 is where
    // ReplayResolve binds the source.
    glUniform1i(glGetUniformLocation(copy_program_, "source"), 0);
  }
  // Replay goes on after a failure. Without the null pixel shader ProgramFor refuses passes that
  // have no pixel shader, and without the copy program ReplayResolve leaves out copies of depth
  // into colour.
  if (!copy_program_ || !null_pixel_shader_)
    quor::log::Write("gfx", quor::log::kError, "drawing: the back end's own shaders do not build: {}", log);
}

// Lets go of all that GL holds for one resource. The serial does not say what kind of resource it
// names, so each table is searched, and a table without it is left as it was.
void FrameReplayer::Drop(uint64_t serial) {
  if (auto t = textures_.find(serial); t != textures_.end()) {
    glDeleteTextures(1, &t->second->name);
    // Multisampled surfaces own a renderbuffer beside their texture; the others have 0 here.
    if (t->second->renderbuffer) glDeleteRenderbuffers(1, &t->second->renderbuffer);
    textures_.erase(t);
  }
  if (auto b = buffers_.find(serial); b != buffers_.end()) {
    glDeleteBuffers(1, &b->second->name);
    buffers_.erase(b);
  }
  // Programs made with the shader go with it.
  auto let_go = [](const std::unique_ptr<GlProgram>& p) {
    // A name of 0 marks a program that did not link. The lambda returns true so that it can follow
    // the key test in `&&`: a program is deleted only when its entry is erased.
    if (p->name) glDeleteProgram(p->name);
    return true;
  };
  // The key is vertex serial, pixel serial and alpha test, so the shader may match in either of
  // the first two places.
  std::erase_if(programs_, [&](const auto& p) {
    return (std::get<0>(p.first) == serial || std::get<1>(p.first) == serial) && let_go(p.second);
  });
  std::erase_if(capture_programs_, [&](const auto& p) { return p.first.first == serial && let_go(p.second); });
  // Framebuffers are found by the serials of their surfaces, so those made with this one would
  // otherwise be used again without its storage.
  DropFramebuffersOf(serial);
  stencil_.erase(serial);
  pending_.erase(serial);
  // The kept texture is a GL object of its own, apart from the target's, so it is deleted here as
  // well when its target goes.
  if (kept_.target.serial == serial) {
    glDeleteTextures(1, &kept_.texture);
    kept_ = KeptStart{};
  }
}

// A key holds four colour serials and a depth serial, and a match in any place drops the
// framebuffer. `bound_framebuffer_` is not touched here: SurfaceTexture clears it itself, and
// Replay clears it before it carries out commands.
void FrameReplayer::DropFramebuffersOf(uint64_t serial) {
  for (auto f = framebuffers_.begin(); f != framebuffers_.end();) {
    if (std::find(f->first.begin(), f->first.end(), serial) != f->first.end()) {
      glDeleteFramebuffers(1, &f->second.first);
      f = framebuffers_.erase(f);
    } else {
      ++f;
    }
  }
}

// Carries out one frame, or leaves the last picture standing when the frame repeats it. The frame
// is taken by value because it becomes `last_`, against which the next one is compared.
void FrameReplayer::Replay(RecordedFrame frame) {
  Start();
  // Taken out first, since the frame itself is moved into `last_` further down. The drops wait
  // until the end because the commands may still use these resources.
  const std::vector<uint64_t> gone = std::move(frame.gone);
  if (Repeats(frame)) {
    counts_->frames_repeated.fetch_add(1, std::memory_order_relaxed);
    // Repeats does not compare gamma, so a repeated frame may bring a new one; it is taken over
    // without drawing anything.
    picture_.gamma = frame.gamma;
  } else {
    // The state the commands take as given; another user of the context may have left it otherwise.
    bound_framebuffer_ = 0;
    // Without this, GL ignores the point size a vertex shader writes and uses a fixed one.
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDisable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < kGfxClipPlaneCount; ++i) glDisable(GL_CLIP_DISTANCE0 + i);
    // Set together with the loop above, so that the record and GL's switches agree.
    clip_distances_ = 0;
    // GL's default alignment of 4 would expect padding after rows whose length is not a multiple
    // of 4, such as a one-byte format 5 texels wide, and would skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (size_t i = 0; i < frame.commands.size();) {
      // A `start` of 0 or 1 replays a single command. A longer one, say 40, goes to ReplayStart as
      // a block and `i` moves on by 40. Without a last frame it stays 0.
      const size_t start = last_ ? CommonStart(frame.commands, i, last_->commands) : 0;
      if (start > 1) {
        ReplayStart(frame.commands, i, start);
        i += start;
      } else {
        Replay(frame.commands[i++]);
      }
    }
    // Called while the frame is still complete; below it loses its bytes and is moved away.
    KeepPicture(frame);
    counts_->frames_drawn.fetch_add(1, std::memory_order_relaxed);
    // Kept to compare the next frame with; the bytes it handed over are GL's now.
    for (Command& c : frame.commands) LetBytesGo(&c);
    frame.front.bytes.reset();
    // Worked out before the move on the next line, which empties `frame.commands`.
    last_alike_ = RepeatsAlike(frame.commands);
    last_ = std::make_unique<RecordedFrame>(std::move(frame));
  }
  // Resources gone while the frame was recorded were last used in it.
  for (uint64_t serial : gone) Drop(serial);
  Tidy();
}

// The tests stop at the first that fails, so the full command lists are compared last, and only
// when the front and the target already match.
bool FrameReplayer::Repeats(const RecordedFrame& frame) const {
  return last_ && last_alike_ && frame.front == last_->front && frame.target == last_->target &&
         frame.commands == last_->commands;
}

// Calls TextureFor and BufferFor for their uploads alone and ignores what they return. Uses
// without bytes are passed over, since there is nothing to give to GL.
void FrameReplayer::HandOver(const Command& c) {
  for (const TextureUse& t : c.textures)
    if (t.bytes) TextureFor(t);
  for (const BufferUse& b : c.streams)
    if (b.bytes) BufferFor(b, GL_ARRAY_BUFFER);
  if (c.indices.bytes) BufferFor(c.indices, GL_ELEMENT_ARRAY_BUFFER);
}

void FrameReplayer::Replay(const Command& c) {
  switch (c.kind) {
    case Command::Kind::kClear: return ReplayClear(c);
    case Command::Kind::kDraw: return ReplayDraw(c);
    case Command::Kind::kResolve: return ReplayResolve(c);
  }
}

// Finds or makes the GL texture of a use and uploads its bytes when their version is new: with
// version 3 held, a use of version 4 with bytes uploads and leaves 4, and a second use of version
// 4 uploads nothing. An empty shape or one without levels gives null, which BindTextures turns
// into white.
FrameReplayer::GlTexture* FrameReplayer::TextureFor(const TextureUse& use) {
  const TextureShape& t = use.texture;
  if (!t || t.levels == 0) return nullptr;
  std::unique_ptr<GlTexture>& slot = textures_[t.serial];
  // A changed size, level count or format means new storage under a new GL name; the old texels
  // are not carried over.
  if (!slot || slot->width != t.width || slot->height != t.height || slot->levels != t.levels ||
      slot->format != t.format) {
    if (slot) glDeleteTextures(1, &slot->name);
    slot = std::make_unique<GlTexture>();
    glGenTextures(1, &slot->name);
    slot->width = t.width;
    slot->height = t.height;
    slot->levels = t.levels;
    slot->format = t.format;
    MakeStorage(slot->name, t.width, t.height, t.levels, t.format);
  }
  if (use.bytes && slot->version != use.version) {
    const TexelKind kind = KindOf(t.format);
    const GlFormat f = FormatOf(kind);
    const GfxFormatInfo info = Gfx_GetFormatInfo(t.format);
    glBindTexture(GL_TEXTURE_2D, slot->name);
    uint64_t at = 0;
    std::vector<uint8_t> rgba;
    // Levels lie one after another in the bytes and `at` is the running offset: after a level of
    // 16384 bytes the next is read from 16384. The loop ends at the shorter of the two level
    // counts.
    for (uint32_t level = 0; level < use.bytes->levels.size() && level < t.levels; ++level) {
      const gfx::internal::LevelInfo& li = use.bytes->levels[level];
      // A level that would run past the bytes ends the upload; the levels before it stay uploaded.
      if (at + li.size > use.bytes->bytes.size()) break;
      const uint8_t* data = use.bytes->bytes.data() + at;
      at += li.size;
      if (IsBlockCompressed(kind)) {
        DecodeBlocks(kind, data, li.size, li.pitch, li.width, li.height, &rgba);
        data = rgba.data();
        // Row length 0 makes GL take rows as long as the level is wide, as the decoded texels have
        // no padding.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      } else {
        // GL counts the row length in texels, not bytes: a pitch of 1024 with `block_bytes` of 4
        // gives 256. The lower bound of 1 keeps a format without a block size from dividing by
        // zero.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(li.pitch / std::max(1u, info.block_bytes)));
      }
      glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(li.width),
                      static_cast<GLsizei>(li.height), f.format, f.type, data);
    }
    // Back to the value Replay sets, so that the next upload is not read with this texture's
    // pitch.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    counts_->textures.fetch_add(1, std::memory_order_relaxed);
  }
  // Without bytes, GL holds that version already: the recording took it as handed over.
  slot->version = use.version;
  return slot.get();
}

// Gives the storage a surface is drawn into, at least as large as asked and never made smaller. A
// 1280x256 surface asked for at 1280x720 gets 1280x720, and a later request for 1280x256 finds
// that large enough. Null for an empty surface.
FrameReplayer::GlTexture* FrameReplayer::SurfaceTexture(const SurfaceShape& surface, uint32_t width, uint32_t height) {
  if (!surface || surface.width == 0 || surface.height == 0) return nullptr;
  width = std::max(width, surface.width);
  height = std::max(height, surface.height);
  // Surfaces and sampled textures share this table, so Drop finds both by serial.
  std::unique_ptr<GlTexture>& slot = textures_[surface.serial];
  if (!slot) {
    slot = std::make_unique<GlTexture>();
    glGenTextures(1, &slot->name);
  } else if (slot->width >= width && slot->height >= height) {
    return slot.get();
  } else {
    // Grown: the framebuffers made with it are made again, so their completeness is checked anew.
    DropFramebuffersOf(surface.serial);
    bound_framebuffer_ = 0;
  }
  // Each side grows by itself: 640x720 asked for at 1280x256 becomes 1280x720, so no earlier
  // request stops fitting.
  slot->width = std::max(slot->width, width);
  slot->height = std::max(slot->height, height);
  slot->format = surface.format;
  MakeStorage(slot->name, slot->width, slot->height, 1, surface.format);
  // Draws go to the multisampled renderbuffer while the texture holds the resolved texels;
  // ResolveSamples carries them from one to the other.
  if (surface.samples > 1) {
    int32_t samples = static_cast<int32_t>(surface.samples);
    // Asked for 8 samples where GL gives 4, the surface gets 4. The warning is written once for
    // the replayer, not for each surface.
    if (samples > max_samples_) {
      if (!samples_said_)
        quor::log::Write("gfx", quor::log::kWarning,
                         "drawing: surfaces of {} samples a pixel draw with {}: the most GL gives", samples,
                         max_samples_);
      samples_said_ = true;
      samples = max_samples_;
    }
    if (!slot->renderbuffer) glGenRenderbuffers(1, &slot->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, slot->renderbuffer);
    // As large as the texture, because ResolveSamples blits with the same rectangle on both sides.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, FormatOf(KindOf(surface.format)).internal,
                                     static_cast<GLsizei>(slot->width), static_cast<GLsizei>(slot->height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  return slot.get();
}

// Brings the texture of a multisampled surface up to date within `r`, so that it can be read like
// any other. Surfaces without a renderbuffer were drawn straight into their texture and need
// nothing.
void FrameReplayer::ResolveSamples(const GlTexture& surface, bool depth, const GfxRect& r) {
  if (!surface.renderbuffer) return;
  const GLenum attachment = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
  // The same two framebuffers serve colour and depth in turn, so the attachment not used this time
  // is taken off; a leftover could make them incomplete.
  const GLenum other = depth ? GL_COLOR_ATTACHMENT0 : GL_DEPTH_STENCIL_ATTACHMENT;
  bound_framebuffer_ = 0;  // the copy binds framebuffers of its own
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, other, GL_TEXTURE_2D, 0, 0);
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER, surface.renderbuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_framebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, other, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, surface.name, 0);
  // Colour blits go through the selected read and draw buffers; depth and stencil blits do not
  // consult them.
  if (!depth) {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
  }
  // The scissor also clips blits, so one left on by a draw would cut the copy short.
  glDisable(GL_SCISSOR_TEST);
  // Source and destination rectangles are equal because GL does not scale while it resolves
  // samples, and depth and stencil may only be blitted with GL_NEAREST.
  glBlitFramebuffer(r.left, r.top, r.right, r.bottom, r.left, r.top, r.right, r.bottom,
                    depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // Detached again, since an attachment would keep the storage alive after its name is deleted.
  glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
}

// Finds or makes the GL buffer, leaves it bound to `target` and returns its name, or 0 for a use
// without a serial. Callers rely on the binding as well as on the name.
uint32_t FrameReplayer::BufferFor(const BufferUse& use, uint32_t target) {
  if (!use.serial) return 0;
  std::unique_ptr<GlBuffer>& slot = buffers_[use.serial];
  if (!slot) {
    slot = std::make_unique<GlBuffer>();
    glGenBuffers(1, &slot->name);
  }
  glBindBuffer(target, slot->name);
  if (use.bytes && slot->version != use.version) {
    // Replaces the whole store, so a buffer may change size between versions. ReplayDraw checks
    // index ranges against the size noted below.
    glBufferData(target, static_cast<GLsizeiptr>(use.bytes->size()), use.bytes->data(), GL_STATIC_DRAW);
    slot->size = static_cast<uint32_t>(use.bytes->size());
    counts_->buffers.fetch_add(1, std::memory_order_relaxed);
  }
  slot->version = use.version;
  return slot->name;
}

// Binds the framebuffer of the command's targets; 0 when it has none to draw into.
uint32_t FrameReplayer::BindTargets(const Command& c, uint32_t* width, uint32_t* height) {
  // Four colour serials, then depth, with 0 for an empty place: colour 12 in slot 0 with depth 15
  // gives {12, 0, 0, 0, 15}.
  std::array<uint64_t, 5> key{};
  // The first colour target present, or else the depth surface, gives the size handed back to the
  // caller.
  const SurfaceShape* first = nullptr;
  for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i)
    if (c.targets[i]) {
      key[i] = c.targets[i].serial;
      if (!first) first = &c.targets[i];
    }
  if (c.depth_stencil) key[4] = c.depth_stencil.serial;
  if (!first && !c.depth_stencil) return 0;
  if (!first) first = &c.depth_stencil;
  *width = std::max(first->width, c.tiled_width);
  *height = std::max(first->height, c.tiled_height);
  // Storage for the tiled screen first: growing a texture drops the framebuffers made with it.
  if (c.tiled_width != 0) {
    for (const SurfaceShape& t : c.targets) SurfaceTexture(t, c.tiled_width, c.tiled_height);
    SurfaceTexture(c.depth_stencil, c.tiled_width, c.tiled_height);
  }
  // Without a depth target the one bound may stay, depth and all: a change of framebuffer makes the
  // rasteriser finish its work so far, and text and sprites unbind depth around every draw.
  if (!c.depth_stencil && bound_framebuffer_ && std::equal(key.begin(), key.begin() + 4, bound_key_.begin())) {
    // Just the four colour serials were compared: with {12, 0, 0, 0, 15} bound, a draw that wants
    // {12, 0, 0, 0, 0} stays on it.
    glBindFramebuffer(GL_FRAMEBUFFER, bound_framebuffer_);
    return bound_framebuffer_;
  }
  // Both names refer into the table entry, so it must not be erased while they are in use. A
  // surface growing below would do just that, which is why tiled sizes are asked for above.
  auto& [fbo, complete] = framebuffers_[key];
  if (!fbo) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    GLenum buffers[kGfxRenderTargetCount] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
    // A multisampled surface is drawn through its renderbuffer.
    auto attach = [](GLenum attachment, const GlTexture& t) {
      if (t.renderbuffer) glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, t.renderbuffer);
      else glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, t.name, 0);
    };
    for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i) {
      if (const GlTexture* t = SurfaceTexture(c.targets[i])) {
        attach(GL_COLOR_ATTACHMENT0 + i, *t);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
      }
    }
    // Place `i` of this list takes the shader output at location `i`; GL_NONE throws away outputs
    // that have no target.
    glDrawBuffers(kGfxRenderTargetCount, buffers);
    if (const GlTexture* t = SurfaceTexture(c.depth_stencil)) {
      const bool depth = KindOf(c.depth_stencil.format) == TexelKind::kDepthStencil;
      if (depth) attach(GL_DEPTH_STENCIL_ATTACHMENT, *t);
    }
    // The answer is kept with the framebuffer, so an incomplete one is reported when it is made
    // and quietly refused afterwards.
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!complete)
      quor::log::Write("gfx", quor::log::kError,
                       "drawing: render targets of different sizes, formats or sample counts cannot be drawn together");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  bound_key_ = key;
  // An incomplete framebuffer is noted as 0, so the shortcut above cannot pick it up and the
  // caller gives up its draw.
  bound_framebuffer_ = complete ? fbo : 0;
  return bound_framebuffer_;
}

// Compiles a shader once for each alpha-test variant. The entry holds the shared pointer, so the
// address used as key cannot pass to another shader. A failed build stays in the table as 0 and is
// not tried again.
uint32_t FrameReplayer::ShaderObject(const std::shared_ptr<const CompiledShader>& shader, bool alpha_test) {
  // Vertex shaders have no such variant; forcing the flag gives both cases the same entry.
  alpha_test |= shader->stage == ShaderStage::kVertex;
  auto& slot = shaders_[{shader.get(), alpha_test}];
  if (slot.first) return slot.second;
  slot.first = shader;
  std::string text = shader->glsl;
  if (!alpha_test) {
    const size_t line = text.find('\n');  // after the version line, which comes first
    // GLSL wants the version line before everything but comments and white space, so the define
    // goes in right after the first line break.
    text.insert(line == std::string::npos ? text.size() : line + 1, std::string("#define ") + kNoAlphaTestDefine + "\n");
  }
  std::string log;
  slot.second = CompileStage(shader->stage == ShaderStage::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER,
                             text.c_str(), &log);
  if (!slot.second)
    quor::log::Write("gfx", quor::log::kError, "drawing: translated shader {} does not build: {}", shader->entry, log);
  return slot.second;
}

// Finds or links the program of a shader pair. Null means the draw cannot run: no vertex shader,
// code that is absent, or a failed build. A pixel serial of 0 is no failure; it selects the null
// pixel shader.
FrameReplayer::GlProgram* FrameReplayer::ProgramFor(const ShaderUse& vs, const ShaderUse& ps, bool alpha_test) {
  if (!vs.serial || !vs.code) return nullptr;
  if (ps.serial && !ps.code) return nullptr;
  alpha_test &= ps.serial != 0;  // the null pixel shader has no alpha test
  std::unique_ptr<GlProgram>& slot = programs_[{vs.serial, ps.serial, alpha_test}];
  // A failed program stays in the table with name 0, so its error is logged once and not for each
  // draw.
  if (slot) return slot->name ? slot.get() : nullptr;
  slot = std::make_unique<GlProgram>();
  // Held by the program because FillUniforms and BindTextures read the members and samplers of
  // both stages at each draw.
  slot->vertex = vs.code;
  slot->pixel = ps.code;
  const uint32_t v = ShaderObject(vs.code);
  const uint32_t p = ps.serial ? ShaderObject(ps.code, alpha_test) : null_pixel_shader_;
  if (!v || !p) return nullptr;
  std::string log;
  slot->name = LinkProgram(v, p, &log);
  if (!slot->name) {
    quor::log::Write("gfx", quor::log::kError, "drawing: shaders {} and {} do not link: {}", vs.name,
                     ps.serial ? ps.name : std::string("(none)"), log);
    return nullptr;
  }
  // BindStageInputs sets sampler uniforms, which go to the program in use.
  glUseProgram(slot->name);
  // A uniform the linker removed gives -1, which glUniform calls ignore, so ReplayDraw can set
  // these without a test.
  slot->position_transform = glGetUniformLocation(slot->name, kPositionTransformUniform);
  slot->alpha_test = glGetUniformLocation(slot->name, kAlphaTestUniform);
  slot->clip_planes = glGetUniformLocation(slot->name, kClipPlanesUniform);
  BindStageInputs(slot.get(), 0, *slot->vertex);
  if (slot->pixel) BindStageInputs(slot.get(), 1, *slot->pixel);
  return slot.get();
}

// Ties a stage's constants and samplers to fixed places, once for each program. `stage` is 0 for
// vertex and 1 for pixel, and serves as block binding point and as index into `blocks` and
// `uniform_buffers_`.
void FrameReplayer::BindStageInputs(GlProgram* program, int stage, const CompiledShader& code) {
  if (!code.block_name.empty()) {
    const GLuint index = glGetUniformBlockIndex(program->name, code.block_name.c_str());
    // A block no shader code reads may be missing from the linked program; FillUniforms skips
    // stages whose block index is negative.
    if (index != GL_INVALID_INDEX) {
      glUniformBlockBinding(program->name, index, static_cast<GLuint>(stage));
      program->blocks[stage] = static_cast<int32_t>(index);
    }
  }
  for (const SamplerBinding& b : code.samplers) {
    const GLint at = glGetUniformLocation(program->name, b.name.c_str());
    if (at >= 0) glUniform1i(at, static_cast<GLint>(b.unit));
  }
}

// Builds each stage's uniform block in memory from the command's constants, matched by name, and
// uploads it whole.
void FrameReplayer::FillUniforms(const Command& c, const GlProgram& program) {
  const CompiledShader* stages[2] = {program.vertex.get(), program.pixel.get()};
  for (int s = 0; s < 2; ++s) {
    if (!stages[s] || program.blocks[s] < 0 || stages[s]->block_size == 0) continue;
    // Zero-filled, so members the command gives no value for read as 0 and not as something left
    // from an earlier draw.
    std::vector<uint8_t> block(stages[s]->block_size, 0);
    auto put = [&](uint64_t at, const void* value) {
      // Writes that would pass the end of the block are dropped.
      if (at + 4 <= block.size()) std::memcpy(block.data() + at, value, 4);
    };
    for (const UniformMember& m : stages[s]->members) {
      const GfxConstantValue* v = c.constants.values ? c.constants.values->Find(m.name) : nullptr;
      if (!v) continue;
      // The value's layout is the parameter's: element, then row, then column.
      const uint32_t rows = m.columns, columns = m.vector_size;
      for (uint32_t e = 0; e < m.elements; ++e) {
        for (uint32_t r = 0; r < rows; ++r) {
          for (uint32_t k = 0; k < columns; ++k) {
            // For a 4x4 matrix, element 1, row 2, column 3 is value (1 * 4 + 2) * 4 + 3 = 27.
            const size_t index = (static_cast<size_t>(e) * rows + r) * columns + k;
            if (index >= v->floats.size()) continue;
            // Array elements lie a full stride apart: with a stride of 16, element 3 starts 48
            // bytes after the member.
            uint64_t at = m.offset + static_cast<uint64_t>(e) * m.array_stride;
            // With a matrix stride of 16, row 2, column 3 goes to 3 * 16 + 2 * 4 = 56 in a
            // row-major block and to 2 * 16 + 3 * 4 = 44 otherwise.
            if (rows > 1) at += m.row_major ? k * m.matrix_stride + r * 4 : r * m.matrix_stride + k * 4;
            else at += k * 4;
            if (m.type == UniformType::kFloat) {
              put(at, &v->floats[index]);
            } else {
              // Every type but float is written as a 32-bit integer. Where the value has no
              // integers, the float is cut towards zero: 2.7 becomes 2.
              const int32_t i = index < v->ints.size() ? v->ints[index] : static_cast<int32_t>(v->floats[index]);
              put(at, &i);
            }
          }
        }
      }
    }
    // This also binds the buffer to the general GL_UNIFORM_BUFFER target, which glBufferData then
    // fills. A new store for each draw leaves the data of earlier draws alone.
    glBindBufferBase(GL_UNIFORM_BUFFER, static_cast<GLuint>(s), uniform_buffers_[s]);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block.size()), block.data(), GL_STREAM_DRAW);
  }
}

void FrameReplayer::BindTextures(const Command& c, const GlProgram& program) {
  const CompiledShader* stages[2] = {program.vertex.get(), program.pixel.get()};
  for (const CompiledShader* stage : stages) {
    if (!stage) continue;
    for (const SamplerBinding& b : stage->samplers) {
      // `samplers_` and the command's arrays end at this count.
      if (b.unit >= kGfxSamplerCount) continue;
      // In ReplayDraw, HandOver has already uploaded this command's bytes, so here the call mostly
      // just looks the texture up. The unit is chosen after it because TextureFor may bind
      // textures itself.
      const GlTexture* t = TextureFor(c.textures[b.unit]);
      glActiveTexture(GL_TEXTURE0 + b.unit);
      glBindTexture(GL_TEXTURE_2D, t ? t->name : white_texture_);
      const SamplerSetup setup = SamplerSetupOf(c.samplers[b.unit]);
      const GLuint sampler = samplers_[b.unit];
      glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(setup.min_filter));
      glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(setup.mag_filter));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(setup.wrap[0]));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(setup.wrap[1]));
      glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(setup.wrap[2]));
      glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, setup.lod_bias);
      // A bound sampler object takes the place of the texture's own filter and wrap settings.
      glBindSampler(b.unit, sampler);
    }
  }
  glActiveTexture(GL_TEXTURE0);
}

// Carries out a draw, or leaves it out without an error when its program, targets or indices
// cannot be used. State is set up anew from the command each time.
void FrameReplayer::ReplayDraw(const Command& c) {
  // Bytes handed over are given to GL even when the draw itself cannot run, so later draws find them.
  HandOver(c);
  if (ReplayAsBlit(c)) return;
  for (const SurfaceShape& t : c.targets) Settle(t.serial);
  // The depth surface matters to this draw only when the depth or stencil test is on.
  if (c.depth_stencil && (c.states[kGfxRsZEnable] || c.states[kGfxRsStencilEnable])) Settle(c.depth_stencil.serial);
  GlProgram* program = ProgramFor(c.vertex_shader, c.pixel_shader, c.states[kGfxRsAlphaTestEnable] != 0);
  if (!program) return;
  uint32_t width = 0, height = 0;
  if (!BindTargets(c, &width, &height)) return;
  // After both lookups: a program found in the table is not put in use by ProgramFor, and one just
  // linked is only by chance the last used.
  glUseProgram(program->name);
  if (c.states[kGfxRsViewportEnable]) {
    glViewport(static_cast<GLint>(c.viewport.x), static_cast<GLint>(c.viewport.y),
               static_cast<GLsizei>(c.viewport.width), static_cast<GLsizei>(c.viewport.height));
    // The viewport's two depths bound the range the device writes; they do not turn depth over. The game
    // turns its depth over in its projection (nearer is greater) and gives the range as 1 to 0: read as a
    // turn again, it would let farther surfaces hide nearer ones.
    glDepthRange(std::min(c.viewport.min_z, c.viewport.max_z), std::max(c.viewport.min_z, c.viewport.max_z));
    // The first two numbers scale and the last two shift. Turning y over puts the top row at GL's
    // y 0, the same row order as in the other branch.
    glUniform4f(program->position_transform, 1.0f, -1.0f, 0.0f, 0.0f);
  } else {
    // Screen pixels, whose centres the game places on whole numbers; row 0 is GL's y 0.
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    glDepthRange(0.0, 1.0);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // At a width of 1280, x 0 lands on -1 + 1/1280, the centre of the first pixel, and x 1279 on 1
    // - 1/1280, the centre of the last.
    glUniform4f(program->position_transform, 2.0f / w, 2.0f / h, -1.0f + 1.0f / w, -1.0f + 1.0f / h);
  }
  // Goes by the command and not by the framebuffer, which may still have the depth of an earlier
  // draw attached; see BindTargets.
  const bool has_depth = c.depth_stencil && KindOf(c.depth_stencil.format) == TexelKind::kDepthStencil;
  if (has_depth && c.states[kGfxRsStencilEnable]) stencil_[c.depth_stencil.serial] = kStencilInUse;
  ApplyStates(c, has_depth);
  // On or off, the compare function held to 7 at most, and the reference as a fraction: 128
  // becomes 128/255, about 0.502.
  glUniform4f(program->alpha_test, c.states[kGfxRsAlphaTestEnable] ? 1.0f : 0.0f,
              static_cast<float>(std::min<uint32_t>(c.states[kGfxRsAlphaFunc], 7)),
              static_cast<float>(c.states[kGfxRsAlphaRef] & 0xFF) / 255.0f, 0.0f);
  ApplyClipPlanes(c, program);
  StreamSources sources;
  uint32_t first = 0, count = 0;
  SourcesFor(c, &sources, &first, &count);
  BindVertices(c, *program, sources);
  FillUniforms(c, *program);
  BindTextures(c, *program);

  const GLenum mode = PrimitiveMode(c.call.primitive);
  if (c.call.primitive == kGfxRectList) {
    // Rectangles are drawn as plain triangles from vertex 0, without `first` and without the index
    // buffer.
    if (count != 0) glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(count));
  } else if (c.call.indexed) {
    // The index buffer binding belongs to the vertex array, so it is made after BindVertices.
    const uint32_t indices = BufferFor(c.indices, GL_ELEMENT_ARRAY_BUFFER);
    if (!indices) return;
    const uint32_t size = IndexBytes(c);
    // Counted in 64 bits so the sum cannot wrap. A start of 90 with 30 two-byte indices needs 240
    // bytes; a smaller buffer drops the draw.
    if ((static_cast<uint64_t>(c.call.start) + count) * size > c.indices.size) return;
    // With a buffer bound, the pointer is a byte offset: start 90 at two bytes is 180. GL adds the
    // base vertex to each index it reads.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(static_cast<uintptr_t>(c.call.start) * size),
                             c.call.base_vertex);
  } else if (c.call.primitive == kGfxQuadList) {
    // Quads become two triangles each, through a shared index list.
    const uint32_t quads = count / 4;
    // Only whole quads count: 10 vertices make 2 and the last 2 vertices are left out.
    if (quads == 0) return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quad_indices_);
    // The list only grows, as a longer one begins with every shorter one. Quad 1 adds 4, 5, 6, 4,
    // 6, 7.
    if (quad_index_count_ < quads * 6) {
      std::vector<uint32_t> list;
      list.reserve(static_cast<size_t>(quads) * 6);
      for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) list.push_back(q * 4 + k);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.size() * 4), list.data(), GL_STATIC_DRAW);
      quad_index_count_ = quads * 6;
    }
    // `first` goes in as the base vertex, so the same list serves draws that start anywhere.
    glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr,
                             static_cast<GLint>(first));
  } else {
    glDrawArrays(mode, static_cast<GLint>(first), static_cast<GLsizei>(count));
  }
}

// Copies part of a surface into a texture level, then carries out the clears that come with it.
// The formats choose the way: a blit for depth to depth and colour to colour, the copy shader for
// depth to colour.
void FrameReplayer::ReplayResolve(const Command& c) {
  Settle(c.source.serial);
  bound_framebuffer_ = 0;  // the copy binds framebuffers of its own
  const GlTexture* source = SurfaceTexture(c.source, c.tiled_width, c.tiled_height);
  if (ResolveBySwap(c)) {
    // Nothing moved: the texture holds what the surface held.
  } else if (source && c.destination) {
    const TexelKind kind = KindOf(c.destination.format);
    // With no bytes and version 0, this only finds or makes the storage and uploads nothing.
    GlTexture* dest = TextureFor(TextureUse{c.destination, 0, nullptr});
    const GfxRect whole{0, 0, static_cast<int32_t>(std::max(c.source.width, c.tiled_width)),
                        static_cast<int32_t>(std::max(c.source.height, c.tiled_height))};
    GfxRect r = c.whole_source ? whole : c.source_rect;
    // Held to the source first, so that neither the blit nor the shader reads outside its storage.
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, whole.right);
    r.bottom = std::min(r.bottom, whole.bottom);
    if (dest && !IsBlockCompressed(kind) && c.level_width != 0 && r.left < r.right && r.top < r.bottom) {
      // Cut to what fits from the destination point on: 100 texels to x 200 of a level 256 wide
      // leave 56. A point beyond the edge gives 0 or less, which the test below refuses.
      const int32_t w = std::min<int64_t>(r.right - r.left, static_cast<int64_t>(c.level_width) - c.point.x);
      const int32_t h = std::min<int64_t>(r.bottom - r.top, static_cast<int64_t>(c.level_height) - c.point.y);
      const bool depth_source = KindOf(c.source.format) == TexelKind::kDepthStencil;
      if (w > 0 && h > 0 && c.point.x >= 0 && c.point.y >= 0) {
        // The copies below read the source's texture, so its samples are resolved first, and just
        // for the part that is read.
        ResolveSamples(*source, depth_source, {r.left, r.top, r.left + w, r.top + h});
        // GL_FRAMEBUFFER binds for reading and drawing at once; the blits then put
        // `read_framebuffer_` on the reading side.
        glBindFramebuffer(GL_FRAMEBUFFER, copy_framebuffer_);
        if (kind == TexelKind::kDepthStencil) {
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, dest->name,
                                 static_cast<GLint>(c.level));
          glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
          glFramebufferTexture2D(GL_READ_FRAMEBUFFER, depth_source ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                 GL_TEXTURE_2D, source->name, 0);
          if (depth_source)
            glBlitFramebuffer(r.left, r.top, r.left + w, r.top + h, c.point.x, c.point.y, c.point.x + w,
                              c.point.y + h, GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
          glFramebufferTexture2D(GL_READ_FRAMEBUFFER, depth_source ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0,
                                 GL_TEXTURE_2D, 0, 0);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        } else if (!depth_source) {
          // Colour to colour: a blit, which converts between the colour formats.
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dest->name,
                                 static_cast<GLint>(c.level));
          const GLenum buffer = GL_COLOR_ATTACHMENT0;
          glDrawBuffers(1, &buffer);
          glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
          glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, source->name, 0);
          glReadBuffer(GL_COLOR_ATTACHMENT0);
          glDisable(GL_SCISSOR_TEST);
          glBlitFramebuffer(r.left, r.top, r.left + w, r.top + h, c.point.x, c.point.y, c.point.x + w, c.point.y + h,
                            GL_COLOR_BUFFER_BIT, GL_NEAREST);
          glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        } else if (copy_program_) {
          // Depth into a colour texture: through the copy shader, depth in every channel.
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, dest->name,
                                 static_cast<GLint>(c.level));
          const GLenum buffer = GL_COLOR_ATTACHMENT0;
          glDrawBuffers(1, &buffer);
          PlainPass();
          // Limits the pass to the destination rectangle, so texels around it keep their contents.
          glViewport(c.point.x, c.point.y, w, h);
          glUseProgram(copy_program_);
          // The shader adds this to its own position: with the source from x 100 and the
          // destination at x 20 the offset is 80, and pixel 20 reads texel 100.
          glUniform2i(copy_offset_uniform_, r.left - c.point.x, r.top - c.point.y);
          glUniform1i(copy_depth_uniform_, depth_source ? 1 : 0);
          glActiveTexture(GL_TEXTURE0);
          glBindTexture(GL_TEXTURE_2D, source->name);
          // Takes off the sampler a draw may have left on unit 0, which would otherwise stand in
          // for the texture's own settings.
          glBindSampler(0, 0);
          glBindVertexArray(vertex_array_);
          glDrawArrays(GL_TRIANGLES, 0, 3);
          glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        }
      }
    }
    if (dest) dest->version = 0;  // what the resolve wrote, until bytes of another version are handed over
  }
  // The clears the resolve asks for, on the source's framebuffer.
  Command clear;
  // The clears come after the copy because they wipe the surface it reads.
  clear.targets = c.targets;
  clear.depth_stencil = c.depth_stencil;
  clear.tiled_width = c.tiled_width;
  clear.tiled_height = c.tiled_height;
  clear.colour = c.colour;
  clear.depth = c.depth;
  clear.stencil = c.stencil;
  // The flags of the colour targets follow one another, so index 2 shifts the first by two. An
  // index past the colour targets asks for no colour clear.
  if ((c.flags & kGfxResolveClearColour) && c.source_index < kGfxRenderTargetCount)
    clear.flags |= kGfxClearTarget0 << c.source_index;
  // One request covers both: depth and stencil are cleared together.
  if (c.flags & kGfxResolveClearDepth) clear.flags |= kGfxClearDepth | kGfxClearStencil;
  // Runs even when nothing was copied, since the clears do not depend on a usable destination.
  if (clear.flags) ReplayClear(clear);
}

}  // namespace gfx::gl
