#pragma once
// An option selector bound to the language of the options record; a change is applied at once (texts reloaded).

#include <cstdint>

#include "game/states/frontend/elements/option_selector_element.h"

class LanguageSelector : public OptionSelectorElement {
 public:
  using OptionSelectorElement::OptionSelectorElement;

  int32_t GetSelectedIndex() override;
  void ApplySelection(int32_t index) override;
};
