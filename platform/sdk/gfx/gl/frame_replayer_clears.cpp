// Clears, carried out when something first uses what they cleared.

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

namespace gfx::gl {

void FrameReplayer::ReplayClear(const Command& c) {
  if (!c.rects.empty()) {
    // Part of a surface: what waits on it happens first.
    for (const SurfaceShape& t : c.targets) Settle(t.serial);
    Settle(c.depth_stencil.serial);
    return ClearNow(c);
  }
  auto wait = [&](const SurfaceShape& surface, uint32_t flags) {
    Command& pending = pending_[surface.serial];
    if (pending.flags == 0) {
      pending = Command{};
      pending.kind = Command::Kind::kClear;
    }
    // The surface alone, as colour target 0 or as the depth-stencil surface; a later clear of the same part
    // takes the place of the earlier one.
    if (flags & kGfxClearTarget0) {
      pending.targets[0] = surface;
      pending.colour = c.colour;
    } else {
      pending.depth_stencil = surface;
      if (flags & kGfxClearDepth) pending.depth = c.depth;
      if (flags & kGfxClearStencil) pending.stencil = c.stencil;
    }
    pending.tiled_width = std::max(pending.tiled_width, c.tiled_width);
    pending.tiled_height = std::max(pending.tiled_height, c.tiled_height);
    pending.flags |= flags;
  };
  for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i)
    if ((c.flags & (kGfxClearTarget0 << i)) && c.targets[i]) wait(c.targets[i], kGfxClearTarget0);
  // GL holds no depth for a depth-stencil surface of a colour format.
  if (!c.depth_stencil || KindOf(c.depth_stencil.format) != TexelKind::kDepthStencil) return;
  uint32_t flags = c.flags & (kGfxClearDepth | kGfxClearStencil);
  // A depth clear keeps every texel's stencil bits, which makes it the dearer clear: a stencil that holds
  // the clear's value all over, or nothing yet, is cleared with it, which changes nothing anyone sees.
  if (flags == kGfxClearDepth && StencilClearable(c)) flags |= kGfxClearStencil;
  if (flags & kGfxClearStencil) NoteStencilClear(c);
  if (flags) wait(c.depth_stencil, flags);
}

void FrameReplayer::Settle(uint64_t serial) {
  if (!serial) return;
  const auto pending = pending_.find(serial);
  if (pending == pending_.end()) return;
  const Command clear = std::move(pending->second);
  pending_.erase(pending);
  ClearNow(clear);
}

void FrameReplayer::ForgetColourClear(uint64_t serial) {
  const auto pending = pending_.find(serial);
  if (pending == pending_.end()) return;
  pending->second.flags &= ~kGfxClearTarget0;
  if (pending->second.flags == 0) pending_.erase(pending);
}

void FrameReplayer::ClearNow(const Command& c) {
  uint32_t width = 0, height = 0;
  if (!BindTargets(c, &width, &height)) return;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  const bool depth = (c.flags & kGfxClearDepth) && c.depth_stencil;
  bool stencil = (c.flags & kGfxClearStencil) && c.depth_stencil;
  if (!c.rects.empty() && depth && !stencil && StencilClearable(c)) stencil = true;  // as above, in part
  if (!c.rects.empty() && stencil) NoteStencilClear(c);
  const float z = std::clamp(c.depth, 0.0f, 1.0f);
  const GLint s = static_cast<GLint>(c.stencil & 0xFF);
  auto clear = [&] {
    for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i)
      if ((c.flags & (kGfxClearTarget0 << i)) && c.targets[i]) glClearBufferfv(GL_COLOR, static_cast<GLint>(i), c.colour.data());
    if (depth && stencil) glClearBufferfi(GL_DEPTH_STENCIL, 0, z, s);
    else if (depth) glClearBufferfv(GL_DEPTH, 0, &z);
    else if (stencil) glClearBufferiv(GL_STENCIL, 0, &s);
  };
  if (c.rects.empty()) {
    glDisable(GL_SCISSOR_TEST);
    clear();
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  for (const GfxRect& r : c.rects) {
    const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
    if (r.right <= left || r.bottom <= top) continue;
    glScissor(left, top, r.right - left, r.bottom - top);
    clear();
  }
  glDisable(GL_SCISSOR_TEST);
}

// No draw has used the stencil since it was last cleared all over to the clear's value, or it was never set.
bool FrameReplayer::StencilClearable(const Command& c) const {
  const auto known = stencil_.find(c.depth_stencil.serial);
  return known == stencil_.end() || known->second == static_cast<int>(c.stencil & 0xFF);
}

void FrameReplayer::NoteStencilClear(const Command& c) {
  // Rectangles of another value leave more than one; where nothing was set yet, anything may be taken.
  const bool one_value = c.rects.empty() || StencilClearable(c);
  stencil_[c.depth_stencil.serial] = one_value ? static_cast<int>(c.stencil & 0xFF) : kStencilInUse;
}

}  // namespace gfx::gl
