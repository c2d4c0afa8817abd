/*
 * Edits the renderer's display value through a whole-number position. Update first takes the
 * position from the live value, then applies left and right, and writes a new value only when a
 * press moved the position. Accept copies the position's value to the options record; back writes
 * the record's value to the renderer, and the next Update takes the position from there.
 */
#include "game/states/frontend/elements/slider_element.h"

#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/services/options_data.h"
#include "game/services/storage_support.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/elements/element_support.h"
#include "game/states/frontend/screen_manager.h"

SliderElement::SliderElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent), range_(guest_data::kSliderRange) {
  if (OptionsData* options = FrontEndOptions()) {
    const int32_t p = PositionOf(options->display_value);
    if (p >= 0) position_ = p;
  }
}

// Inverse of ValueOf: the value of position p scales back to p + half, so the added half keeps a
// rounding error from dropping it to p - 1.
int32_t SliderElement::PositionOf(float value) const {
  const float half = guest_data::kScreenPulseScale;
  const float scaled = static_cast<float>(position_count_ + 1) * (value + range_ * half) / range_ + half;
  const int32_t p = SaturateToInt32(scaled);
  return p >= 0 && p <= position_count_ ? p : -1;
}

// The divisor is one more than the highest position, so position 7 lies 7/21, a third of the
// range, above the low end, and position 20 stops at 20/21.
float SliderElement::ValueOf(int32_t position) const {
  const float half = guest_data::kScreenPulseScale;
  return static_cast<float>(position) / static_cast<float>(position_count_ + 1) * range_ - range_ * half;
}

void SliderElement::Update() {
  StepHighlightScale();
  if (linked_ == nullptr) linked_ = GetRoot()->FindByName(guest_data::kSliderMarkerElementName);
  // A live value outside the range leaves the position where it is.
  const int32_t live = PositionOf(GetRendererDisplayValue());
  if (live >= 0) position_ = live;
  const int32_t before = position_;
  if (highlighted_) {
    if (IsRightPressed() && position_ != position_count_) ++position_;
    if (IsLeftPressed() && position_ != 0) --position_;
  }
  const float value = ValueOf(position_);
  if (position_ != before) SetRendererDisplayValue(value);
  OptionsData* options = FrontEndOptions();
  if (IsAcceptPressed() && options != nullptr) options->display_value = value;
  if (IsBackPressed() && options != nullptr) SetRendererDisplayValue(options->display_value);
}

// With a width of 400, position 10 of 20 puts the marker 200 from the left edge. The 64-bit
// product cannot overflow before the division.
void SliderElement::MarkerPoint(const ScreenFrame& parent, int32_t* x, int32_t* y) const {
  *x = WrapToS32(int64_t{parent.x} + x_ + int64_t{width_} * position_ / position_count_);
  *y = WrapToS32(int64_t{parent.y} + y_ + height_ / 2);
}

void SliderElement::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  Screen::DrawSelf(parent, renderer);
  if (linked_ == nullptr || renderer == nullptr) return;
  int32_t x, y;
  MarkerPoint(parent, &x, &y);
  // The marker pulses while the slider has the focus, or when the marker element's style pulses.
  const bool was_highlighted = linked_->highlighted();
  // The linked element's flag is borrowed for the colour choice and put back below, so its own
  // state is unchanged.
  linked_->set_highlighted(highlighted_);
  uint32_t pair[2];
  linked_->ChooseTextColours(manager_ != nullptr ? manager_->GetFrameCount() : 0, parent.opacity, pair);
  linked_->set_highlighted(was_highlighted);
  const float scale = static_cast<float>(linked_->current_scale() / 65536);
  renderer->DrawText(static_cast<float>(x), static_cast<float>(y), scale, scale, guest_data::kScreenTextLineSpacing,
                     marker_, guest_data::kScreenTextFont, pair[0], pair[1], linked_->text_alignment());
}
