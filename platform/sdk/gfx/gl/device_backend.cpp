// The recording half of the drawing back end: each command with the state in force, the shapes of what it
// uses and the bytes GL was not handed yet; and where a presented frame goes.

#include "platform/sdk/gfx/gl/device_backend.h"

#include <algorithm>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx_device_state.h"
#include "platform/sdk/gfx/gl/frame_replayer.h"
#include "platform/sdk/gfx/gl/gl_context.h"
#include "platform/sdk/gfx/gl/window_presenter.h"

namespace gfx::gl {
namespace {

TextureShape TextureShapeOf(const GfxTexture& t) { return {t.serial, t.width, t.height, t.levels, t.format}; }

// A missing shader gives an empty use with serial 0 and no code, which Samples and the comparison
// of constants skip over. Otherwise the use shares the compiled code, so the command can outlive
// the shader resource it was drawn with.
ShaderUse ShaderOf(const GfxVertexShader* s) {
  return s ? ShaderUse{s->serial, s->name, s->code} : ShaderUse{};
}

ShaderUse ShaderOf(const GfxPixelShader* s) {
  return s ? ShaderUse{s->serial, s->name, s->code} : ShaderUse{};
}

// Every level of a texture that has memory, level 0 first, with its layout.
std::shared_ptr<const TextureBytes> CopyLevels(const GfxTexture& texture) {
  // Levels are packed one after another in a single byte vector, so a level's start is the sum of
  // the sizes before it. The walk stops at the first level without memory or layout: a texture
  // with no level 0 yields an empty list, not a null pointer.
  auto copy = std::make_shared<TextureBytes>();
  for (uint32_t level = 0; level < texture.levels; ++level) {
    gfx::internal::LevelInfo li;
    const uint8_t* data = Gfx_ReadLevelData(&texture, level);
    if (!data || !gfx::internal::LevelLayout(texture, level, &li)) break;
    copy->levels.push_back(li);
    copy->bytes.insert(copy->bytes.end(), data, data + li.size);
  }
  return copy;
}

}  // namespace

// Null gives serial 0, which tests false. Samples is the product of columns and rows, so a pixel
// split into 2 by 2 counts 4.
SurfaceShape ShapeOf(const GfxSurface* surface) {
  if (!surface) return {};
  const uint32_t samples =
      gfx::internal::SampleColumns(surface->multisample_type) * gfx::internal::SampleRows(surface->multisample_type);
  return {surface->serial, surface->width, surface->height, surface->format, samples};
}

// Exactly one of replayer_ and feed_ is set up here, and the later methods choose their path by
// testing which one it is.
std::unique_ptr<DeviceBackend> DeviceBackend::Create(gfx::output::Mode mode, std::string* why) {
  std::unique_ptr<DeviceBackend> backend(new DeviceBackend);
  if (mode == gfx::output::Mode::kEveryFrame) {
    backend->context_ = GlContext::Create(why);
    if (!backend->context_) return nullptr;
    backend->replayer_ = std::make_unique<FrameReplayer>(backend->counts_);
  } else {
    backend->feed_ = OpenWindowFeed(backend->counts_);
  }
  // Settled before the first command because the Record calls only read the flag; after this,
  // Present alone changes it, so a frame is recorded whole or not at all.
  backend->recording_ = backend->Wanted();
  gfx::internal::WatchResources(backend.get());
  return backend;
}

// Watching ends first so that no release is reported to members being torn down. The replayer goes
// before the context its GL objects live in.
DeviceBackend::~DeviceBackend() {
  gfx::internal::UnwatchResources(this);
  if (feed_) feed_->Close();
  // The GL objects go with the context.
  replayer_.reset();
  context_.reset();
}

// The serial is only queued, under its own mutex, because a release need not come with the
// device's lock held. handed_ belongs to the callers that do hold that lock, so Present drops the
// entry later.
void DeviceBackend::OnResourceGone(uint64_t serial) {
  std::lock_guard lock(gone_mutex_);
  gone_.push_back(serial);
}

bool DeviceBackend::Wanted() const { return replayer_ != nullptr || WindowShown(); }

void DeviceBackend::ForgetHanded() { handed_.clear(); }

// Attaches the bytes only when the version differs from the one last handed over. A texture at
// version 5 drawn twice carries bytes the first time and none the second; once it moves to 6 they
// are copied again. After a resolve the entry is marked resolved, so later uses carry version 0
// and no bytes until the version moves on, which copies the levels and clears the mark.
TextureUse DeviceBackend::UseTexture(GfxTexture* texture) {
  TextureUse use;
  if (!texture) return use;
  use.texture = TextureShapeOf(*texture);
  const uint64_t version = texture->version.load(std::memory_order_acquire);
  Handed& handed = handed_[texture->serial];
  if (handed.version != version) {
    use.bytes = CopyLevels(*texture);
    handed = {version, false};
  }
  // Drawn by a resolve, GL's copy is the same from frame to frame whatever the device's own copy became.
  use.version = handed.resolved ? 0 : version;
  return use;
}

// Works like UseTexture but has no resolved case, as nothing on the GL side draws into a buffer.
// The size is recorded on every use, even when no bytes go along.
BufferUse DeviceBackend::UseBuffer(GfxResource* buffer, const std::vector<uint8_t>& bytes) {
  BufferUse use;
  if (!buffer) return use;
  use.serial = buffer->serial;
  use.size = static_cast<uint32_t>(bytes.size());
  use.version = buffer->version.load(std::memory_order_acquire);
  Handed& handed = handed_[buffer->serial];
  if (handed.version != use.version) {
    use.bytes = std::make_shared<const std::vector<uint8_t>>(bytes);
    handed = {use.version, false};
  }
  return use;
}

// Shapes are copied by value, so a target may be released before the frame is carried out. The
// tiled extent stays 0 outside tiling, and Resolve in the records relies on that when it takes the
// larger of the two sizes.
void DeviceBackend::TakeTargets(const GfxDevice& d, Command* c) const {
  for (uint32_t i = 0; i < kGfxRenderTargetCount; ++i) c->targets[i] = ShapeOf(d.targets[i]);
  c->depth_stencil = ShapeOf(d.depth_stencil);
  if (d.tiling) {
    c->tiled_width = d.tiled_width;
    c->tiled_height = d.tiled_height;
  }
}

void DeviceBackend::RecordClear(const GfxDevice& d, uint32_t count, const GfxRect* rects, uint32_t flags,
                                const std::array<float, 4>& colour, float depth, uint32_t stencil) {
  if (!recording_) return;
  Command c;
  c.kind = Command::Kind::kClear;
  TakeTargets(d, &c);
  c.flags = flags;
  // Null rects leave the list empty, which stands for a clear of the whole target.
  if (rects) c.rects.assign(rects, rects + count);
  c.colour = colour;
  c.depth = depth;
  c.stencil = stencil;
  commands_.push_back(std::move(c));
}

void DeviceBackend::RecordDraw(const GfxDevice& d, const DrawCall& call) {
  if (!recording_) return;
  Command c;
  c.kind = Command::Kind::kDraw;
  TakeTargets(d, &c);
  c.call = call;
  // The caller's pointer is good only during this call, so the bytes are copied and the pointer
  // dropped. Left in, it would also make two equal draws compare unequal by address.
  c.call.user_vertices = nullptr;
  if (call.user_vertices) c.user_vertices.assign(call.user_vertices, call.user_vertices + call.user_bytes);
  c.states = d.states;
  c.samplers = d.samplers;
  c.viewport = d.viewport;
  c.vertex_shader = ShaderOf(d.vertex_shader);
  c.pixel_shader = ShaderOf(d.pixel_shader);
  // The readers are bare pointers into code that the command's own shader uses keep alive; moving
  // the command leaves them valid.
  c.constants = {d.constants, {c.vertex_shader.code.get(), c.pixel_shader.code.get()}};
  for (uint32_t i = 0; i < kGfxClipPlaneCount; ++i)
    if (c.states[kGfxRsClipPlaneEnable] & (1u << i)) c.clip_planes[i] = d.clip_planes[i];
  for (uint32_t s = 0; s < kGfxSamplerCount; ++s) c.textures[s] = UseTexture(d.textures[s]);
  if (d.declaration) c.elements = d.declaration->elements;
  // Only the streams the declaration reads; the user's vertices stand in for stream 0.
  for (const GfxVertexElement& e : c.elements) {
    // Several elements usually share a stream, and a serial already set means it was taken. An
    // unbound stream keeps serial 0.
    if (e.stream >= kGfxStreamCount || c.streams[e.stream].serial || (call.user_vertices && e.stream == 0)) continue;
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
  if (!recording_) return;
  Command c;
  c.kind = Command::Kind::kResolve;
  TakeTargets(d, &c);
  const uint32_t which = flags & kGfxResolveSourceMask;
  c.source_index = which;
  // A source index that names neither the depth surface nor an existing colour target leaves an
  // empty source.
  c.source = which == kGfxResolveDepth ? c.depth_stencil : which < kGfxRenderTargetCount ? c.targets[which] : SurfaceShape{};
  c.flags = flags;
  c.whole_source = source == nullptr;
  if (source) c.source_rect = *source;
  if (point) c.point = *point;
  c.level = level;
  if (clear_colour) std::copy(clear_colour, clear_colour + 4, c.colour.begin());
  c.depth = clear_depth;
  c.stencil = clear_stencil;
  if (destination) {
    c.destination = TextureShapeOf(*destination);
    gfx::internal::LevelInfo li;
    if (gfx::internal::LevelLayout(*destination, level, &li)) {
      c.level_width = li.width;
      c.level_height = li.height;
    }
    // The copy leaves in GL what the draws made, whatever the bytes say: the bytes as the device's own
    // copy left them count as handed over, so they are not uploaded over it.
    handed_[destination->serial] = {destination->version.load(std::memory_order_acquire), true};
  }
  commands_.push_back(std::move(c));
}

std::shared_ptr<WindowFeed> DeviceBackend::Present(const GfxDevice& d, GfxTexture* front, RecordedFrame* frame) {
  {
    // The lock covers only the swap, so a release on another thread hardly waits.
    std::lock_guard lock(gone_mutex_);
    frame->gone.swap(gone_);
  }
  for (uint64_t serial : frame->gone) handed_.erase(serial);
  // A frame recorded while the window dropped the one before takes for handed what never reached GL.
  const bool recorded = recording_ && !(feed_ && feed_->TakeDropped());
  // Decides for the next frame, after the verdict on this one was taken from the old value.
  recording_ = Wanted();
  if (!recorded) {
    // Nothing of the frame is kept: what the next one hands over starts afresh.
    commands_.clear();
    ForgetHanded();
    return nullptr;
  }
  frame->commands.swap(commands_);
  // The front texture goes through the same version check as a drawn one, so a picture written by
  // the CPU and never drawn still brings its bytes.
  frame->front = UseTexture(front);
  frame->target = ShapeOf(d.targets[0]);
  frame->gamma = d.gamma;
  // With a window, the filled frame stays with the caller and the feed is returned. With a
  // replayer, the frame is consumed here and null is returned.
  if (!replayer_) return feed_;
  ReplayHere(std::move(*frame));
  return nullptr;
}

void DeviceBackend::ReplayHere(RecordedFrame frame) {
  if (!context_->MakeCurrent()) {
    quor::log::Write("gfx", quor::log::kError, "drawing: the GL context is current on another thread; frame dropped");
    // The dropped frame held the only copies of bytes already marked as handed over. Forgetting
    // the marks makes the next use of each resource send them again.
    ForgetHanded();
    return;
  }
  replayer_->Replay(std::move(frame));
  context_->Release();
  // Set only after a replay, so a dropped frame leaves the earlier picture standing.
  image_read_ = false;
}

const Image& DeviceBackend::LastImage() {
  if (image_read_ || !replayer_) return image_;
  // Marked before the attempt, so repeated asks for one present read back once at most; if the
  // context cannot be had, the earlier picture is returned until another replay.
  image_read_ = true;
  if (!context_->MakeCurrent()) {
    quor::log::Write("gfx", quor::log::kError, "drawing: the GL context is current on another thread; no picture read");
    return image_;
  }
  replayer_->ReadPicture(&image_);
  context_->Release();
  return image_;
}

}  // namespace gfx::gl
