/*
 * Ties a two-way selector to option_byte3 in reverse: index 0 stores 1 and index 1 stores 0, so
 * the two methods must stay mirror images.
 */
#include "game/states/frontend/elements/option_byte3_selector.h"

#include "game/services/options_data.h"
#include "game/states/frontend/elements/element_host.h"

int32_t OptionByte3Selector::GetSelectedIndex() {
  const OptionsData* options = FrontEndOptions();
  // Any nonzero byte reads as index 0.
  return options != nullptr ? (options->option_byte3 == 0 ? 1 : 0) : OptionSelectorElement::GetSelectedIndex();
}

void OptionByte3Selector::ApplySelection(int32_t index) {
  OptionsData* options = FrontEndOptions();
  if (options == nullptr) return;
  options->option_byte3 = index == 0 ? 1 : 0;
  ApplyFrontEndOptions();
}
