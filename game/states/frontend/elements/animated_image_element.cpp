/*
 * Shows a run of consecutive archive files as an animation by pointing images_[0] at one frame's
 * sprite and letting the base class draw it. Read takes the frame count and the sway values that
 * follow the common record, and CreateImages then builds one sprite per file. Animate moves the
 * position and DrawSelf picks the frame, each with its own counter. The sprites belong to frames_;
 * images_[0] only borrows one, so it is cleared whenever they are freed.
 */
#include "game/states/frontend/elements/animated_image_element.h"

#include <cmath>

#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "platform/sdk/sys/sys.h"

AnimatedImageElement::AnimatedImageElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent),
      last_frame_time_(static_cast<uint32_t>(Sys_Clock())) {
  highlighted_ = false;
}

AnimatedImageElement::~AnimatedImageElement() { FreeFrames(); }

void AnimatedImageElement::FreeFrames() {
  if (frames_ != nullptr) {
    for (int i = 0; i < frame_count_; ++i) {
      frames_[i]->ReleaseTexture();
      delete frames_[i];
    }
    delete[] frames_;
    frames_ = nullptr;
  }
  images_[0] = nullptr;  // it pointed at one of the frames
}

void AnimatedImageElement::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  frame_count_ = in.S32();
  x_amplitude_ = in.S32();
  x_rate_ = in.S32();
  y_amplitude_ = in.S32();
  y_rate_ = in.S32();
  if (in.cut_short()) {
    // A count of 0 after a failed read keeps CreateImages from building sprites and DrawSelf from
    // dividing by it.
    frame_count_ = 0;
    return FailLoad(stream, "the animated image's record is cut short");
  }
  // The sway is worked out from this fixed origin each time, so rounding never adds up to a drift.
  origin_x_ = x_;
  origin_y_ = y_;
  if (image_ids_[0] == -1) return;
  if (frame_count_ <= 0) {
    frame_count_ = 0;
    return FailLoad(stream, "an animated image has no frames");
  }
  Engine* engine = GetEngineOrNull();
  const ArchiveManager* archives = engine != nullptr ? engine->archive_manager() : nullptr;
  // Computed in 64 bits so that an id near the 32-bit maximum cannot wrap past the check. Id 100
  // with 8 frames ends at file 107, so the archive needs at least 108 files.
  const int64_t last = int64_t{image_ids_[0]} + frame_count_ - 1;
  if (image_ids_[0] < 0 || (archives != nullptr && last >= archives->GetFileCount())) {
    frame_count_ = 0;
    return FailLoad(stream, "an animated image's frames run past the archive's files");
  }
}

void AnimatedImageElement::CreateImages() {
  if (image_ids_[0] == -1 || frame_count_ <= 0) return;
  // A repeated call replaces the earlier sprites instead of leaking them.
  FreeFrames();
  frames_ = new Sprite*[frame_count_];
  for (int i = 0; i < frame_count_; ++i) {
    Sprite* sprite = new Sprite();
    sprite->SetTexture(image_ids_[0] + i, GetRenderer());
    sprite->SetTexCoords(guest_data::kScreenTexCoordMin, guest_data::kScreenTexCoordMin,
                         guest_data::kScreenTexCoordMax, guest_data::kScreenTexCoordMax);
    frames_[i] = sprite;
  }
  images_[0] = frames_[0];
}

// A sine of the step counter scaled by the rate, so the element starts at its origin and swings by
// up to the amplitude to either side. The offset saturates on conversion, while the sum with the
// origin wraps.
int32_t AnimatedImageElement::Sway(int32_t origin, int32_t amplitude, int32_t rate) const {
  using namespace guest_data;
  const float angle = static_cast<float>(sway_counter_) * (static_cast<float>(rate) * kSwayRateScale) * kSwayAngleScale;
  const float offset = static_cast<float>(amplitude) * std::sin(angle);
  return WrapToS32(int64_t{origin} + SaturateToInt32(offset));
}

void AnimatedImageElement::Animate() {
  StepHighlightScale();
  // An axis without amplitude is left alone, so a position set elsewhere survives.
  if (x_amplitude_ != 0) x_ = Sway(origin_x_, x_amplitude_, x_rate_);
  if (y_amplitude_ != 0) y_ = Sway(origin_y_, y_amplitude_, y_rate_);
  ++sway_counter_;
}

void AnimatedImageElement::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  const uint32_t now = static_cast<uint32_t>(Sys_Clock());
  // One draw advances one frame at most, so after a long pause the animation goes on with the next
  // frame and does not skip ahead.
  if (now > last_frame_time_ + guest_data::kAnimatedFrameMilliseconds) {
    ++frame_index_;
    last_frame_time_ = static_cast<uint32_t>(Sys_Clock());
  }
  // The index keeps counting up and is reduced only here: index 10 of 4 frames shows frame 2. This
  // must come before the base class draws images_[0].
  if (frames_ != nullptr && frame_count_ > 0) images_[0] = frames_[frame_index_ % static_cast<uint32_t>(frame_count_)];
  Screen::DrawSelf(parent, renderer);
}
