#pragma once
// An option selector bound to the option word of the options record, stored as the option's index without applying the options.

#include <cstdint>

#include "game/states/frontend/elements/option_selector_element.h"

class OptionWordSelector : public OptionSelectorElement {
 public:
  using OptionSelectorElement::OptionSelectorElement;

  int32_t GetSelectedIndex() override;
  void ApplySelection(int32_t index) override;
};
