#pragma once
// An option selector bound to the hints byte of the options record: option 0 sets it, option 1 clears it.

#include <cstdint>

#include "game/states/frontend/elements/option_selector_element.h"

class HintsSelector : public OptionSelectorElement {
 public:
  using OptionSelectorElement::OptionSelectorElement;

  int32_t GetSelectedIndex() override;
  void ApplySelection(int32_t index) override;
};
