// Graphics devices: state with getters, thread ownership, clears and resolves on surface memory, and the
// per-frame log of what was drawn.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <mutex>
#include <new>
#include <thread>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_device_state.h"
#include "platform/sdk/gfx/gfx_internal.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/device_backend.h"
#include "platform/sdk/gfx/gl/window_presenter.h"

using gfx::control::Event;
using gfx::control::EventKind;

namespace {

// Goes up in Gfx_CreateDevice and down in Destroy, so a device whose creation fails halfway is
// still counted out again.
std::atomic<int> g_live_devices{0};
std::atomic<uint64_t> g_presents{0};
// Armed by FailNextCreateDevice and taken with exchange(false), so one request fails one creation
// and the next call works normally.
std::atomic<bool> g_fail_create{false};
std::atomic<bool> g_fail_caps{false};

// Upper limit for the vertex bytes one Gfx_DrawVerticesUP call may hand over: 16 << 20 is
// 16777216. It also keeps the byte count well inside the 32 bits it is later cast to.
constexpr uint32_t kMaxUserVertexBytes = 16u << 20;
// Flat charge against a command buffer for one command; Gfx_DrawVerticesUP adds its vertex bytes
// on top.
constexpr uint32_t kCommandBytes = 16;

// Puts a resource into a device slot that owns one reference to what it holds. A null value
// empties the slot, and setting the same pointer again leaves the count alone.
template <typename T>
void Rebind(T*& slot, T* value) {
  if (slot == value) return;
  // The new reference is taken before the old one is released. If the old resource held the last
  // reference to the new one, the opposite order could free the new one before it was stored.
  if (value) Gfx_Resource_AddRef(value);
  T* old = slot;
  // The slot is changed before the release, so it doesn't point at a resource that may just have
  // been freed.
  slot = value;
  if (old) Gfx_Resource_Release(old);
}

// Runs once, from Gfx_CreateDevice, before the device is handed out, so it writes the state arrays
// without the lock and without marking fetch_dirty.
void SetDefaults(GfxDevice* d) {
  d->states[kGfxRsZEnable] = 1;
  d->states[kGfxRsZWriteEnable] = 1;
  d->states[kGfxRsZFunc] = 3;
  d->states[kGfxRsCullMode] = 0;
  d->states[kGfxRsAlphaFunc] = 7;
  d->states[kGfxRsSrcBlend] = 1;
  d->states[kGfxRsDestBlend] = 0;
  d->states[kGfxRsColorWriteEnable] = 0xF;
  d->states[kGfxRsViewportEnable] = 1;
  // The front and counter-clockwise stencil states start out alike, both for the function and for
  // the masks below.
  for (GfxRenderState func : {kGfxRsStencilFunc, kGfxRsCcwStencilFunc}) d->states[func] = 8;
  for (GfxRenderState mask : {kGfxRsStencilMask, kGfxRsStencilWriteMask, kGfxRsCcwStencilMask,
                              kGfxRsCcwStencilWriteMask})
    d->states[mask] = 0xFF;
  for (auto& s : d->samplers) {
    s[kGfxSsMinFilter] = 1;
    s[kGfxSsMagFilter] = 1;
  }
  for (int i = 0; i < 256; ++i) {
    // Multiplying by 257 repeats the byte in both halves of the 16-bit value: 1 becomes 0x0101 and
    // 255 becomes 65535, so the ramp is a straight line over the full range. Gfx_SetGammaRamp
    // compares against this ramp until another one is set.
    const auto v = static_cast<uint16_t>(i * 257);
    d->gamma.red[i] = d->gamma.green[i] = d->gamma.blue[i] = v;
  }
}

// The caller must hold the device mutex, since Errors and ClearErrors use the same vector under
// it. Recording an error doesn't stop anything by itself; the caller decides whether to return.
void RecordError(GfxDevice* d, const char* call, std::string what) {
  const uint32_t thread = Gfx_CurrentThreadId();
  // The text is logged first because the next statement moves it into the error list.
  quor::log::Write("gfx", quor::log::kError, "{}: {}", call, what);
  d->errors.push_back({call, std::move(what), thread, d->owner.load()});
}

// Every device call comes from the owning thread; anything else is recorded for the tests, then carried out.
class Access {
 public:
  // The lock is taken before the owner is compared, so RecordError may append at once, and it is
  // held until the Access object goes out of scope. The mutex isn't recursive: a function holding
  // an Access must not call another one that makes its own for the same device, or the thread
  // blocks on itself. That is why the helpers here take the plain device pointer.
  Access(GfxDevice* device, const char* call) : device_(device), lock_(device->mutex) {
    const uint32_t self = Gfx_CurrentThreadId();
    // The owner is atomic because the ownership functions change it without taking the mutex.
    const uint32_t owner = device->owner.load(std::memory_order_acquire);
    if (owner != self)
      RecordError(device, call, owner == 0 ? "device has no owner" : "call from a thread that does not own the device");
  }
  GfxDevice* operator->() const { return device_; }

 private:
  GfxDevice* device_;
  std::lock_guard<std::mutex> lock_;
};

// A recording device refuses commands once its buffer is full.
bool Record(GfxDevice* d, const char* call, uint64_t bytes) {
  // Other device types have no budget, so for them every command is accepted.
  if (d->type != kGfxDeviceCommandBuffer) return true;
  if (!d->recording) {
    RecordError(d, call, "recording device without a command buffer");
    return false;
  }
  // Comparing with the space left, instead of adding to `used`, can't overflow. It relies on
  // `used` never exceeding `size`, which this test maintains. With size 64 and used 48, a 16-byte
  // command still fits and brings used to 64; the next one is refused and leaves used as it is.
  if (bytes > d->recording->size - d->recording->used) {
    RecordError(d, call, "command buffer full");
    return false;
  }
  // The cast loses nothing: bytes has just been shown to be no larger than a 32-bit size.
  d->recording->used += static_cast<uint32_t>(bytes);
  return true;
}

// Appends to the frame in progress, which Gfx_Swap later moves to the completed frames. Needs the
// device mutex. The thread noted is the one making the call, which may differ from the owner.
void Push(GfxDevice* d, Event event) {
  event.thread = Gfx_CurrentThreadId();
  d->frame.push_back(std::move(event));
}

// Takes four floats in red, green, blue, alpha order and puts alpha in the top byte. {1, 0, 0,
// 0.5} gives 0x80FF0000, since 0.5 * 255 + 0.5 is 128.
uint32_t PackArgb(const float* c) {
  auto channel = [](float v) -> uint32_t {
    // Written as a negation so that NaN, for which each comparison is false, also ends up as 0 and
    // doesn't reach the integer conversion.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
  };
  return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

// The way back from PackArgb, again in red, green, blue, alpha order. 0x80FF0000 gives {1, 0, 0,
// 128/255}, so an alpha of 0.5 comes back as about 0.502.
std::array<float, 4> UnpackArgb(uint32_t argb) {
  return {((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
          (argb >> 24) / 255.0f};
}

// Clamps a rectangle to the surface; false when nothing is left.
bool Clip(const GfxRect& r, uint32_t width, uint32_t height, GfxRect* out) {
  const int32_t left = std::max(r.left, 0), top = std::max(r.top, 0);
  // The comparison is done in 64 bits because the extents are unsigned and the edges signed. The
  // result is no larger than the edge itself, so it fits back into 32 bits. On a 32 by 16 surface,
  // {-8, 0, 40, 20} becomes {0, 0, 32, 16}.
  const int32_t right = std::min<int64_t>(r.right, width), bottom = std::min<int64_t>(r.bottom, height);
  // Empty and inverted rectangles end here too, and `out` is then left unwritten.
  if (left >= right || top >= bottom) return false;
  *out = {left, top, right, bottom};
  return true;
}

// Surfaces can be made by callers too: only memory that matches the extents is touched.
bool Usable(const GfxSurface* s) {
  // A width above zero allows the division pitch / width that gives the bytes per texel, and a
  // pitch of at least the width keeps that result from being zero. Code that touches pixels relies
  // on both.
  return s->width && s->height && s->pitch >= s->width &&
         s->pixels.size() >= static_cast<size_t>(s->pitch) * s->height;
}

// `count` texels of `bytes` bytes each, each the value's bytes over and over (its first 16 bytes, for a
// surface whose rows are wider than its texels say).
void FillTexels(uint8_t* out, size_t count, uint32_t bytes, uint32_t value) {
  // Without this, a zero count would still write the first texel.
  if (count == 0 || bytes == 0) return;
  constexpr uint32_t kPattern = 16;
  // Builds the first texel, lowest byte of the value first, starting over after four bytes. A
  // 2-byte texel gets the low half of the value, and an 8-byte texel gets the value twice.
  for (uint32_t i = 0; i < std::min(bytes, kPattern); ++i) out[i] = static_cast<uint8_t>(value >> (8 * (i % 4)));
  if (bytes > kPattern) {
    // Wide texels are written one at a time, so the bytes after the first 16 in each keep what
    // they held.
    for (size_t t = 1; t < count; ++t) std::memcpy(out + t * bytes, out, kPattern);
    return;
  }
  const size_t total = count * bytes;
  // Each pass copies what is already filled, so the filled part doubles and the two ranges don't
  // overlap. Five texels of 4 bytes take copies of 4, 8 and 4 bytes to reach 20. `done` stays a
  // multiple of the texel size up to the last pass, which keeps the pattern aligned.
  for (size_t done = bytes; done < total;) {
    const size_t n = std::min(done, total - done);
    std::memcpy(out + done, out, n);
    done += n;
  }
}

// Writes pixels directly and doesn't look at `filled`. A surface still marked as filled must go
// through WriteOut first, or the pending value would later cover this rectangle.
void FillRect(GfxSurface* s, const GfxRect& rect, uint32_t value) {
  GfxRect r;
  if (!Usable(s) || !Clip(rect, s->width, s->height, &r)) return;
  // The texel size comes from the surface's pitch, not from its format: a pitch of 256 at width 64
  // means 4 bytes.
  const uint32_t bytes = s->pitch / s->width;
  // One row of the rectangle is filled texel by texel, the others copied from it.
  const size_t offset = static_cast<size_t>(r.left) * bytes;
  // Only the bytes inside the rectangle are copied from row to row; those to its left and right
  // stay as they were.
  const size_t row_bytes = static_cast<size_t>(r.right - r.left) * bytes;
  uint8_t* first = &s->pixels[static_cast<size_t>(r.top) * s->pitch + offset];
  FillTexels(first, static_cast<size_t>(r.right - r.left), bytes, value);
  for (int32_t y = r.top + 1; y < r.bottom; ++y)
    std::memcpy(&s->pixels[static_cast<size_t>(y) * s->pitch + offset], first, row_bytes);
}

// A surface cleared all over holds its value without its memory being written; part of it cleared, or its
// texels copied texel by texel, the memory is written first.
void WriteOut(GfxSurface* s) {
  // Nothing is pending, so the pixels are already current.
  if (!s->filled) return;
  s->filled = false;
  // `fill` itself is kept after the write; it just stops counting as the surface's content once
  // `filled` is false.
  FillRect(s, {0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height)}, s->fill);
}

uint32_t DepthWord(float depth, uint32_t stencil) {
  // NaN is replaced before the clamp, because clamp's comparisons would let it through and
  // converting it to an integer is undefined. The stencil is cut to its low byte so that it can't
  // spill into the depth bits.
  const float d = std::clamp(std::isnan(depth) ? 0.0f : depth, 0.0f, 1.0f);
  return static_cast<uint32_t>(d * 16777215.0f + 0.5f) << 8 | (stencil & 0xFF);
}

// Changes surface memory only; it logs no event and tells the backend nothing. DoClear, DoResolve
// and Gfx_BeginTiling do that in their own way, which keeps one call from showing up as two.
void ClearSurfaces(GfxDevice* d, uint32_t count, const GfxRect* rects, uint32_t flags, uint32_t argb, float depth,
                   uint32_t stencil) {
  auto each_rect = [&](GfxSurface* s, uint32_t value) {
    if (!s || !Usable(s)) return;
    // No rectangles means the whole surface, and so does a count without an array. The value is
    // just noted, which makes a full clear cheap whatever the surface's size, and any earlier
    // pending value is dropped since none of it would remain visible.
    if (count == 0 || !rects) {
      s->filled = true;
      s->fill = value;
      return;
    }
    // A surface cleared to A and then partly to B must hold A outside the rectangles, so the
    // pending A is written before B.
    WriteOut(s);
    for (uint32_t i = 0; i < count; ++i) FillRect(s, rects[i], value);
  };
  // The flag of target i is kGfxClearTarget0 shifted left by i. Unbound targets are skipped inside
  // each_rect.
  for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i)
    if (flags & (kGfxClearTarget0 << i)) each_rect(d->targets[i], argb);
  if (flags & (kGfxClearDepth | kGfxClearStencil)) each_rect(d->depth_stencil, DepthWord(depth, stencil));
}

// Shared by both public clears. The colour comes in two forms: packed for surface memory, and as
// floats for the backend, which thereby gets values that haven't been rounded to 8 bits. The event
// keeps both.
void DoClear(GfxDevice* d, const char* call, uint32_t count, const GfxRect* rects, uint32_t flags,
             const std::array<float, 4>& colour, uint32_t argb, float depth, uint32_t stencil) {
  // Asked before anything is changed, so a refused clear leaves memory, backend and log untouched.
  if (!Record(d, call, kCommandBytes)) return;
  ClearSurfaces(d, count, rects, flags, argb, depth, stencil);
  if (d->backend) d->backend->RecordClear(*d, rects ? count : 0, rects, flags, colour, depth, stencil);
  Event e{EventKind::kClear};
  // The count is logged as 0 when there is no array, matching the clear of the whole surface that
  // was carried out.
  e.clear = {flags, rects ? count : 0, colour, argb, depth, stencil};
  Push(d, std::move(e));
}

// Copies the source rectangle of a colour target (or the depth buffer) into a texture level, then clears the
// source as the flags ask.
void DoResolve(GfxDevice* d, const char* call, EventKind kind, uint32_t flags, const GfxRect* source,
               GfxTexture* destination, const GfxPoint* point, uint32_t level, const float* clear_colour,
               float clear_depth, uint32_t clear_stencil) {
  if (!Record(d, call, kCommandBytes)) return;
  // The masked value is either a colour target's index or kGfxResolveDepth. Anything else gives a
  // null source, which is reported below.
  const uint32_t which = flags & kGfxResolveSourceMask;
  GfxSurface* src = which == kGfxResolveDepth ? d->depth_stencil
                    : which < kGfxRenderTargetCount ? d->targets[which] : nullptr;
  // The event is filled in before the source is checked, so a resolve that can't copy is still
  // logged, next to its error.
  Event e{kind};
  e.resolve.flags = flags;
  e.resolve.whole_surface = source == nullptr;
  if (source) e.resolve.source = *source;
  e.resolve.source_surface = src;
  e.resolve.destination = destination;
  // A missing clear colour leaves the event's own initial values in place.
  if (clear_colour) std::copy(clear_colour, clear_colour + 4, e.resolve.clear_colour.begin());
  e.resolve.clear_depth = clear_depth;
  e.resolve.clear_stencil = clear_stencil;
  // Neither a bad source nor a destination without memory ends the function: the event is still
  // pushed and the clears at the end still run.
  if (!src || !Usable(src)) {
    RecordError(d, call, "no usable surface bound for the resolve source");
  } else if (destination) {
    gfx::internal::LevelInfo li;
    // A null destination skips all of this, so such a resolve serves only for its log entry, its
    // backend command and its clears.
    const GfxFormatInfo f = Gfx_GetFormatInfo(destination->format);
    // The level is checked here with the reading call; Gfx_GetLevelData, which asks for it to be
    // written, comes only once it is known that something will be copied. `li` is filled in only
    // when the first test passes.
    if (!Gfx_ReadLevelData(destination, level) || !gfx::internal::LevelLayout(*destination, level, &li)) {
      RecordError(d, call, "destination texture level has no memory");
    } else if (f.block_width == 1) {
      const GfxRect whole{0, 0, static_cast<int32_t>(src->width), static_cast<int32_t>(src->height)};
      GfxRect r;
      // A source rectangle wholly outside the surface copies nothing and isn't an error.
      if (Clip(source ? *source : whole, src->width, src->height, &r)) {
        const uint32_t src_bytes = src->pitch / src->width, dst_bytes = f.block_bytes;
        // Where sizes differ, the leading bytes are copied unconverted: from 8 to 4 bytes, the
        // first 4 are taken; from 4 to 8, the last 4 of the destination texel stay as they were.
        const uint32_t copy = std::min(src_bytes, dst_bytes);
        // The point is where the rectangle's top left corner lands in the level. It may be
        // negative, so 64-bit signed values are used from here on.
        const int64_t dx = point ? point->x : 0, dy = point ? point->y : 0;
        // The columns that land inside the level, copied row by row (texel by texel where sizes differ).
        const int64_t x_from = std::max<int64_t>(r.left, r.left - dx);
        // With a rectangle from 0 to 64, a level 64 wide and dx 16, columns 0 to 47 are copied and
        // land on 16 to 63. With dx -8, x_from is 8, and that column lands on 0. When nothing
        // lands inside, x_from is not below x_to and the loop below doesn't run.
        const int64_t x_to = std::min<int64_t>(r.right, r.left - dx + static_cast<int64_t>(li.width));
        // A source that holds one value all over gives it to every texel copied (whole texels only).
        const bool fill = src->filled && src_bytes == dst_bytes;
        // True when the copy covers each texel of the level: the first column lands on 0, the end
        // on the level's width, and the rows reach from the top edge or above it to the bottom
        // edge or past it.
        const bool whole_level = dx + (x_from - r.left) == 0 && dx + (x_to - r.left) == li.width && dy <= 0 &&
                                 dy + (r.bottom - r.top) >= li.height;
        // The level already holds this very value from an earlier resolve, and the texture's
        // version hasn't changed since, so the writing can be left out. Resolving the same plain
        // clear into the same texture frame after frame then costs no memory traffic.
        const bool done = fill && whole_level && destination->filled_level == level &&
                          destination->filled_value == src->fill && destination->filled_version == destination->version;
        // The rows below read src->pixels, which would be out of date while a clear is still
        // pending. When `fill` holds they aren't read, and the surface can stay unwritten.
        if (!fill) WriteOut(src);
        // The resolve writes the level, texels copied or found as they would be.
        uint8_t* texels = Gfx_GetLevelData(destination, level);
        // UINT32_MAX matches no real level, so a partial or ordinary copy withdraws the note. The
        // value and version stored next to it then have no effect.
        destination->filled_level = fill && whole_level ? level : UINT32_MAX;
        destination->filled_value = src->fill;
        // Read after Gfx_GetLevelData, so that if that call changes the version, the new one is
        // noted. An older number would make the comparison above fail the next time.
        destination->filled_version = destination->version;
        for (int32_t y = r.top; y < r.bottom && x_from < x_to && !done; ++y) {
          const int64_t ty = dy + (y - r.top);
          // Rows above or below the level are skipped one by one; columns were already limited by
          // x_from and x_to.
          if (ty < 0 || ty >= li.height) continue;
          // The first copied column is shifted by dx like the rest: with dx -8 and x_from 8 in a
          // rectangle starting at 0, writing begins at column 0.
          uint8_t* out = texels + ty * li.pitch + (dx + (x_from - r.left)) * dst_bytes;
          if (fill) {
            FillTexels(out, static_cast<size_t>(x_to - x_from), dst_bytes, src->fill);
            continue;
          }
          const uint8_t* in = &src->pixels[static_cast<size_t>(y) * src->pitch + static_cast<size_t>(x_from) * src_bytes];
          if (src_bytes == dst_bytes) {
            std::memcpy(out, in, static_cast<size_t>(x_to - x_from) * dst_bytes);
            continue;
          }
          // Steps through both rows at their own texel sizes and moves `copy` bytes for each
          // texel.
          for (int64_t x = x_from; x < x_to; ++x) std::memcpy(out + (x - x_from) * dst_bytes, in + (x - x_from) * src_bytes, copy);
        }
      }
    }
  }
  // The backend gets the clear flags and values along with the copy, so the clears below only have
  // to bring surface memory up to date.
  if (d->backend && src && Usable(src))
    d->backend->RecordResolve(*d, flags, source, destination, point, level, clear_colour, clear_depth, clear_stencil);
  Push(d, std::move(e));
  const float zero[4] = {0, 0, 0, 0};
  // The clears come last, since the copy needs the content from before them. With no colour given,
  // the target is cleared to zero in all four channels.
  if ((flags & kGfxResolveClearColour) && which < kGfxRenderTargetCount)
    ClearSurfaces(d, 0, nullptr, kGfxClearTarget0 << which, PackArgb(clear_colour ? clear_colour : zero), 0, 0);
  if (flags & kGfxResolveClearDepth)
    ClearSurfaces(d, 0, nullptr, kGfxClearDepth | kGfxClearStencil, 0, clear_depth, clear_stencil);
}

// Takes no lock: the mutex is part of the object being deleted. It may run only when nobody else
// can reach the device, that is, after the last reference is gone or before creation has returned
// it.
void Destroy(GfxDevice* d) {
  // The backend goes first, while the resources bound to the device still have the device's
  // references.
  d->backend.reset();
  // Setting each slot to null gives back the reference it owned.
  for (auto& t : d->targets) Rebind<GfxSurface>(t, nullptr);
  Rebind<GfxSurface>(d->depth_stencil, nullptr);
  for (auto& t : d->textures) Rebind<GfxTexture>(t, nullptr);
  for (auto& s : d->streams) Rebind<GfxVertexBuffer>(s, nullptr);
  Rebind<GfxIndexBuffer>(d->indices, nullptr);
  Rebind<GfxVertexDeclaration>(d->declaration, nullptr);
  Rebind<GfxVertexShader>(d->vertex_shader, nullptr);
  Rebind<GfxPixelShader>(d->pixel_shader, nullptr);
  --g_live_devices;
  delete d;
}

}  // namespace

// ---- Threads ------------------------------------------------------------------------------------------

uint32_t Gfx_CurrentThreadId() {
  // Numbers are handed out in order of first call, starting at 1; 0 is kept for "no owner". The
  // map isn't trimmed when threads end, so a number isn't given to a second thread id. If the
  // system reuses an id, the new thread gets the number that id already had.
  static std::mutex mutex;
  static std::map<std::thread::id, uint32_t> ids;
  thread_local uint32_t id = 0;
  // The thread-local copy means the lock and the lookup are needed only on a thread's first call.
  if (id == 0) {
    std::lock_guard lock(mutex);
    // The size is read before the insertion: with two threads known, the next becomes 3. If the id
    // is already there, emplace adds nothing and returns the existing entry.
    auto [it, added] = ids.emplace(std::this_thread::get_id(), static_cast<uint32_t>(ids.size() + 1));
    id = it->second;
  }
  return id;
}

// Takes the device over at once, whoever owned it before, without waiting or reporting. The
// threads have to agree on the handover among themselves.
void Gfx_AcquireThreadOwnership(GfxDevice* device) {
  if (device) device->owner.store(Gfx_CurrentThreadId(), std::memory_order_seq_cst);
}

void Gfx_ReleaseThreadOwnership(GfxDevice* device) {
  if (!device) return;
  // A sequentially consistent exchange is the full barrier callers rely on before another thread takes over.
  device->owner.exchange(0, std::memory_order_seq_cst);
}

// Gives 0 both for a null device and for one that nobody owns at the moment.
uint32_t Gfx_QueryThreadOwnership(GfxDevice* device) { return device ? device->owner.load() : 0; }

// ---- Creation -----------------------------------------------------------------------------------------

int32_t Gfx_CreateDevice(uint32_t adapter, uint32_t device_type, void*, uint32_t, GfxPresentParameters* parameters,
                         GfxDevice** device) {
  if (!device) return kGfxFail;
  *device = nullptr;
  // The requested failure is tested first, so it is used up even when the other arguments would
  // have failed the call anyway. A null `device` returns earlier and leaves it armed.
  if (g_fail_create.exchange(false) || adapter != 0 ||
      (device_type != kGfxDeviceDisplay && device_type != kGfxDeviceCommandBuffer))
    return kGfxFail;
  auto* d = new (std::nothrow) GfxDevice;
  if (!d) return kGfxOutOfMemory;
  // Counted before anything further can fail, because Destroy, which the error path below calls,
  // counts down.
  ++g_live_devices;
  d->type = device_type;
  if (parameters) d->parameters = *parameters;
  SetDefaults(d);
  // The creating thread owns the device from the start and can use it without acquiring it.
  d->owner = Gfx_CurrentThreadId();
  // Recording devices get no backend, nor do display devices when drawing is off. A null backend
  // is a normal state, which is why each use tests for it.
  if (device_type == kGfxDeviceDisplay && gfx::output::Drawing()) {
    std::string why;
    d->backend = gfx::gl::DeviceBackend::Create(gfx::output::DrawingMode(), &why);
    static std::once_flag said;
    // Failing to get a context isn't a failure of creation. The flag is static, so the warning
    // appears once per process however many devices are made.
    if (!d->backend)
      std::call_once(said, [&] {
        quor::log::Write("gfx", quor::log::kWarning,
                         "No OpenGL context can be had ({}): the graphics device records its frames and does not draw them.",
                         why);
      });
  }
  const GfxPresentParameters& p = d->parameters;
  // Without parameters, or with a zero extent, the device starts with no targets bound, and the
  // caller must set them.
  if (parameters && p.back_buffer_width && p.back_buffer_height) {
    d->viewport = {0, 0, p.back_buffer_width, p.back_buffer_height, 0.0f, 1.0f};
    const GfxSurfaceParameters at{};
    GfxSurface* back = Gfx_CreateEdramSurface(p.back_buffer_width, p.back_buffer_height, p.back_buffer_format,
                                              p.multisample_type, &at);
    GfxSurface* depth = nullptr;
    if (back && p.enable_auto_depth_stencil) {
      // The back buffer starts at tile 0, so its size in tiles is where the depth buffer begins;
      // the two then lie one behind the other instead of overlapping.
      const GfxSurfaceParameters below{back->edram_size / kGfxEdramTileBytes, 0, 0};
      depth = Gfx_CreateEdramSurface(p.back_buffer_width, p.back_buffer_height, p.auto_depth_stencil_format,
                                     p.multisample_type, &below);
    }
    if (!back || (p.enable_auto_depth_stencil && !depth)) {
      // Neither surface is in a device slot yet, so Destroy wouldn't release them; it has to be
      // done here.
      if (back) Gfx_Resource_Release(back);
      if (depth) Gfx_Resource_Release(depth);
      Destroy(d);
      return kGfxFail;
    }
    d->targets[0] = back;  // the device holds the creation reference
    d->depth_stencil = depth;
  }
  *device = d;
  return kGfxOk;
}

// Returns the count after the increase. The counter is atomic, so neither this nor the release
// takes the device mutex.
uint32_t Gfx_Device_AddRef(GfxDevice* device) { return device ? ++device->references : 0; }

uint32_t Gfx_Device_Release(GfxDevice* device) {
  if (!device) return 0;
  uint32_t count = device->references.load();
  // A failed exchange reloads `count`, so the zero test is repeated with the current number. A
  // plain decrement could take a count of 0 below zero, where an unsigned value wraps around.
  do {
    if (count == 0) {
      quor::log::Write("gfx", quor::log::kError, "release of a device with no references left");
      return 0;
    }
  } while (!device->references.compare_exchange_weak(count, count - 1));
  // `count` is the value before this call's decrement, so 1 means the last reference has just
  // gone. Only one thread can see that, and it destroys the device outside any lock.
  if (count == 1) Destroy(device);
  return count - 1;
}

// The parameters are only stored, for gfx::control::RingBuffer to read back; nothing else here
// acts on them.
int32_t Gfx_SetRingBufferParameters(GfxDevice* device, const GfxRingBufferParameters* parameters) {
  if (!device || !parameters) return kGfxFail;
  Access d(device, "Gfx_SetRingBufferParameters");
  d->ring = *parameters;
  return kGfxOk;
}

int32_t Gfx_GetAdapterDeviceCaps(uint32_t adapter, uint32_t device_type, GfxCaps* caps) {
  // The requested failure is tested last here, so a call with a null `caps` or another adapter
  // doesn't use it up.
  if (!caps || adapter != 0 || g_fail_caps.exchange(false)) return kGfxFail;
  *caps = GfxCaps{};
  caps->device_type = device_type;
  caps->adapter = adapter;
  caps->max_texture_width = caps->max_texture_height = 8192;
  caps->max_volume_extent = 1024;
  // The counts come from the same constants that the setters check their indices against, so a
  // caller staying within these limits isn't refused.
  caps->max_simultaneous_textures = kGfxSamplerCount;
  caps->max_user_clip_planes = kGfxClipPlaneCount;
  caps->max_streams = kGfxStreamCount;
  caps->max_render_targets = kGfxRenderTargetCount;
  caps->max_primitive_count = 0x00FFFFFF;
  caps->max_vertex_index = 0x00FFFFFF;
  return kGfxOk;
}

// Returns null for size 0 or when memory runs out. The caller owns the buffer and frees it with
// Gfx_DestroyCommandBuffer; a device only keeps a plain pointer to it while recording.
GfxCommandBuffer* Gfx_CreateCommandBuffer(uint32_t size, uint32_t flags) {
  if (size == 0) return nullptr;
  auto* buffer = new (std::nothrow) GfxCommandBuffer;
  if (!buffer) return nullptr;
  // The size is a budget: Record counts bytes against it, and no command data is written to the
  // buffer here.
  buffer->size = size;
  buffer->flags = flags;
  return buffer;
}

void Gfx_DestroyCommandBuffer(GfxCommandBuffer* buffer) { delete buffer; }

int32_t Gfx_BeginCommandBuffer(GfxDevice* device, GfxCommandBuffer* buffer, uint32_t, uint64_t, uint64_t,
                               const GfxRect*, uint32_t) {
  if (!device || !buffer) return kGfxFail;
  Access d(device, "Gfx_BeginCommandBuffer");
  // The buffer's own flag is tested, so one that is recording on another device is refused as
  // well, and so is a second begin on the same device.
  if (d->type != kGfxDeviceCommandBuffer || buffer->recording) {
    RecordError(device, "Gfx_BeginCommandBuffer", "not a recording device, or the buffer is already recording");
    return kGfxFail;
  }
  // Starting a new buffer ends the previous one without a call to Gfx_EndCommandBuffer; its flag
  // has to be lowered or it could not be begun again.
  if (d->recording) d->recording->recording = false;
  // Each begin starts with the full budget; what an earlier recording used is forgotten.
  buffer->used = 0;
  buffer->recording = true;
  d->recording = buffer;
  return kGfxOk;
}

int32_t Gfx_EndCommandBuffer(GfxDevice* device, GfxCommandBuffer* buffer) {
  if (!device || !buffer) return kGfxFail;
  Access d(device, "Gfx_EndCommandBuffer");
  // Ending a buffer that isn't the current one fails without an error entry. After a successful
  // end, `used` keeps its value until the next begin.
  if (d->recording != buffer) return kGfxFail;
  buffer->recording = false;
  d->recording = nullptr;
  return kGfxOk;
}

// ---- Targets and states -------------------------------------------------------------------------------

void Gfx_SetRenderTarget(GfxDevice* device, uint32_t index, GfxSurface* surface) {
  if (!device) return;
  Access d(device, "Gfx_SetRenderTarget");
  if (index >= kGfxRenderTargetCount) return RecordError(device, "Gfx_SetRenderTarget", "index out of range");
  // The slot takes its own reference, so the caller keeps and later releases the one it had. Null
  // unbinds the target.
  Rebind(d->targets[index], surface);
}

GfxSurface* Gfx_GetRenderTarget(GfxDevice* device, uint32_t index) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetRenderTarget");
  if (index >= kGfxRenderTargetCount) return nullptr;
  GfxSurface* s = d->targets[index];
  // The caller gets a reference of its own and must release it. It is added under the lock, so the
  // surface can't be unbound and freed in between.
  if (s) Gfx_Resource_AddRef(s);
  return s;
}

void Gfx_SetDepthStencilSurface(GfxDevice* device, GfxSurface* surface) {
  if (!device) return;
  Access d(device, "Gfx_SetDepthStencilSurface");
  Rebind(d->depth_stencil, surface);
}

GfxSurface* Gfx_GetDepthStencilSurface(GfxDevice* device) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetDepthStencilSurface");
  GfxSurface* s = d->depth_stencil;
  // As with Gfx_GetRenderTarget, the reference added here belongs to the caller.
  if (s) Gfx_Resource_AddRef(s);
  return s;
}

void Gfx_SetViewport(GfxDevice* device, const GfxViewport* viewport) {
  if (!device || !viewport) return;
  Access d(device, "Gfx_SetViewport");
  d->viewport = *viewport;
}

void Gfx_GetViewport(GfxDevice* device, GfxViewport* viewport) {
  if (!device || !viewport) return;
  Access d(device, "Gfx_GetViewport");
  *viewport = d->viewport;
}

// Any value is stored as given; only the state's index is checked. A draw picks the states up when
// DrawEvent copies the whole array.
void Gfx_SetRenderState(GfxDevice* device, GfxRenderState state, uint32_t value) {
  if (!device) return;
  Access d(device, "Gfx_SetRenderState");
  if (state >= kGfxRsCount) return RecordError(device, "Gfx_SetRenderState", "unknown render state");
  d->states[state] = value;
}

uint32_t Gfx_GetRenderState(GfxDevice* device, GfxRenderState state) {
  if (!device) return 0;
  Access d(device, "Gfx_GetRenderState");
  // An unknown state reads as 0 and records no error, unlike the setter.
  return state < kGfxRsCount ? d->states[state] : 0;
}

// Makes a named setter and getter for one state. They take no Access themselves, because the
// function they forward to locks the non-recursive mutex. Errors therefore carry the name of the
// general call.
#define GFX_RENDER_STATE(Name, State)                                                          \
  void Gfx_Set##Name(GfxDevice* device, uint32_t value) { Gfx_SetRenderState(device, State, value); } \
  uint32_t Gfx_Get##Name(GfxDevice* device) { return Gfx_GetRenderState(device, State); }
GFX_RENDER_STATE(ZEnable, kGfxRsZEnable)
GFX_RENDER_STATE(ZWriteEnable, kGfxRsZWriteEnable)
GFX_RENDER_STATE(ZFunc, kGfxRsZFunc)
GFX_RENDER_STATE(CullMode, kGfxRsCullMode)
GFX_RENDER_STATE(AlphaTestEnable, kGfxRsAlphaTestEnable)
GFX_RENDER_STATE(AlphaFunc, kGfxRsAlphaFunc)
GFX_RENDER_STATE(AlphaRef, kGfxRsAlphaRef)
GFX_RENDER_STATE(AlphaBlendEnable, kGfxRsAlphaBlendEnable)
GFX_RENDER_STATE(SrcBlend, kGfxRsSrcBlend)
GFX_RENDER_STATE(DestBlend, kGfxRsDestBlend)
GFX_RENDER_STATE(BlendOp, kGfxRsBlendOp)
GFX_RENDER_STATE(ColorWriteEnable, kGfxRsColorWriteEnable)
GFX_RENDER_STATE(HiZEnable, kGfxRsHiZEnable)
GFX_RENDER_STATE(HiZWriteEnable, kGfxRsHiZWriteEnable)
GFX_RENDER_STATE(ViewportEnable, kGfxRsViewportEnable)
GFX_RENDER_STATE(ClipPlaneEnable, kGfxRsClipPlaneEnable)
GFX_RENDER_STATE(BackendControlMode, kGfxRsBackendControlMode)
#undef GFX_RENDER_STATE

void Gfx_SetUnmappedRenderState(GfxDevice* device, uint32_t state, uint32_t value) {
  if (!device) return;
  Access d(device, "Gfx_SetUnmappedRenderState");
  if (state >= kGfxUnmappedRenderStates) return RecordError(device, "Gfx_SetUnmappedRenderState", "unknown state");
  d->unmapped[state] = value;
}

uint32_t Gfx_GetUnmappedRenderState(GfxDevice* device, uint32_t state) {
  if (!device) return 0;
  Access d(device, "Gfx_GetUnmappedRenderState");
  return state < kGfxUnmappedRenderStates ? d->unmapped[state] : 0;
}

void Gfx_SetClipPlane(GfxDevice* device, uint32_t index, const float* plane) {
  if (!device || !plane) return;
  Access d(device, "Gfx_SetClipPlane");
  if (index >= kGfxClipPlaneCount) return RecordError(device, "Gfx_SetClipPlane", "index out of range");
  // Reads exactly four floats from the caller.
  std::copy(plane, plane + 4, d->clip_planes[index].begin());
}

void Gfx_GetClipPlane(GfxDevice* device, uint32_t index, float* plane) {
  // A bad index is dropped silently and leaves the caller's four floats as they were.
  if (!device || !plane || index >= kGfxClipPlaneCount) return;
  Access d(device, "Gfx_GetClipPlane");
  std::copy(d->clip_planes[index].begin(), d->clip_planes[index].end(), plane);
}

void Gfx_SetShaderGprAllocation(GfxDevice* device, uint32_t, uint32_t vertex_registers, uint32_t pixel_registers) {
  if (!device) return;
  Access d(device, "Gfx_SetShaderGprAllocation");
  // Zero for both asks for the even split, 64 and 64. A zero for just one of them is taken
  // literally, so 0 and 128 is valid.
  if (vertex_registers == 0 && pixel_registers == 0) vertex_registers = pixel_registers = 64;
  // 96 and 32 add up to 128 and are accepted; 96 and 48 make 144, which is reported and leaves the
  // previous split in force.
  if (vertex_registers + pixel_registers > 128)
    return RecordError(device, "Gfx_SetShaderGprAllocation", "more than 128 registers");
  d->vertex_registers = vertex_registers;
  d->pixel_registers = pixel_registers;
}

void Gfx_GetShaderGprAllocation(GfxDevice* device, uint32_t* vertex_registers, uint32_t* pixel_registers) {
  if (!device) return;
  Access d(device, "Gfx_GetShaderGprAllocation");
  if (vertex_registers) *vertex_registers = d->vertex_registers;
  if (pixel_registers) *pixel_registers = d->pixel_registers;
}

void Gfx_SetSamplerState(GfxDevice* device, uint32_t sampler, GfxSamplerState state, uint32_t value) {
  if (!device) return;
  Access d(device, "Gfx_SetSamplerState");
  if (sampler >= kGfxSamplerCount || state >= kGfxSsCount)
    return RecordError(device, "Gfx_SetSamplerState", "sampler or state out of range");
  d->samplers[sampler][state] = value;
  // Samplers count from the top bit down: sampler 0 sets 0x80000000 and sampler 3 sets 0x10000000.
  // The bits gather until the next accepted draw takes them in DrawEvent.
  d->fetch_dirty |= 0x80000000u >> sampler;
}

uint32_t Gfx_GetSamplerState(GfxDevice* device, uint32_t sampler, GfxSamplerState state) {
  if (!device) return 0;
  Access d(device, "Gfx_GetSamplerState");
  return sampler < kGfxSamplerCount && state < kGfxSsCount ? d->samplers[sampler][state] : 0;
}

// These shorthands go through Gfx_SetSamplerState, so range check, locking and the dirty bit are
// handled there.
void Gfx_SetSamplerMinFilter(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsMinFilter, v); }
void Gfx_SetSamplerMagFilter(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsMagFilter, v); }
void Gfx_SetSamplerMipFilter(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsMipFilter, v); }
void Gfx_SetSamplerAddressU(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsAddressU, v); }
void Gfx_SetSamplerAddressV(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsAddressV, v); }
void Gfx_SetSamplerLodBias(GfxDevice* d, uint32_t s, uint32_t v) { Gfx_SetSamplerState(d, s, kGfxSsLodBias, v); }

void Gfx_SetTexture(GfxDevice* device, uint32_t sampler, GfxTexture* texture, uint32_t dirty_bit) {
  if (!device) return;
  Access d(device, "Gfx_SetTexture");
  if (sampler >= kGfxSamplerCount) return RecordError(device, "Gfx_SetTexture", "sampler out of range");
  Rebind(d->textures[sampler], texture);
  // The bit is the caller's and isn't derived from `sampler`. It is added even when the same
  // texture is set again and Rebind does nothing.
  d->fetch_dirty |= dirty_bit;
}

GfxTexture* Gfx_GetTexture(GfxDevice* device, uint32_t sampler) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetTexture");
  // No reference is added, unlike in Gfx_GetRenderTarget: the caller must not release the result,
  // and it is sure to stay alive only while the device or someone else holds it.
  return sampler < kGfxSamplerCount ? d->textures[sampler] : nullptr;
}

void Gfx_SetVertexDeclaration(GfxDevice* device, GfxVertexDeclaration* declaration) {
  if (!device) return;
  Access d(device, "Gfx_SetVertexDeclaration");
  Rebind(d->declaration, declaration);
}

GfxVertexDeclaration* Gfx_GetVertexDeclaration(GfxDevice* device) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetVertexDeclaration");
  // Borrowed from the device, without an added reference.
  return d->declaration;
}

void Gfx_SetStreamSource(GfxDevice* device, uint32_t stream, GfxVertexBuffer* buffer, uint32_t offset,
                         uint32_t stride) {
  if (!device) return;
  Access d(device, "Gfx_SetStreamSource");
  if (stream >= kGfxStreamCount) return RecordError(device, "Gfx_SetStreamSource", "stream out of range");
  Rebind(d->streams[stream], buffer);
  // Offset and stride are stored whether or not a buffer is bound. Gfx_DrawVertices uses those of
  // stream 0 for its bounds check.
  d->stream_offsets[stream] = offset;
  d->stream_strides[stream] = stride;
}

void Gfx_SetIndices(GfxDevice* device, GfxIndexBuffer* buffer) {
  if (!device) return;
  Access d(device, "Gfx_SetIndices");
  Rebind(d->indices, buffer);
}

GfxIndexBuffer* Gfx_GetIndices(GfxDevice* device) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetIndices");
  return d->indices;
}

void Gfx_SetVertexShader(GfxDevice* device, GfxVertexShader* shader) {
  if (!device) return;
  Access d(device, "Gfx_SetVertexShader");
  Rebind(d->vertex_shader, shader);
}

GfxVertexShader* Gfx_GetVertexShader(GfxDevice* device) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetVertexShader");
  return d->vertex_shader;
}

void Gfx_SetPixelShader(GfxDevice* device, GfxPixelShader* shader) {
  if (!device) return;
  Access d(device, "Gfx_SetPixelShader");
  Rebind(d->pixel_shader, shader);
}

GfxPixelShader* Gfx_GetPixelShader(GfxDevice* device) {
  if (!device) return nullptr;
  Access d(device, "Gfx_GetPixelShader");
  return d->pixel_shader;
}

void Gfx_SetShaderConstants(GfxDevice* device, std::shared_ptr<const GfxShaderConstants> constants) {
  if (!device) return;
  Access d(device, "Gfx_SetShaderConstants");
  // Replaces the whole set at once. The data is const through this pointer, so a change of
  // constants means passing a new set.
  d->constants = std::move(constants);
}

// ---- Clears and draws ---------------------------------------------------------------------------------

void Gfx_Clear(GfxDevice* device, uint32_t rect_count, const GfxRect* rects, uint32_t flags, uint32_t colour,
               float depth, uint32_t stencil) {
  if (!device) return;
  Access d(device, "Gfx_Clear");
  // The packed colour goes to surface memory exactly as given; only the backend and the event need
  // the unpacked floats.
  DoClear(device, "Gfx_Clear", rect_count, rects, flags, UnpackArgb(colour), colour, depth, stencil);
}

void Gfx_ClearF(GfxDevice* device, uint32_t flags, const GfxRect* rect, const float* colour, float depth,
                uint32_t stencil) {
  if (!device) return;
  Access d(device, "Gfx_ClearF");
  // Starts at zero, so a missing colour clears to zero in all channels, alpha included.
  std::array<float, 4> c{};
  if (colour) std::copy(colour, colour + 4, c.begin());
  // One optional rectangle here becomes a count of 1 or 0, and 0 means the whole surface.
  DoClear(device, "Gfx_ClearF", rect ? 1 : 0, rect, flags, c, PackArgb(c.data()), depth, stencil);
}

namespace {

// Copies the device state as it is at this draw, so later setters don't alter what the log says.
// It also uses up fetch_dirty, so it must be called once per draw and only after all checks have
// passed; a refused draw leaves the bits for the next one.
Event DrawEvent(GfxDevice* d, uint32_t primitive, uint32_t count) {
  Event e{EventKind::kDraw};
  auto& r = e.draw;
  r.primitive = primitive;
  r.vertex_count = count;
  r.primitive_count = Gfx_PrimitiveCount(primitive, count);
  r.render_states = d->states;
  r.unmapped_states = d->unmapped;
  r.textures = d->textures;
  r.sampler_states = d->samplers;
  r.fetch_dirty = d->fetch_dirty;
  d->fetch_dirty = 0;
  // Resources are noted by pointer and no reference is added here. The event tells which object
  // was bound but doesn't keep it alive.
  r.declaration = d->declaration;
  r.stream0 = d->streams[0];
  r.indices = d->indices;
  r.vertex_shader = d->vertex_shader;
  r.pixel_shader = d->pixel_shader;
  r.render_targets = d->targets;
  r.depth_stencil = d->depth_stencil;
  r.viewport = d->viewport;
  r.tiling = d->tiling;
  r.constants = d->constants;
  return e;
}

// A count of zero primitives covers both an unknown type and too few vertices, so the draws stop
// here before anything is charged or logged.
bool CheckPrimitive(GfxDevice* d, const char* call, uint32_t primitive, uint32_t count) {
  if (Gfx_PrimitiveCount(primitive, count) == 0) {
    RecordError(d, call, "unknown primitive type or too few vertices");
    return false;
  }
  return true;
}

}  // namespace

void Gfx_DrawVertices(GfxDevice* device, uint32_t primitive, uint32_t start_vertex, uint32_t vertex_count) {
  if (!device) return;
  Access d(device, "Gfx_DrawVertices");
  if (!CheckPrimitive(device, "Gfx_DrawVertices", primitive, vertex_count)) return;
  // With no buffer in stream 0 there is nothing to measure against, and the draw goes ahead.
  if (GfxVertexBuffer* vb = d->streams[0]) {
    // Computed in 64 bits so that large starts and counts can't wrap past the check. Offset 32,
    // start 10, count 6 and stride 16 need 32 + 16 * 16 = 288 bytes in the buffer.
    const uint64_t end = d->stream_offsets[0] + (static_cast<uint64_t>(start_vertex) + vertex_count) * d->stream_strides[0];
    if (end > vb->bytes.size()) return RecordError(device, "Gfx_DrawVertices", "vertices past the end of stream 0");
  }
  // Charged after the checks, so a refused draw takes nothing from the command buffer.
  if (!Record(device, "Gfx_DrawVertices", kCommandBytes)) return;
  Event e = DrawEvent(device, primitive, vertex_count);
  e.draw.start = start_vertex;
  e.draw.stride = d->stream_strides[0];
  Push(device, std::move(e));
  if (d->backend) d->backend->RecordDraw(*device, {primitive, vertex_count, start_vertex, 0, false, nullptr, 0, 0});
}

void Gfx_DrawVerticesUP(GfxDevice* device, uint32_t primitive, uint32_t vertex_count, const void* vertices,
                        uint32_t stride) {
  if (!device) return;
  Access d(device, "Gfx_DrawVerticesUP");
  if (!CheckPrimitive(device, "Gfx_DrawVerticesUP", primitive, vertex_count)) return;
  // The product of two 32-bit numbers is formed in 64 bits, so the size limit below sees the true
  // value. 65536 vertices of 256 bytes are exactly 16777216 and still pass.
  const uint64_t bytes = static_cast<uint64_t>(vertex_count) * stride;
  if (!vertices || stride == 0 || bytes > kMaxUserVertexBytes)
    return RecordError(device, "Gfx_DrawVerticesUP", "no vertex data, zero stride or too many vertex bytes");
  // The vertices travel with the command, so they count as well: 3 vertices of 20 bytes cost 16 +
  // 60 = 76 bytes.
  if (!Record(device, "Gfx_DrawVerticesUP", kCommandBytes + bytes)) return;
  Event e = DrawEvent(device, primitive, vertex_count);
  e.draw.user_vertices = true;
  e.draw.stride = stride;
  const auto* p = static_cast<const uint8_t*>(vertices);
  // The log keeps its own copy, as the caller may reuse its memory once the call returns.
  e.draw.vertices.assign(p, p + bytes);
  Push(device, std::move(e));
  if (d->backend)
    d->backend->RecordDraw(*device, {primitive, vertex_count, 0, 0, false, p, static_cast<uint32_t>(bytes), stride});
}

void Gfx_DrawIndexedVertices(GfxDevice* device, uint32_t primitive, int32_t base_vertex, uint32_t start_index,
                             uint32_t index_count) {
  if (!device) return;
  Access d(device, "Gfx_DrawIndexedVertices");
  if (!CheckPrimitive(device, "Gfx_DrawIndexedVertices", primitive, index_count)) return;
  if (!Record(device, "Gfx_DrawIndexedVertices", kCommandBytes)) return;
  // For an indexed draw, the number of indices takes the place of the vertex count, in the
  // primitive count too.
  Event e = DrawEvent(device, primitive, index_count);
  e.draw.indexed = true;
  e.draw.start = start_index;
  e.draw.base_vertex = base_vertex;
  Push(device, std::move(e));
  if (d->backend) d->backend->RecordDraw(*device, {primitive, index_count, start_index, base_vertex, true, nullptr, 0, 0});
}

// ---- Tiling, resolves, presentation -------------------------------------------------------------------------

void Gfx_BeginTiling(GfxDevice* device, uint32_t flags, uint32_t tile_count, const GfxRect* tile_rects,
                     const float* clear_colour, float clear_depth, uint32_t clear_stencil) {
  if (!device) return;
  Access d(device, "Gfx_BeginTiling");
  // Tilings don't nest. Each check comes before `tiling` is set, so a refused begin leaves the
  // device outside tiling.
  if (d->tiling) return RecordError(device, "Gfx_BeginTiling", "already tiling");
  if (tile_count == 0 || !tile_rects) return RecordError(device, "Gfx_BeginTiling", "no tiles");
  if (!Record(device, "Gfx_BeginTiling", kCommandBytes)) return;
  d->tiling = true;
  d->tiled_width = d->tiled_height = 0;
  for (uint32_t i = 0; i < tile_count; ++i) {
    // The tiled area reaches from the origin to the furthest right and bottom edge of any tile.
    // Tiles {0, 0, 1280, 256} and {0, 256, 1280, 512} give 1280 by 512. Negative edges count as 0,
    // since the cast to unsigned would turn them into huge sizes.
    d->tiled_width = std::max<uint32_t>(d->tiled_width, static_cast<uint32_t>(std::max(tile_rects[i].right, 0)));
    d->tiled_height = std::max<uint32_t>(d->tiled_height, static_cast<uint32_t>(std::max(tile_rects[i].bottom, 0)));
  }
  Event e{EventKind::kBeginTiling};
  e.resolve.flags = flags;
  e.resolve.tile_count = tile_count;
  if (clear_colour) std::copy(clear_colour, clear_colour + 4, e.resolve.clear_colour.begin());
  e.resolve.clear_depth = clear_depth;
  e.resolve.clear_stencil = clear_stencil;
  // Taken from the event, where a missing colour has already become its initial values, and before
  // the event is moved into the log.
  const uint32_t argb = PackArgb(e.resolve.clear_colour.data());
  const std::array<float, 4> colour = e.resolve.clear_colour;
  Push(device, std::move(e));
  // Each tile starts cleared.
  const uint32_t all = kGfxClearTarget0 | kGfxClearDepth | kGfxClearStencil;
  // Done directly instead of through DoClear: the begin event already carries the clear values,
  // and a second charge and a separate clear event would appear otherwise.
  ClearSurfaces(device, 0, nullptr, all, argb, clear_depth, clear_stencil);
  if (d->backend) d->backend->RecordClear(*device, 0, nullptr, all, colour, clear_depth, clear_stencil);
}

void Gfx_EndTiling(GfxDevice* device, uint32_t resolve_flags, const GfxRect* rects, GfxTexture* destination,
                   const float* clear_colour, float clear_depth, uint32_t clear_stencil, const void*) {
  if (!device) return;
  Access d(device, "Gfx_EndTiling");
  if (!d->tiling) return RecordError(device, "Gfx_EndTiling", "not tiling");
  // The resolve still belongs to the tiles: it gathers them all into the destination.
  DoResolve(device, "Gfx_EndTiling", EventKind::kEndTiling, resolve_flags, rects, destination, nullptr, 0,
            clear_colour, clear_depth, clear_stencil);
  // Lowered after the resolve, so the backend still sees the device as tiling while it records it.
  // It happens even when the resolve was refused or found no source, so the next Gfx_BeginTiling
  // isn't blocked.
  d->tiling = false;
}

void Gfx_Resolve(GfxDevice* device, uint32_t flags, const GfxRect* source, GfxTexture* destination,
                 const GfxPoint* destination_point, uint32_t destination_level, uint32_t, const float* clear_colour,
                 float clear_depth, uint32_t clear_stencil, const void*) {
  if (!device) return;
  Access d(device, "Gfx_Resolve");
  DoResolve(device, "Gfx_Resolve", EventKind::kResolve, flags, source, destination, destination_point,
            destination_level, clear_colour, clear_depth, clear_stencil);
}

void Gfx_FlushBeforeSwap(GfxDevice* device) {
  if (!device) return;
  Access d(device, "Gfx_FlushBeforeSwap");
  // Only a mark: the next Gfx_Swap copies it into its present event and resets it.
  d->flushed = true;
}

void Gfx_Swap(GfxDevice* device, GfxTexture* front_buffer, uint32_t flags) {
  if (!device) return;
  // Declared outside the locked block so that both outlive it and can be used after the mutex is
  // released.
  gfx::gl::RecordedFrame frame;
  std::shared_ptr<gfx::gl::WindowFeed> window;
  {
    Access d(device, "Gfx_Swap");
    // Leaves the whole function, so a recording device neither completes a frame nor waits for the
    // display.
    if (d->type != kGfxDeviceDisplay) return RecordError(device, "Gfx_Swap", "not a display device");
    Event e{EventKind::kPresent};
    e.present = {front_buffer, flags, d->flushed};
    // Pushed before the frame is moved away, which makes the present the last event of the frame
    // it ends.
    Push(device, std::move(e));
    // Fills `frame` and returns the window's feed. The shared pointer keeps the feed alive once
    // the lock is gone, whatever happens to the device by then.
    if (d->backend) window = d->backend->Present(*device, front_buffer, &frame);
    d->flushed = false;
    d->completed.push_back(std::move(d->frame));
    // A moved-from vector is valid but its content is unspecified; clearing it makes the next
    // frame start empty.
    d->frame.clear();
    while (d->completed.size() > gfx::control::kKeptFrames) d->completed.pop_front();
    ++d->presented;
    // Counts for all devices together. Relaxed order is enough because nothing else is
    // synchronised through this number.
    g_presents.fetch_add(1, std::memory_order_relaxed);
  }
  // The window takes the frame with the device free for other threads: it may have to catch up first.
  if (window) window->Hand(std::move(frame));
  // The display shows the frame at its next vertical blank (the game asks for presentation interval
  // one); the caller waits for it, with the device free for other threads meanwhile.
  quor::kernel::WaitForVerticalBlank();
}

void Gfx_SetGammaRamp(GfxDevice* device, uint32_t, const GfxGammaRamp* ramp) {
  if (!device || !ramp) return;
  Access d(device, "Gfx_SetGammaRamp");
  // The display is reprogrammed only for a ramp that differs from the one in use.
  if (std::memcmp(&d->gamma, ramp, sizeof *ramp) == 0) return;
  d->gamma = *ramp;
  // Counts real changes: setting the same ramp twice adds one, and setting the straight ramp from
  // SetDefaults on a new device adds none.
  ++d->gamma_updates;
}

// ---- Control ------------------------------------------------------------------------------------------

namespace gfx::control {

// The functions here lock the mutex directly instead of through Access, so a test may look at a
// device from a thread that doesn't own it without adding an error. The result is a copy that
// later calls don't change. The device must not be null.
std::vector<Event> CurrentFrame(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->frame;
}

std::vector<DrawRecord> CurrentFrameDraws(GfxDevice* device, size_t from) {
  std::lock_guard lock(device->mutex);
  std::vector<DrawRecord> out;
  // `from` is a position among all events, not among the draws. For clear, draw, draw, resolve, a
  // `from` of 2 returns just the second draw; one past the end returns nothing.
  for (size_t i = from; i < device->frame.size(); ++i)
    if (device->frame[i].kind == EventKind::kDraw) out.push_back(device->frame[i].draw);
  return out;
}

std::vector<std::vector<Event>> CompletedFrames(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  // Oldest first, and no more than kKeptFrames, since Gfx_Swap drops the oldest ones. The frame
  // still being recorded isn't included.
  return {device->completed.begin(), device->completed.end()};
}

uint64_t FramesPresented(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->presented;
}

// Goes on counting across devices and isn't lowered when one is destroyed, unlike FramesPresented,
// which belongs to a single device.
uint64_t PresentsInProcess() { return g_presents.load(std::memory_order_relaxed); }

std::vector<DeviceError> Errors(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->errors;
}

void ClearErrors(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  device->errors.clear();
}

// Read without the lock because the type is set during creation and not changed afterwards.
uint32_t DeviceType(GfxDevice* device) { return device->type; }
uint32_t DeviceReferences(GfxDevice* device) { return device->references.load(); }

GfxPresentParameters Parameters(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->parameters;
}

GfxRingBufferParameters RingBuffer(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->ring;
}

GfxGammaRamp GammaRamp(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->gamma;
}

uint32_t GammaUpdates(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->gamma_updates;
}

GfxCommandBuffer* RecordingBuffer(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  // Null when nothing is being recorded. The pointer is the caller's own buffer, not a copy.
  return device->recording;
}

int LiveDevices() { return g_live_devices.load(); }
int LiveResources() { return gfx::internal::g_live_resources.load(); }
void FailNextCreateDevice() { g_fail_create = true; }

// False for recording devices, when drawing was off at creation, and when no context could be had.
bool Draws(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  return device->backend != nullptr;
}

PresentedImage LastPresentedImage(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  PresentedImage out;
  // Without a backend there is no picture, and the default-made result is returned.
  if (!device->backend) return out;
  // The reference points into the backend, so the pixels are copied while the lock is still held.
  const gfx::gl::Image& image = device->backend->LastImage();
  out.width = image.width;
  out.height = image.height;
  out.rgba = image.rgba;
  return out;
}

ReplayWork Replayed(GfxDevice* device) {
  std::lock_guard lock(device->mutex);
  ReplayWork out;
  if (!device->backend) return out;
  const gfx::gl::ReplayCounts& counts = device->backend->counts();
  // The counters are atomics read one after another, and the lock only protects the device's side.
  // The figures need not all belong to the same moment.
  out.frames_drawn = counts.frames_drawn.load();
  out.frames_repeated = counts.frames_repeated.load();
  out.draws_kept = counts.draws_kept.load();
  out.copies_blitted = counts.copies_blitted.load();
  out.texture_uploads = counts.textures.load();
  out.buffer_uploads = counts.buffers.load();
  return out;
}
// Stays armed until a caps query with a valid pointer and adapter 0 comes along, which then fails
// once.
void FailNextCaps() { g_fail_caps = true; }

}  // namespace gfx::control
