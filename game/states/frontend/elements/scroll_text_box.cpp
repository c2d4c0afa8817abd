/*
 * Moves a text up through its box by means of one offset, which Animate advances and DrawSelf
 * subtracts from the parent's y. Read sets the starting offset, minus the box height, once the
 * base has read its part of the record.
 */
#include "game/states/frontend/elements/scroll_text_box.h"

#include "game/data/memory_stream.h"
#include "game/render/renderer.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/elements/record_tail.h"
#include "game/states/frontend/screen_manager.h"

namespace {
constexpr int32_t kEdgeFade = 96;
}

ScrollTextBox::ScrollTextBox(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {}

void ScrollTextBox::Read(MemoryStream& stream) {
  Screen::Read(stream);
  if (load_failed_) return;
  RecordTail in(stream);
  speed_ = in.S32();
  pause_on_hold_ = in.U32() != 0;
  if (in.cut_short()) return FailLoad(stream, "the scrolling text box's record is cut short");
  offset_ = WrapToS32(-int64_t{height_});
}

void ScrollTextBox::Animate() {
  StepHighlightScale();
  int32_t move = speed_;
  if (pause_on_hold_ && (IsLeftHeld() || IsRightHeld() || IsDownHeld() || IsUpHeld())) move = 0;
  offset_ = WrapToS32(int64_t{offset_} + move);
  const int32_t start = WrapToS32(-int64_t{height_});
  // The offset runs from -height_ to the text's height. With a height of 200, a text of 500 and a
  // speed of 2 it goes from -200 to 500, and the next step, 502, starts it over. A negative speed
  // holds it at the start.
  if (offset_ < start) {
    offset_ = start;
  } else if (text_ != nullptr && offset_ > MeasureTextHeight(text_)) {
    if (command_counts_[0] > 0) manager_->HandleCommand(command_words_[0], command_counts_[0], this);
    offset_ = start;
  }
}

void ScrollTextBox::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  if (images_[0] != nullptr) DrawImage(images_[0], parent, renderer);
  const int32_t top = WrapToS32(int64_t{parent.y} + y_);
  const int32_t bottom = WrapToS32(int64_t{top} + height_);
  // Set after the image is drawn, so the adjustment applies to the text and not to the picture
  // behind it.
  if (renderer != nullptr) renderer->SetScreenAdjust(top, bottom, kEdgeFade);
  ScreenFrame moved = parent;
  moved.y = WrapToS32(int64_t{parent.y} - offset_);
  if (text_ != nullptr) DrawText(text_, moved, renderer);
  if (renderer != nullptr) renderer->ResetScreenAdjust();
}
