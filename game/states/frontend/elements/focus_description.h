#pragma once
// Shows the description the focused menu item carries (type 12 its text, type 13 its image, from the
// item's two spare words), fading out and in again when the focus moves. Without a target it shows the
// id the screen was opened with.

#include <cstdint>

#include "game/states/frontend/screen.h"

class FocusDescription : public Screen {
 public:
  static constexpr int32_t kFadeSteps = 30;

  // Children take their parent's manager; `manager` serves an element made without a parent.
  FocusDescription(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Read(MemoryStream& stream) override;
  void Animate() override;
  void DrawSelf(const ScreenFrame& parent, Renderer* renderer) override;

  Screen* target() const { return target_; }
  int32_t fade() const { return fade_; }

 private:
  Screen* target_ = nullptr;  // an element of the same tree
  int32_t fade_ = kFadeSteps;
  int32_t fade_steps_ = kFadeSteps;
  uint32_t last_blink_;
};
