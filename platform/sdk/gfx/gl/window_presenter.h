#pragma once
// Pictures in quor's window. Every device that draws for the window (gfx::output::Mode::kWhenShown) hands its
// presented frames to a feed of its own; the window's thread carries them out in the window's own GL context,
// in order, and draws the newest picture of any feed into the window under the dialogs: one context, no
// picture read back.

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/sdk/gfx/gl/device_backend_records.h"

namespace gfx::gl {

class FrameReplayer;
class WindowPresenter;

// Whether a window shows the pictures now.
bool WindowShown();

class WindowFeed {
 public:
  explicit WindowFeed(std::shared_ptr<ReplayCounts> counts);
  ~WindowFeed();

  // Hands a presented frame over, waiting while two of this feed's frames are still to be carried out. The
  // frame is dropped when no window shows it or the window cannot take what was handed before (its context
  // went); TakeDropped then says so once, for the device to hand everything over again.
  void Hand(RecordedFrame frame);
  bool TakeDropped();
  // The device is going: frames not carried out yet are dropped, and what GL holds for it goes at the
  // window's next frame.
  void Close();

 private:
  friend class WindowPresenter;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RecordedFrame> frames_;
  bool closed_ = false;
  bool replaying_ = false;  // the window's thread is carrying frames out
  bool forget_ = false;     // the window's context went since the last frame handed over
  bool dropped_ = false;    // a frame was dropped since TakeDropped
  uint64_t shown_ = 0;      // when its last frame was carried out (the presenter's count); 0 never
  std::shared_ptr<ReplayCounts> counts_;
  // The window's thread's alone.
  std::unique_ptr<FrameReplayer> replayer_;
};

// A feed for one device's frames, known to the window from now on.
std::shared_ptr<WindowFeed> OpenWindowFeed(std::shared_ptr<ReplayCounts> counts);

}  // namespace gfx::gl
