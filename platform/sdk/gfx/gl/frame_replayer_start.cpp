// A picture's start kept from frame to frame: a screen whose backdrop stays the same while something is
// drawn over it is put back from a copy instead of being drawn again.

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

namespace gfx::gl {
namespace {

// A whole clear of colour target 0 alone, untiled: what comes after it does not see the last picture. A
// multisampled target is left out: a copy of its picture holds one sample a pixel, not the draws' samples.
bool StartsPicture(const Command& c) {
  if (c.kind != Command::Kind::kClear || !(c.flags & kGfxClearTarget0) || !c.rects.empty() || !c.targets[0] ||
      c.tiled_width != 0 || c.targets[0].samples != 1)
    return false;
  return std::none_of(c.targets.begin() + 1, c.targets.end(), [](const SurfaceShape& t) { return bool(t); });
}

// A draw that only paints over `target`: no other target, no depth or stencil test, and nothing sampled that
// GL drew itself (what a resolve left may change though the draw does not).
bool PaintsOver(const Command& c, const SurfaceShape& target) {
  if (c.kind != Command::Kind::kDraw || !(c.targets[0] == target) || c.tiled_width != 0) return false;
  if (std::any_of(c.targets.begin() + 1, c.targets.end(), [](const SurfaceShape& t) { return bool(t); })) return false;
  const bool depth = c.depth_stencil && KindOf(c.depth_stencil.format) == TexelKind::kDepthStencil;
  if (depth && (c.states[kGfxRsZEnable] || c.states[kGfxRsStencilEnable])) return false;
  for (uint32_t unit = 0; unit < kGfxSamplerCount; ++unit)
    if (c.textures[unit].texture && c.textures[unit].version == 0 && Samples(c, unit)) return false;
  return true;
}

}  // namespace

size_t FrameReplayer::CommonStart(const std::vector<Command>& commands, size_t at, const std::vector<Command>& before) {
  const Command& clear = commands[at];
  if (!StartsPicture(clear)) return 0;
  const auto found = std::find(before.begin(), before.end(), clear);
  if (found == before.end()) return 0;
  const size_t from = static_cast<size_t>(found - before.begin());
  size_t count = 1;
  while (at + count < commands.size() && from + count < before.size() &&
         PaintsOver(commands[at + count], clear.targets[0]) && commands[at + count] == before[from + count])
    ++count;
  return count;
}

void FrameReplayer::ReplayStart(const std::vector<Command>& commands, size_t at, size_t count) {
  const Command& clear = commands[at];
  const GlTexture* target = SurfaceTexture(clear.targets[0]);
  if (!target) {
    for (size_t i = at; i < at + count; ++i) Replay(commands[i]);
    return;
  }
  const bool kept = kept_.texture && kept_.target == clear.targets[0] && kept_.width == target->width &&
                    kept_.height == target->height && kept_.commands.size() == count &&
                    std::equal(kept_.commands.begin(), kept_.commands.end(), commands.begin() + at);
  if (kept) {
    for (size_t i = at + 1; i < at + count; ++i) HandOver(commands[i]);
    // What the clear does beside colour target 0 still happens; the target is the copy.
    Command rest = clear;
    rest.flags &= ~kGfxClearTarget0;
    if (rest.flags) Replay(rest);
    ForgetColourClear(clear.targets[0].serial);  // the copy covers it all
    CopyTexture(kept_.texture, target->name, target->width, target->height);
    counts_->draws_kept.fetch_add(count - 1, std::memory_order_relaxed);
    return;
  }
  for (size_t i = at; i < at + count; ++i) Replay(commands[i]);
  Settle(clear.targets[0].serial);
  if (!kept_.texture || kept_.width != target->width || kept_.height != target->height) {
    if (!kept_.texture) glGenTextures(1, &kept_.texture);
    MakeStorage(kept_.texture, target->width, target->height, 1, clear.targets[0].format);
  }
  CopyTexture(target->name, kept_.texture, target->width, target->height);
  kept_.commands.assign(commands.begin() + static_cast<std::ptrdiff_t>(at),
                        commands.begin() + static_cast<std::ptrdiff_t>(at + count));
  for (Command& c : kept_.commands) LetBytesGo(&c);
  kept_.target = clear.targets[0];
  kept_.width = target->width;
  kept_.height = target->height;
}

void FrameReplayer::CopyTexture(uint32_t from, uint32_t to, uint32_t width, uint32_t height) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  Blit(from, to, BlitRects{{0, 0, w, h}, {0, 0, w, h}});
}

void FrameReplayer::Blit(uint32_t from, uint32_t to, const BlitRects& r) {
  bound_framebuffer_ = 0;  // the copy binds framebuffers of its own
  glBindFramebuffer(GL_READ_FRAMEBUFFER, read_framebuffer_);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy_framebuffer_);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, to, 0);
  const GLenum buffer = GL_COLOR_ATTACHMENT0;
  glDrawBuffers(1, &buffer);
  glDisable(GL_SCISSOR_TEST);
  glBlitFramebuffer(r.source[0], r.source[1], r.source[2], r.source[3], r.destination[0], r.destination[1],
                    r.destination[2], r.destination[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
}

}  // namespace gfx::gl
