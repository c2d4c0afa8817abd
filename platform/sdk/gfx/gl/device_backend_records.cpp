/*
 * Compares recorded commands and works out whether a frame depends on what an earlier one left in
 * GL. Equality goes by what a draw can show, so constants no stage reads are ignored. For the
 * dependence test, RepeatsAlike walks the commands in order and turns each into reads, partial
 * writes and whole writes in one Effects record, keyed by resource serial and aspect. The order
 * matters, because a whole write hides the earlier contents only from reads that come after it.
 */
#include "platform/sdk/gfx/gl/device_backend_records.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfx/gl/texture_formats.h"

bool operator==(const GfxRect& a, const GfxRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool operator==(const GfxPoint& a, const GfxPoint& b) { return a.x == b.x && a.y == b.y; }

bool operator==(const GfxViewport& a, const GfxViewport& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.min_z == b.min_z &&
         a.max_z == b.max_z;
}

bool operator==(const GfxVertexElement& a, const GfxVertexElement& b) {
  return a.stream == b.stream && a.offset == b.offset && a.type == b.type && a.method == b.method &&
         a.usage == b.usage && a.usage_index == b.usage_index;
}


namespace gfx::gl {

// Sharing one set settles it at once; whether the shaders match is compared separately by the
// command's shader uses. Otherwise each value a stage reads is looked up by name in both sets:
// missing from both counts as equal, missing from one as different.
bool ConstantsUse::operator==(const ConstantsUse& o) const {
  if (values == o.values) return true;
  if (readers != o.readers) return false;
  for (const CompiledShader* stage : readers) {
    if (!stage) continue;
    for (const UniformMember& m : stage->members) {
      if (!m.read) continue;
      const GfxConstantValue* x = values ? values->Find(m.name) : nullptr;
      const GfxConstantValue* y = o.values ? o.values->Find(m.name) : nullptr;
      if (!x || !y) {
        if (x != y) return false;
        continue;
      }
      if (x->floats != y->floats || x->ints != y->ints) return false;
    }
  }
  return true;
}

// Releases this command's share of the bytes only. Serials, versions and sizes stay, and so do the
// user's vertices, which have no version and are compared by content.
void LetBytesGo(Command* c) {
  for (TextureUse& t : c->textures) t.bytes.reset();
  for (BufferUse& b : c->streams) b.bytes.reset();
  c->indices.bytes.reset();
}

bool Samples(const Command& c, uint32_t unit) {
  for (const CompiledShader* stage : {c.vertex_shader.code.get(), c.pixel_shader.code.get()}) {
    if (!stage) continue;
    for (const SamplerBinding& b : stage->samplers)
      if (b.unit == unit) return true;
  }
  return false;
}

namespace {

// Depth and stencil of one surface are tracked apart, since clearing depth alone leaves the old
// stencil showing.
enum class Aspect : uint8_t { kColour, kDepth, kStencil };
using Part = std::pair<uint64_t, Aspect>;

// What a frame does to what GL holds, part by part.
class Effects {
 public:
  // Recorded unless the part was wholly written earlier in the frame; a partial write before it
  // does not count. Serial 0, an unbound slot, is ignored.
  void Read(uint64_t serial, Aspect aspect) {
    if (serial && !whole_.count({serial, aspect})) read_first_.insert({serial, aspect});
  }
  void Write(uint64_t serial, Aspect aspect) {
    if (serial) written_.insert({serial, aspect});
  }
  // Written all over: what it held before no longer shows.
  void Define(uint64_t serial, Aspect aspect) {
    if (!serial) return;
    written_.insert({serial, aspect});
    whole_.insert({serial, aspect});
  }
  // The order of the two no longer matters here: a texture sampled first and written later shows
  // this frame's result to the next one.
  bool ReadsWhatItWrites() const {
    return std::any_of(read_first_.begin(), read_first_.end(), [&](const Part& p) { return written_.count(p) != 0; });
  }

 private:
  std::set<Part> written_, whole_, read_first_;
};

bool HasDepth(const SurfaceShape& s) { return s && KindOf(s.format) == TexelKind::kDepthStencil; }

void Clear(const Command& c, uint32_t flags, bool whole, Effects* e) {
  auto touch = [&](uint64_t serial, Aspect aspect) { whole ? e->Define(serial, aspect) : e->Write(serial, aspect); };
  for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i)
    if (flags & (kGfxClearTarget0 << i)) touch(c.targets[i].serial, Aspect::kColour);
  if (flags & kGfxClearDepth) touch(c.depth_stencil.serial, Aspect::kDepth);
  if (flags & kGfxClearStencil) touch(c.depth_stencil.serial, Aspect::kStencil);
}

void Draw(const Command& c, Effects* e) {
  for (uint32_t unit = 0; unit < kGfxSamplerCount; ++unit)
    if (Samples(c, unit)) e->Read(c.textures[unit].texture.serial, Aspect::kColour);
  const auto& s = c.states;
  // Blending, and whatever the draw leaves uncovered, show what the target held.
  if (s[kGfxRsColorWriteEnable] & 0xF) {
    for (const SurfaceShape& t : c.targets) {
      e->Read(t.serial, Aspect::kColour);
      e->Write(t.serial, Aspect::kColour);
    }
  }
  if (!HasDepth(c.depth_stencil)) return;
  const uint64_t depth = c.depth_stencil.serial;
  // The depth test reads even when depth writes are off; such a draw alone does not make the frame
  // depend on itself.
  if (s[kGfxRsZEnable]) {
    e->Read(depth, Aspect::kDepth);
    if (s[kGfxRsZWriteEnable]) e->Write(depth, Aspect::kDepth);
  }
  if (s[kGfxRsStencilEnable]) {
    e->Read(depth, Aspect::kStencil);
    e->Write(depth, Aspect::kStencil);
  }
}

void Resolve(const Command& c, Effects* e) {
  // The source is read before the clears below are noted. Noted first, they would hide that the
  // copy took contents left by the previous frame.
  if (c.source) {
    const bool depth = c.source_index == kGfxResolveDepth;
    e->Read(c.source.serial, depth ? Aspect::kDepth : Aspect::kColour);
    if (depth) e->Read(c.source.serial, Aspect::kStencil);
  }
  if (c.destination && c.level_width != 0) {
    // The level copied all over, from its corner, in a texture of that one level.
    const uint32_t width = std::max(c.source.width, c.tiled_width), height = std::max(c.source.height, c.tiled_height);
    const GfxRect whole{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    // For a 1280x720 source and a single-level texture of that size, the whole rectangle gives
    // 1280 - 0 >= 1280 and 720 - 0 >= 720, so the level is defined. A rectangle ending at x 640
    // gives 640 >= 1280, false, and counts as a partial write. The 64-bit minimum keeps a negative
    // edge from turning into a large unsigned number.
    const GfxRect r = c.whole_source ? whole : c.source_rect;
    const bool all = c.destination.levels == 1 && c.point.x == 0 && c.point.y == 0 && r.left <= 0 && r.top <= 0 &&
                     std::min<int64_t>(r.right, width) - std::max(r.left, 0) >= c.level_width &&
                     std::min<int64_t>(r.bottom, height) - std::max(r.top, 0) >= c.level_height;
    all ? e->Define(c.destination.serial, Aspect::kColour) : e->Write(c.destination.serial, Aspect::kColour);
  }
  uint32_t clears = 0;
  if ((c.flags & kGfxResolveClearColour) && c.source_index < kGfxRenderTargetCount)
    clears |= kGfxClearTarget0 << c.source_index;
  if (c.flags & kGfxResolveClearDepth) clears |= kGfxClearDepth | kGfxClearStencil;
  Clear(c, clears, true, e);
}

}  // namespace

// An empty list repeats alike. Clearing a target, drawing on it, resolving it whole into a texture
// and then sampling that texture also does; sampling the texture before the resolve does not.
// Draws are never taken as whole writes, even when they cover the target, so the answer errs
// towards false.
bool RepeatsAlike(const std::vector<Command>& commands) {
  Effects effects;
  for (const Command& c : commands) {
    switch (c.kind) {
      // No rectangles means the whole surface; with any, the clear is a partial write even if they
      // happen to cover it.
      case Command::Kind::kClear: Clear(c, c.flags, c.rects.empty(), &effects); break;
      case Command::Kind::kDraw: Draw(c, &effects); break;
      case Command::Kind::kResolve: Resolve(c, &effects); break;
    }
  }
  return !effects.ReadsWhatItWrites();
}

}  // namespace gfx::gl
