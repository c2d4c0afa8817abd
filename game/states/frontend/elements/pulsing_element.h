#pragma once
// An element whose normal colours pulse between its two highlight colour pairs, one step per drawn
// frame; it is never drawn highlighted.

#include <cstdint>

#include "game/states/frontend/screen.h"

class PulsingElement : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  PulsingElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  uint32_t pulse_counter() const { return pulse_counter_; }

 private:
  uint32_t pulse_counter_ = 0;
};
