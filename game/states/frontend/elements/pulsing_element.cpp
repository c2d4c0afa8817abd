#include "game/states/frontend/elements/pulsing_element.h"

#include <cmath>

#include "game/framework/guest_data.h"

PulsingElement::PulsingElement(int32_t type_code, Screen* parent, ScreenManager* manager)
    : Screen(type_code, parent != nullptr ? parent->manager() : manager, parent) {
  highlighted_ = false;
}

void PulsingElement::DrawSelf(const ScreenFrame& parent, Renderer* renderer) {
  using namespace guest_data;
  const float t = (std::sin(static_cast<float>(pulse_counter_) * kScreenPulseFrequency) + 1.0f) * kScreenPulseScale;
  // This blend is highlight A x (1 - t) + highlight B x t, so it starts on A; LerpColour (b x (W - t) +
  // a x t, which the highlighted text uses and starts on B) gives it with the pair swapped, as W is 1.
  static_assert(kScreenFullWeight == 1.0f);
  colours_[0] = LerpColour(colours_[4], colours_[2], t);
  colours_[1] = LerpColour(colours_[5], colours_[3], t);
  highlighted_ = false;
  ++pulse_counter_;
  Screen::DrawSelf(parent, renderer);
}
