#pragma once
// An image element that plays consecutive archive files as frames (one every 84 ms at most, while it is
// drawn) and can sway about its position.

#include <cstdint>

#include "game/states/frontend/screen.h"

class AnimatedImageElement : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  AnimatedImageElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);
  ~AnimatedImageElement() override;

  // Refuses a frame count below 1, or frames beyond the archive's files, for an element with an image.
  void Read(MemoryStream& stream) override;
  void CreateImages() override;
  void Animate() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  uint32_t sway_counter() const { return sway_counter_; }
  uint32_t frame_index() const { return frame_index_; }
  int32_t frame_count() const { return frame_count_; }
  Sprite* frame(int i) const { return frames_ != nullptr ? frames_[i] : nullptr; }
  int32_t origin_x() const { return origin_x_; }
  int32_t origin_y() const { return origin_y_; }

 private:
  void FreeFrames();
  int32_t Sway(int32_t origin, int32_t amplitude, int32_t rate) const;

  uint32_t sway_counter_ = 0;
  uint32_t frame_index_ = 0;
  int32_t frame_count_ = 0;
  uint32_t last_frame_time_;
  int32_t x_amplitude_ = 0;
  int32_t x_rate_ = 0;
  int32_t y_amplitude_ = 0;
  int32_t y_rate_ = 0;
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  Sprite** frames_ = nullptr;
};
