#pragma once
// The drawing back end of a display device. The device hands it every clear, draw and resolve as it records
// them; the back end keeps each as a command with the state in force, the shapes of the resources it uses
// and the bytes of any texture or buffer whose version GL was not handed yet, so that the game may rewrite
// or release them at once. A resource's bytes are copied only when its version moved on since they were
// last handed over; they are never read or hashed to find out.
//
// At present the frame is carried out where it is seen (gfx_output.h): at once on the back end's own EGL
// context, whose picture is read back when asked for (Mode::kEveryFrame), or by quor's window in its own GL
// context (Mode::kWhenShown). A frame nobody would see is not recorded: the device's own log keeps it.
//
// Conventions carried over: the frame's rows run top first in every texture and target (clip-space y is
// turned over, so the winding the runtime calls clockwise is GL's counter-clockwise); depth runs 0 to 1;
// with the viewport transform off, positions are screen pixels; the alpha test runs in the pixel shader.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_internal.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/device_backend_records.h"

struct GfxDevice;

namespace gfx::gl {

class GlContext;
class FrameReplayer;
class WindowFeed;

class DeviceBackend final : private gfx::internal::ResourceWatcher {
 public:
  // Null, with the reason in `why`, when `mode` needs a GL context of its own and none can be had.
  static std::unique_ptr<DeviceBackend> Create(gfx::output::Mode mode, std::string* why);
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
  // Ends the frame: `front` (colour target 0 when null) is what it shows. Drawn here at once, or given back
  // in `frame` with the feed that takes it to the window: the caller hands it over once the device is free
  // (the handing may wait for the window).
  std::shared_ptr<WindowFeed> Present(const GfxDevice& d, GfxTexture* front, RecordedFrame* frame);
  // The last present's picture through the display's gamma ramp, read back on the first ask after it; empty
  // before the first present and unless every frame is drawn here (Mode::kEveryFrame).
  const Image& LastImage();
  const ReplayCounts& counts() const { return *counts_; }

 private:
  DeviceBackend() = default;
  void OnResourceGone(uint64_t serial) override;

  // Whether the frame now begun will be seen, and so is worth recording.
  bool Wanted() const;
  // Nothing is taken as handed over any more: the next use of each resource copies its bytes.
  void ForgetHanded();
  TextureUse UseTexture(GfxTexture* texture);
  BufferUse UseBuffer(GfxResource* buffer, const std::vector<uint8_t>& bytes);
  void TakeTargets(const GfxDevice& d, Command* c) const;
  void ReplayHere(RecordedFrame frame);

  bool recording_ = false;
  std::vector<Command> commands_;
  // By serial: the version the replay will have given GL, and whether GL's copy is what a resolve drew
  // there (the bytes of that version being the device's own copy, not what GL shows).
  struct Handed {
    uint64_t version = 0;
    bool resolved = false;
  };
  std::unordered_map<uint64_t, Handed> handed_;

  std::mutex gone_mutex_;
  std::vector<uint64_t> gone_;

  std::shared_ptr<ReplayCounts> counts_ = std::make_shared<ReplayCounts>();
  // Mode::kEveryFrame: the context the frames are carried out on, and the picture last read back.
  std::unique_ptr<GlContext> context_;
  std::unique_ptr<FrameReplayer> replayer_;
  Image image_;
  bool image_read_ = true;
  // Mode::kWhenShown: where the frames go to be shown.
  std::shared_ptr<WindowFeed> feed_;
};

}  // namespace gfx::gl
