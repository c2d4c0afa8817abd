/*
 * Shows a moving window onto a text too wide for its box. ApplyAnchor finds how far the window may
 * move and allocates a buffer; Animate copies the text from the current offset into it, trims the
 * copy to the width and moves the offset; DrawText passes the buffer to the base in place of the
 * full text. Without a buffer, Animate does nothing and the text is drawn as given.
 */
#include "game/states/frontend/elements/scrolling_text_element.h"

#include <cstring>

#include "game/data/memory_stream.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"

ScrollingTextElement::ScrollingTextElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent),
      last_step_time_(ElementClockMs()) {}

ScrollingTextElement::~ScrollingTextElement() { delete[] visible_text_; }

void ScrollingTextElement::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  step_interval_ = in.S32();
  if (in.cut_short()) return FailLoad(stream, "the scrolling text's record is cut short");
}

void ScrollingTextElement::ApplyAnchor() {
  Screen::FitToContent();
  offset_ = 0;
  if (text_ != nullptr && MeasureTextWidth(text_) > width_) {
    const size_t n = std::strlen(text_);
    // A text none of whose tails fits runs to its last character.
    maximum_offset_ = n > 0 ? static_cast<int32_t>(n - 1) : 0;
    // Stops at the first tail narrower than the box, since from there the end of the text is in
    // view.
    for (size_t i = 0; i < n; ++i) {
      if (MeasureTextWidth(text_ + i) < width_) {
        maximum_offset_ = static_cast<int32_t>(i);
        break;
      }
    }
    delete[] visible_text_;
    visible_text_ = new char[n + 1]();
    text_length_ = n;
    // The first step finds the offset at 0 and turns the direction, so this -1 becomes 1 and the
    // text starts forwards.
    direction_ = -1;
    Screen::ApplyAnchor();
  } else {
    direction_ = 0;
  }
}

void ScrollingTextElement::Animate() {
  if (visible_text_ == nullptr) return;
  const uint32_t now = ElementClockMs();
  // Unsigned subtraction keeps the elapsed time right when the clock wraps past zero.
  if (int64_t{now - last_step_time_} <= step_interval_) return;
  last_step_time_ = now;
  // The buffer was sized for the text at set-up; a text refreshed since may be longer.
  const size_t length = text_ != nullptr ? std::strlen(text_) : 0;
  const size_t from = static_cast<size_t>(offset_) < length ? static_cast<size_t>(offset_) : length;
  size_t n = length - from;
  // A text of 60 characters at offset 5, in a buffer set up for 40, is cut from 55 to 40, which
  // leaves the 41st byte for the terminator.
  if (n > text_length_) n = text_length_;
  std::memcpy(visible_text_, text_ != nullptr ? text_ + from : "", n);
  visible_text_[n] = '\0';
  while (n > 0 && MeasureTextWidth(visible_text_) >= width_) visible_text_[--n] = '\0';
  // Turning at or beyond either end keeps the offset within the text whatever the measures gave.
  if (offset_ <= 0 || offset_ >= maximum_offset_) direction_ = -direction_;
  offset_ += direction_;
}

void ScrollingTextElement::DrawText(const char* text, const ScreenFrame& parent, Renderer* renderer) {
  Screen::DrawText(visible_text_ != nullptr ? visible_text_ : text, parent, renderer);
}
