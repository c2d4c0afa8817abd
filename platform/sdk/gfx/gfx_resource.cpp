// Resources of the graphics runtime: reference counts, textures with their level layout, on-chip surfaces,
// vertex declarations, vertex buffers and shader objects.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_internal.h"

namespace gfx::internal {
// Counts only what went through Adopt; Gfx_Resource_Release lowers it again. Headers a caller made
// itself are never in it.
std::atomic<int> g_live_resources{0};

namespace {
// Starts at 1, so no resource is given serial 0.
std::atomic<uint64_t> g_next_serial{1};
std::mutex g_watchers_mutex;
std::vector<ResourceWatcher*> g_watchers;
}  // namespace

void WatchResources(ResourceWatcher* watcher) {
  std::lock_guard lock(g_watchers_mutex);
  g_watchers.push_back(watcher);
}

// The destructor of a resource calls the watchers under the same mutex, so once this returns no
// OnResourceGone call is still running on the watcher.
void UnwatchResources(ResourceWatcher* watcher) {
  std::lock_guard lock(g_watchers_mutex);
  std::erase(g_watchers, watcher);
}

}  // namespace gfx::internal

using gfx::internal::g_live_resources;

namespace {

constexpr uint32_t kMaxTextureExtent = 8192;
constexpr uint32_t kMaxTextureDepth = 1024;
constexpr uint32_t kMaxVertexBufferBytes = 64u << 20;
constexpr uint32_t kMaxDeclarationElements = 64;

// Declarations still to be made before one fails (gfx::control::FailVertexDeclaration); 0 fails none.
std::atomic<int> g_fail_declaration{0};

// Halves the largest extent until it reaches 1: 8x4x1 goes 8, 4, 2, 1 and has 4 levels.
uint32_t LevelCountFor(uint32_t width, uint32_t height, uint32_t depth) {
  uint32_t largest = std::max({width, height, depth});
  uint32_t levels = 1;
  while (largest > 1) {
    largest >>= 1;
    ++levels;
  }
  return levels;
}

// Last step of each creation function. The owned flag is what makes Gfx_Resource_Release delete
// the object, so a creation that fails earlier deletes it directly and leaves the live count
// alone.
template <typename T>
T* Adopt(T* resource) {
  resource->references = 1;
  resource->flags |= kGfxResourceOwnedByRuntime;
  ++g_live_resources;
  return resource;
}

}  // namespace

GfxResource::GfxResource() : serial(gfx::internal::g_next_serial.fetch_add(1)) {}

// The derived part is already gone here, so watchers get only the serial. The mutex is held during
// the calls and is not recursive: a watcher must not watch, unwatch or destroy another resource
// from OnResourceGone.
GfxResource::~GfxResource() {
  std::lock_guard lock(gfx::internal::g_watchers_mutex);
  for (gfx::internal::ResourceWatcher* watcher : gfx::internal::g_watchers) watcher->OnResourceGone(serial);
}

// Vertices left over from an incomplete primitive are dropped: 7 vertices make 2 triangles of a
// list. In strips and fans the comparison keeps the unsigned subtraction from wrapping when there
// are too few vertices.
uint32_t Gfx_PrimitiveCount(uint32_t primitive, uint32_t vertices) {
  switch (primitive) {
    case kGfxPointList: return vertices;
    case kGfxLineList: return vertices / 2;
    case kGfxLineStrip: return vertices > 1 ? vertices - 1 : 0;
    case kGfxTriangleList: return vertices / 3;
    case kGfxTriangleFan:
    case kGfxTriangleStrip: return vertices > 2 ? vertices - 2 : 0;
    case kGfxRectList: return vertices / 3;
    case kGfxQuadList: return vertices / 4;
    default: return 0;
  }
}

GfxFormatInfo Gfx_GetFormatInfo(uint32_t format) {
  // Only the code bits choose the layout; formats that differ elsewhere share it. The first number
  // is the block's side in texels, used for width and height alike, the second its bytes.
  switch (format & kGfxFormatCodeMask) {
    case 0x02: return {1, 1};   // 8-bit
    case 0x12: return {4, 8};   // block-compressed, no alpha
    case 0x13:
    case 0x14: return {4, 16};  // block-compressed with alpha
    case 0x1A:
    case 0x1F:
    case 0x20: return {1, 8};   // four 16-bit channels
    case 0x23:
    case 0x24: return {1, 16};  // four 32-bit channels
    default: return {1, 4};     // 32-bit texels: colour, two 16-bit channels, depth-stencil
  }
}

uint32_t Gfx_Resource_AddRef(GfxResource* resource) {
  if (!resource) return 0;
  return ++resource->references;
}

// The acquire-release order lets a thread that reads the new version with acquire also see the
// data written before this call.
void Gfx_Resource_Changed(GfxResource* resource) {
  if (resource) resource->version.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t Gfx_Resource_Release(GfxResource* resource) {
  if (!resource) return 0;
  uint32_t count = resource->references.load();
  // A failed exchange reloads count, so the zero check runs again on each try and the count can't
  // wrap below zero. Only the thread that takes it from 1 to 0 goes on to the cleanup.
  do {
    if (count == 0) {
      quor::log::Write("gfx", quor::log::kError, "release of a resource (type {}) with no references left",
                       resource->type);
      return 0;
    }
  } while (!resource->references.compare_exchange_weak(count, count - 1));
  if (count - 1 == 0) {
    if (resource->type == kGfxResourceTexture && (resource->flags & kGfxResourceOwnsData)) {
      auto* texture = static_cast<GfxTexture*>(resource);
      delete[] texture->base_data;
      // mip_data points into the block that base_data starts, so the one delete covers both and
      // both are cleared.
      texture->base_data = texture->mip_data = nullptr;
    }
    // Caller-made headers stay the caller's memory.
    if (resource->flags & kGfxResourceOwnedByRuntime) {
      --g_live_resources;
      delete resource;
    }
  }
  return count - 1;
}

// ---- Textures ----------------------------------------------------------------------------------------

namespace gfx::internal {

// Walks down from level 0 because a mip's offset is the sum of the mips before it. For 16x16
// texels of 4 bytes, level 0 takes 1024 bytes, level 1 takes 256 at mip offset 0, and level 2
// takes 64 at mip offset 256.
bool LevelLayout(const GfxTexture& t, uint32_t level, LevelInfo* info) {
  if (level >= t.levels) return false;
  const GfxFormatInfo f = Gfx_GetFormatInfo(t.format);
  uint64_t offset = 0;
  for (uint32_t l = 0;; ++l) {
    const uint32_t w = std::max(1u, t.width >> l), h = std::max(1u, t.height >> l);
    const uint32_t d = std::max(1u, t.depth >> l);
    LevelInfo li;
    li.width = w;
    li.height = h;
    // Rounds up to whole blocks: 10 texels in blocks of 4 with 8 bytes each need 3 blocks, a pitch
    // of 24.
    li.pitch = (w + f.block_width - 1) / f.block_width * f.block_bytes;
    if (l == 0 && t.pitch > li.pitch) li.pitch = t.pitch;  // a header laid out with wider rows
    li.rows = (h + f.block_width - 1) / f.block_width;
    li.size = static_cast<uint64_t>(li.pitch) * li.rows * d;
    li.offset = offset;  // level 0: from base; others: from the first mip
    if (l == level) {
      *info = li;
      return true;
    }
    // Level 0 adds nothing, since the mips are measured from their own start.
    offset = l == 0 ? 0 : offset + li.size;
  }
}

// Base level and mips together, which is the size of the single block Gfx_CreateTexture allocates.
uint64_t TotalSize(const GfxTexture& t) {
  uint64_t total = 0;
  for (uint32_t l = 0; l < t.levels; ++l) {
    LevelInfo li;
    LevelLayout(t, l, &li);
    total += li.size;
  }
  return total;
}

bool CheckTextureShape(uint32_t width, uint32_t height, uint32_t depth, uint32_t* levels) {
  if (width == 0 || height == 0 || depth == 0 || width > kMaxTextureExtent || height > kMaxTextureExtent ||
      depth > kMaxTextureDepth)
    return false;
  // A 256x64 texture has at most 9 levels. The caller's count is only replaced once the extents
  // have passed.
  const uint32_t full = LevelCountFor(width, height, depth);
  if (*levels == 0) *levels = full;
  return *levels <= full;
}

}  // namespace gfx::internal

using gfx::internal::LevelInfo;

GfxTexture* Gfx_CreateTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                              uint32_t format, uint32_t pool, uint32_t resource_type) {
  if (!gfx::internal::CheckTextureShape(width, height, depth, &levels)) {
    quor::log::Write("gfx", quor::log::kError, "texture {}x{}x{} with {} levels refused", width, height, depth,
                     levels);
    return nullptr;
  }
  auto* texture = new (std::nothrow) GfxTexture;
  if (!texture) return nullptr;
  texture->format = format;
  texture->width = width;
  texture->height = height;
  texture->depth = depth;
  texture->levels = levels;
  texture->usage = usage;
  texture->pool = pool;
  texture->resource_type = resource_type;
  LevelInfo top;
  // LevelLayout reads format, extents and level count from the texture, so these have to be set
  // first.
  gfx::internal::LevelLayout(*texture, 0, &top);
  texture->pitch = top.pitch;
  const uint64_t total = gfx::internal::TotalSize(*texture);
  texture->data_size = static_cast<uint32_t>(total);
  // The trailing parentheses zero the memory, so a new texture reads as all zero bytes.
  texture->base_data = new (std::nothrow) uint8_t[total]();
  if (!texture->base_data) {
    delete texture;
    return nullptr;
  }
  // The mips follow level 0 in the same block, which is why LevelLayout can count their offsets
  // from here. With a single level there is no mip pointer, though mip_offset is still set.
  texture->mip_data = levels > 1 ? texture->base_data + top.size : nullptr;
  texture->mip_offset = static_cast<uint32_t>(top.size);
  texture->flags |= kGfxResourceOwnsData;
  return Adopt(texture);
}

// The size covers all slices of the level, while width, height and pitch describe one slice.
int32_t Gfx_GetLevelDesc(GfxTexture* texture, uint32_t level, GfxSurfaceDesc* desc) {
  LevelInfo li;
  if (!texture || !desc || !gfx::internal::LevelLayout(*texture, level, &li)) return kGfxFail;
  desc->format = texture->format;
  desc->type = kGfxResourceSurface;
  desc->usage = texture->usage;
  desc->multisample_type = 0;
  desc->width = li.width;
  desc->height = li.height;
  desc->size = static_cast<uint32_t>(li.size);
  desc->pitch = li.pitch;
  return kGfxOk;
}

const uint8_t* Gfx_ReadLevelData(const GfxTexture* texture, uint32_t level) {
  LevelInfo li;
  if (!texture || !gfx::internal::LevelLayout(*texture, level, &li)) return nullptr;
  // The offset is left out for level 0 as it counts from base_data; for other levels it counts
  // from mip_data.
  if (level == 0) return texture->base_data;
  return texture->mip_data ? texture->mip_data + li.offset : nullptr;
}

uint8_t* Gfx_GetLevelData(GfxTexture* texture, uint32_t level) {
  // The runtime's own memory, or the block the caller placed the texture in.
  auto* data = const_cast<uint8_t*>(Gfx_ReadLevelData(texture, level));
  // Handing out a writable pointer counts as a change, and it is marked before the caller has
  // written anything. Code that only reads should use Gfx_ReadLevelData, which leaves the version
  // alone.
  if (data) Gfx_Resource_Changed(texture);
  return data;
}

// ---- Surfaces ----------------------------------------------------------------------------------------

GfxSurface* Gfx_CreateEdramSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample_type,
                                   const GfxSurfaceParameters* placement) {
  if (width == 0 || height == 0 || width > kMaxTextureExtent || height > kMaxTextureExtent ||
      multisample_type > 2) {
    quor::log::Write("gfx", quor::log::kError, "on-chip surface {}x{} (multisample {}) refused", width, height,
                     multisample_type);
    return nullptr;
  }
  // Tiles hold 80 x 16 samples of 32 bits.
  const uint32_t sx = gfx::internal::SampleColumns(multisample_type);
  const uint32_t sy = gfx::internal::SampleRows(multisample_type);
  const uint32_t bytes = Gfx_GetFormatInfo(format).block_bytes;
  // Both directions round up to whole tiles. A 1280x720 surface with 2x samples is 1280x1440
  // samples, so 16 by 90 tiles, 1440 in all for a 4-byte format. An 8-byte format doubles that;
  // formats under 4 bytes are counted as 4 through the max below.
  const uint32_t tiles_x = (width * sx + 79) / 80, tiles_y = (height * sy + 15) / 16;
  const uint64_t tiles = static_cast<uint64_t>(tiles_x) * tiles_y * std::max(1u, bytes / 4);
  const GfxSurfaceParameters where = placement ? *placement : GfxSurfaceParameters{};
  // The tile count is 64 bits wide, so a large base is not wrapped back into range by the sum.
  if (where.base + tiles > kGfxEdramTiles) {
    quor::log::Write("gfx", quor::log::kError, "on-chip surface {}x{} at tile {} does not fit", width, height,
                     where.base);
    return nullptr;
  }
  auto* surface = new (std::nothrow) GfxSurface;
  if (!surface) return nullptr;
  surface->format = format;
  surface->width = width;
  surface->height = height;
  surface->multisample_type = multisample_type;
  surface->placement = where;
  surface->edram_size = static_cast<uint32_t>(tiles * kGfxEdramTileBytes);
  surface->pitch = width * bytes;
  // Holds one value per pixel whatever the multisample type; only edram_size accounts for the
  // extra samples.
  surface->pixels.assign(static_cast<size_t>(surface->pitch) * height, 0);
  return Adopt(surface);
}

// ---- Declarations, buffers, shaders -----------------------------------------------------------------------

GfxVertexDeclaration* Gfx_CreateVertexDeclaration(const GfxVertexElement* elements) {
  if (!elements) return nullptr;
  int countdown = g_fail_declaration.load();
  // Takes one off the countdown even when several threads create declarations at once. The
  // variable keeps the value from before the decrement, so the call that saw 1 is the one that
  // fails: set to 3, two succeed, the third fails and later ones succeed again.
  while (countdown > 0 && !g_fail_declaration.compare_exchange_weak(countdown, countdown - 1)) {
  }
  if (countdown == 1) return nullptr;
  auto* declaration = new (std::nothrow) GfxVertexDeclaration;
  if (!declaration) return nullptr;
  for (uint32_t i = 0; elements[i].stream != kGfxDeclEndStream; ++i) {
    // Tested after the end marker, so exactly 64 elements followed by the marker are accepted, and
    // a list without one is read no further than the entry after the 64th.
    if (i == kMaxDeclarationElements) {
      quor::log::Write("gfx", quor::log::kError, "vertex declaration without an end within {} elements", i);
      delete declaration;
      return nullptr;
    }
    declaration->elements.push_back(elements[i]);
  }
  return Adopt(declaration);
}

GfxVertexBuffer* Gfx_CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t pool) {
  if (length == 0 || length > kMaxVertexBufferBytes) return nullptr;
  auto* buffer = new (std::nothrow) GfxVertexBuffer;
  if (!buffer) return nullptr;
  buffer->usage = usage;
  buffer->pool = pool;
  buffer->bytes.assign(length, 0);
  return Adopt(buffer);
}

GfxIndexBuffer* Gfx_CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool) {
  // Index buffers share the vertex buffers' size limit, and only the two index formats are taken.
  if (length == 0 || length > kMaxVertexBufferBytes || (format != kGfxFormatIndex16 && format != kGfxFormatIndex32))
    return nullptr;
  auto* buffer = new (std::nothrow) GfxIndexBuffer;
  if (!buffer) return nullptr;
  buffer->usage = usage;
  buffer->format = format;
  buffer->pool = pool;
  buffer->bytes.assign(length, 0);
  return Adopt(buffer);
}

int32_t Gfx_VertexBuffer_Lock(GfxVertexBuffer* buffer, uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  if (!buffer || !data) return kGfxFail;
  // Size 0 means the rest of the buffer: offset 40 in 100 bytes gives 60. The min keeps an offset
  // past the end from wrapping the subtraction; the check below then refuses it.
  if (size == 0) size = static_cast<uint32_t>(buffer->bytes.size()) - std::min<uint32_t>(offset, buffer->bytes.size());
  // The offset is tested first so that the subtraction can't wrap, and offset + size is never
  // formed, as that sum could overflow.
  if (offset > buffer->bytes.size() || size > buffer->bytes.size() - offset) return kGfxFail;
  *data = buffer->bytes.data() + offset;
  ++buffer->locks;
  // Written on either side of a draw: the lock and the unlock each mark the buffer changed.
  if (!(flags & kGfxLockReadOnly)) {
    ++buffer->writing_locks;
    Gfx_Resource_Changed(buffer);
  }
  return kGfxOk;
}

// Fails without an open lock, so the count can't wrap. When only read-only locks are open, the
// version stays as it was.
int32_t Gfx_VertexBuffer_Unlock(GfxVertexBuffer* buffer) {
  if (!buffer || buffer->locks == 0) return kGfxFail;
  --buffer->locks;
  if (buffer->writing_locks > 0) {
    --buffer->writing_locks;
    Gfx_Resource_Changed(buffer);
  }
  return kGfxOk;
}

GfxVertexShader* Gfx_CreateVertexShader(const std::string& name) {
  auto* shader = new (std::nothrow) GfxVertexShader;
  if (!shader) return nullptr;
  shader->name = name;
  return Adopt(shader);
}

GfxPixelShader* Gfx_CreatePixelShader(const std::string& name) {
  auto* shader = new (std::nothrow) GfxPixelShader;
  if (!shader) return nullptr;
  shader->name = name;
  return Adopt(shader);
}

// Goes through the values in order, so the first of several with the same name wins. The pointer
// refers into values and lasts only while that container is left unchanged.
const GfxConstantValue* GfxShaderConstants::Find(const std::string& name) const {
  for (const GfxConstantValue& v : values)
    if (v.name == name) return &v;
  return nullptr;
}

namespace gfx::control {
// 1 fails the next declaration, 2 the one after it; 0 calls off a pending failure.
void FailVertexDeclaration(int nth) { g_fail_declaration = nth; }
}  // namespace gfx::control
