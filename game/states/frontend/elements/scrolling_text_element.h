#pragma once
// A text that runs back and forth, one character per interval, when it is wider than its box.

#include <cstddef>
#include <cstdint>

#include "game/states/frontend/screen.h"

class ScrollingTextElement : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  ScrollingTextElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);
  ~ScrollingTextElement() override;

  void Read(MemoryStream& stream) override;
  // Sets up the scroll once the size is known; a text that fits is neither scrolled nor anchored.
  void ApplyAnchor() override;
  void Animate() override;
  void DrawText(const char* text, const ScreenFrame& parent, Renderer* renderer) override;

  int32_t step_interval() const { return step_interval_; }
  int32_t offset() const { return offset_; }
  int32_t maximum_offset() const { return maximum_offset_; }
  int32_t direction() const { return direction_; }
  const char* visible_text() const { return visible_text_; }

 private:
  int32_t step_interval_ = 800;
  uint32_t last_step_time_;
  int32_t offset_ = 0;
  int32_t maximum_offset_ = 0;
  int32_t direction_ = 0;
  char* visible_text_ = nullptr;
  size_t text_length_ = 0;
};
