#pragma once
// A slider of 21 positions that edits the display value with left and right: the picture changes at
// once, accept keeps the value in the options record and back puts the saved value back. Its marker, a
// vertical bar, is drawn in the style of the screen's marker element.

#include <cstdint>

#include "game/states/frontend/screen.h"

class SliderElement : public Screen {
 public:
  static constexpr int32_t kPositionCount = 20;

  // Children take their parent's manager; `manager` serves an element made without a parent.
  SliderElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Update() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  // The position of a display value, or -1 outside the range, and the value of a position.
  int32_t PositionOf(float value) const;
  float ValueOf(int32_t position) const;

  int32_t position() const { return position_; }
  Screen* linked_element() const { return linked_; }
  // Where the marker is drawn in the parent's frame.
  void MarkerPoint(const ScreenFrame& parent, int32_t* x, int32_t* y) const;

 private:
  Screen* linked_ = nullptr;
  int32_t position_ = 10;
  int32_t position_count_ = kPositionCount;
  char marker_[2] = {'|', '\0'};
  float range_;
};
