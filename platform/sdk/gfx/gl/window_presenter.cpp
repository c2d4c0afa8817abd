#include "platform/sdk/gfx/gl/window_presenter.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/quor/log.h"
#include "platform/quor/ui/title_image.h"
#include "platform/sdk/gfx/gl/frame_replayer.h"

namespace gfx::gl {

// The window's painter: carries every feed's frames out on the window's thread and shows the newest picture.
class WindowPresenter final : public quor::ui::TitlePainter {
 public:
  // Made on first use, as the window's painter, for the rest of the process.
  static WindowPresenter& Get() {
    static WindowPresenter* presenter = [] {
      auto* made = new WindowPresenter;
      quor::ui::SetTitlePainter(made);
      return made;
    }();
    return *presenter;
  }

  void Add(std::shared_ptr<WindowFeed> feed) {
    std::lock_guard lock(mutex_);
    feeds_.push_back(std::move(feed));
  }

  bool Paint(int width, int height) override {
    if (!Usable()) return false;
    // The frames draw into framebuffers of their own; the picture goes where the window asked.
    GLint framebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    WindowFeed* newest = nullptr;
    for (const std::shared_ptr<WindowFeed>& feed : Feeds()) {
      std::deque<RecordedFrame> frames;
      bool closed = false;
      {
        std::lock_guard lock(feed->mutex_);
        closed = feed->closed_;
        frames.swap(feed->frames_);
        feed->replaying_ = !closed;
      }
      feed->changed_.notify_all();
      if (closed) {
        Let(*feed);
        std::lock_guard lock(mutex_);
        std::erase(feeds_, feed);
        continue;
      }
      if (!feed->replayer_) feed->replayer_ = std::make_unique<FrameReplayer>(feed->counts_);
      for (RecordedFrame& frame : frames) {
        feed->replayer_->Replay(std::move(frame));
        feed->shown_ = ++count_;
      }
      {
        std::lock_guard lock(feed->mutex_);
        feed->replaying_ = false;
      }
      feed->changed_.notify_all();
      if (feed->shown_ != 0 && (!newest || feed->shown_ > newest->shown_)) newest = feed.get();
    }
    const bool shown = newest && newest->replayer_->ShowPicture(static_cast<uint32_t>(framebuffer), width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    return shown;
  }

  void ContextEnding() override {
    for (const std::shared_ptr<WindowFeed>& feed : Feeds()) {
      {
        std::lock_guard lock(feed->mutex_);
        feed->frames_.clear();
        feed->forget_ = true;
      }
      feed->changed_.notify_all();
      Let(*feed);
    }
    std::lock_guard lock(mutex_);
    std::erase_if(feeds_, [](const std::shared_ptr<WindowFeed>& feed) {
      std::lock_guard feed_lock(feed->mutex_);
      return feed->closed_;
    });
    checked_ = false;
  }

 private:
  WindowPresenter() = default;

  std::vector<std::shared_ptr<WindowFeed>> Feeds() {
    std::lock_guard lock(mutex_);
    return feeds_;
  }

  // What GL holds for the feed goes (the context is current); it shows nothing until its next frame.
  static void Let(WindowFeed& feed) {
    if (feed.replayer_) feed.replayer_->Release();
    feed.replayer_.reset();
    feed.shown_ = 0;
  }

  // The back end's drawing needs OpenGL 3.3; checked once for each context.
  bool Usable() {
    if (!checked_) {
      checked_ = true;
      usable_ = epoxy_is_desktop_gl() && epoxy_gl_version() >= 33;
      if (!usable_)
        quor::log::Write("gfx", quor::log::kError,
                         "drawing: the window's OpenGL is older than 3.3; the title's pictures are not shown");
    }
    if (!usable_) {
      // Nothing is carried out: the devices hand everything over again should a later context do.
      for (const std::shared_ptr<WindowFeed>& feed : Feeds()) {
        {
          std::lock_guard lock(feed->mutex_);
          feed->frames_.clear();
          feed->forget_ = true;
        }
        feed->changed_.notify_all();
      }
    }
    return usable_;
  }

  std::mutex mutex_;
  std::vector<std::shared_ptr<WindowFeed>> feeds_;
  // The window's thread's alone.
  uint64_t count_ = 0;
  bool checked_ = false, usable_ = false;
};

bool WindowShown() { return quor::ui::TitleImageShown(); }

WindowFeed::WindowFeed(std::shared_ptr<ReplayCounts> counts) : counts_(std::move(counts)) {}

WindowFeed::~WindowFeed() = default;

void WindowFeed::Hand(RecordedFrame frame) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return frames_.size() < 2 || closed_ || forget_ || !WindowShown(); });
  if (closed_ || forget_ || !WindowShown()) {
    forget_ = false;
    dropped_ = true;
    return;
  }
  frames_.push_back(std::move(frame));
}

bool WindowFeed::TakeDropped() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, false);
}

void WindowFeed::Close() {
  std::unique_lock lock(mutex_);
  closed_ = true;
  frames_.clear();
  changed_.wait(lock, [&] { return !replaying_; });
}

std::shared_ptr<WindowFeed> OpenWindowFeed(std::shared_ptr<ReplayCounts> counts) {
  auto feed = std::make_shared<WindowFeed>(std::move(counts));
  WindowPresenter::Get().Add(feed);
  return feed;
}

}  // namespace gfx::gl
