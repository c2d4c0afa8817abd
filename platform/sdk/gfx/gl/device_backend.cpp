// The recording half of the drawing back end: each command with the state in force, a reference on every
// resource it uses and the bytes that changed.

#include "platform/sdk/gfx/gl/device_backend.h"

#include <algorithm>
#include <cstring>

#include "platform/sdk/gfx/gfx_device_state.h"
#include "platform/sdk/gfx/gl/device_backend_records.h"
#include "platform/sdk/gfx/gl/gl_context.h"

namespace gfx::gl {
namespace {

// A fast hash of bytes, eight at a time, continuing `seed`; never 0, which stands for "nothing given yet".
uint64_t HashBytes(const uint8_t* data, size_t bytes, uint64_t seed = 0) {
  uint64_t h = (0x9E3779B97F4A7C15ull + seed) ^ bytes;
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, data + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  for (; i < bytes; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
  h ^= h >> 32;
  return h | 1;
}

// Calls `each(data, bytes)` for every level of a texture that has memory, level 0 first.
template <typename Each>
void ForEachLevel(GfxTexture* texture, Each each) {
  for (uint32_t level = 0; level < texture->levels; ++level) {
    gfx::internal::LevelInfo li;
    const uint8_t* data = Gfx_GetLevelData(texture, level);
    if (!data || !gfx::internal::LevelLayout(*texture, level, &li)) break;
    each(data, static_cast<size_t>(li.size));
  }
}

uint64_t HashTexture(GfxTexture* texture) {
  uint64_t h = 0;
  ForEachLevel(texture, [&](const uint8_t* data, size_t bytes) { h = HashBytes(data, bytes, h); });
  return h | 1;
}

}  // namespace

std::unique_ptr<DeviceBackend> DeviceBackend::Create(std::string* why) {
  std::unique_ptr<GlContext> context = GlContext::Create(why);
  if (!context) return nullptr;
  std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
  backend->context_ = std::move(context);
  gfx::internal::WatchResources(backend.get());
  return backend;
}

DeviceBackend::~DeviceBackend() {
  gfx::internal::UnwatchResources(this);
  commands_.clear();
  ReleaseHeld();
  // GL objects go with the context.
  context_.reset();
}

void DeviceBackend::OnResourceGone(uint64_t serial) {
  std::lock_guard lock(gone_mutex_);
  gone_.push_back(serial);
}

void DeviceBackend::Hold(GfxResource* resource) {
  if (!resource) return;
  Gfx_Resource_AddRef(resource);
  held_.push_back(resource);
}

void DeviceBackend::ReleaseHeld() {
  std::vector<GfxResource*> held;
  held.swap(held_);
  for (GfxResource* r : held) Gfx_Resource_Release(r);
}

bool DeviceBackend::Changed(const GfxResource& resource, uint64_t hash) {
  uint64_t& handed = handed_hash_[resource.serial];
  if (handed == hash) return false;
  handed = hash;
  return true;
}

DeviceBackend::TextureUse DeviceBackend::UseTexture(GfxTexture* texture) {
  TextureUse use;
  if (!texture) return use;
  Hold(texture);
  use.texture = texture;
  use.hash = HashTexture(texture);
  if (resolved_.erase(texture->serial)) {
    // The bytes as a resolve left them count as given: GL holds what the draws made.
    handed_hash_[texture->serial] = use.hash;
    return use;
  }
  if (Changed(*texture, use.hash)) {
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    ForEachLevel(texture, [&](const uint8_t* data, size_t n) { bytes->insert(bytes->end(), data, data + n); });
    use.bytes = std::move(bytes);
  }
  return use;
}

DeviceBackend::BufferUse DeviceBackend::UseBuffer(GfxResource* buffer, const std::vector<uint8_t>& bytes) {
  BufferUse use;
  if (!buffer) return use;
  Hold(buffer);
  use.buffer = buffer;
  use.size = static_cast<uint32_t>(bytes.size());
  use.hash = HashBytes(bytes.data(), bytes.size());
  if (Changed(*buffer, use.hash)) use.bytes = std::make_shared<const std::vector<uint8_t>>(bytes);
  return use;
}

void DeviceBackend::TakeTargets(const GfxDevice& d, Command* c) {
  c->targets = d.targets;
  c->depth_stencil = d.depth_stencil;
  if (d.tiling) {
    c->tiled_width = d.tiled_width;
    c->tiled_height = d.tiled_height;
  }
  for (GfxSurface* s : c->targets) Hold(s);
  Hold(c->depth_stencil);
}

void DeviceBackend::RecordClear(const GfxDevice& d, uint32_t count, const GfxRect* rects, uint32_t flags,
                                const std::array<float, 4>& colour, float depth, uint32_t stencil) {
  Command c;
  c.kind = Command::Kind::kClear;
  TakeTargets(d, &c);
  c.flags = flags;
  if (rects) c.rects.assign(rects, rects + count);
  c.colour = colour;
  c.depth = depth;
  c.stencil = stencil;
  commands_.push_back(std::move(c));
}

void DeviceBackend::RecordDraw(const GfxDevice& d, const DrawCall& call) {
  Command c;
  c.kind = Command::Kind::kDraw;
  TakeTargets(d, &c);
  c.call = call;
  c.call.user_vertices = nullptr;
  if (call.user_vertices) c.user_vertices.assign(call.user_vertices, call.user_vertices + call.user_bytes);
  c.states = d.states;
  c.samplers = d.samplers;
  c.viewport = d.viewport;
  c.constants = d.constants;
  c.vertex_shader = d.vertex_shader;
  c.pixel_shader = d.pixel_shader;
  Hold(d.vertex_shader);
  Hold(d.pixel_shader);
  for (uint32_t s = 0; s < kGfxSamplerCount; ++s) c.textures[s] = UseTexture(d.textures[s]);
  if (d.declaration) c.elements = d.declaration->elements;
  // Only the streams the declaration reads; the user's vertices stand in for stream 0.
  for (const GfxVertexElement& e : c.elements) {
    if (e.stream >= kGfxStreamCount || c.streams[e.stream].buffer || (call.user_vertices && e.stream == 0)) continue;
    if (GfxVertexBuffer* vb = d.streams[e.stream]) c.streams[e.stream] = UseBuffer(vb, vb->bytes);
  }
  c.stream_offsets = d.stream_offsets;
  c.stream_strides = d.stream_strides;
  if (call.indexed && d.indices) {
    c.indices = UseBuffer(d.indices, d.indices->bytes);
    c.index_format = d.indices->format;
  }
  commands_.push_back(std::move(c));
}

void DeviceBackend::RecordResolve(const GfxDevice& d, uint32_t flags, const GfxRect* source, GfxTexture* destination,
                                  const GfxPoint* point, uint32_t level, const float* clear_colour, float clear_depth,
                                  uint32_t clear_stencil) {
  Command c;
  c.kind = Command::Kind::kResolve;
  TakeTargets(d, &c);
  const uint32_t which = flags & kGfxResolveSourceMask;
  c.source_index = which;
  c.source = which == kGfxResolveDepth ? d.depth_stencil : which < kGfxRenderTargetCount ? d.targets[which] : nullptr;
  c.flags = flags;
  c.whole_source = source == nullptr;
  if (source) c.source_rect = *source;
  if (point) c.point = *point;
  c.level = level;
  if (clear_colour) std::copy(clear_colour, clear_colour + 4, c.colour.begin());
  c.depth = clear_depth;
  c.stencil = clear_stencil;
  if (destination) {
    // The copy leaves in GL what the draws made, whatever the bytes say; the bytes as they stand now
    // count as given, so they are not uploaded over it.
    // Hashed when next drawn with, so a picture only shown costs no hash.
    Hold(destination);
    c.destination.texture = destination;
    resolved_.insert(destination->serial);
  }
  commands_.push_back(std::move(c));
}

}  // namespace gfx::gl
