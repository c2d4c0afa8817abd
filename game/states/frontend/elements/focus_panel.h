#pragma once
// A scrolling container that brings the focused element inside it to the middle of its box, easing
// towards it, and shows two arrows while another list lies to the left or right.

#include <cstdint>

#include "game/states/frontend/screen.h"

class FocusPanel : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  FocusPanel(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Animate() override;
  void DrawChildren(const ScreenFrame& parent, Renderer* renderer) override;

  Screen* target() const { return target_; }
  int32_t scroll_x() const { return scroll_x_; }
  int32_t scroll_y() const { return scroll_y_; }

 private:
  Screen* target_ = nullptr;  // inside the panel's subtree, so it lives as long as the panel
  int32_t scroll_x_ = 0;
  int32_t scroll_y_ = 0;
};
