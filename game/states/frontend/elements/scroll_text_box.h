#pragma once
// A child element that scrolls its text upwards through its box (long texts such as credits), the box's
// top and bottom edges faded by the renderer's screen effect. When the text has left the box it runs its
// first command list and starts again from below.

#include <cstdint>

#include "game/states/frontend/screen.h"

class ScrollTextBox : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  ScrollTextBox(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Read(MemoryStream& stream) override;
  void Animate() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  int32_t speed() const { return speed_; }
  bool pause_on_hold() const { return pause_on_hold_; }
  int32_t offset() const { return offset_; }

 private:
  int32_t speed_ = 0;
  bool pause_on_hold_ = false;
  int32_t offset_ = 0;
};
