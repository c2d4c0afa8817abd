/*
 * Reads and writes the hints byte through the front end's options record, and falls back to the
 * base selector's index while there is no record.
 */
#include "game/states/frontend/elements/hints_selector.h"

#include "game/services/options_data.h"
#include "game/states/frontend/elements/element_host.h"

int32_t HintsSelector::GetSelectedIndex() {
  const OptionsData* options = FrontEndOptions();
  // Any nonzero byte reads as option 0.
  return options != nullptr ? (options->hints == 0 ? 1 : 0) : OptionSelectorElement::GetSelectedIndex();
}

void HintsSelector::ApplySelection(int32_t index) {
  OptionsData* options = FrontEndOptions();
  if (options == nullptr) return;
  options->hints = index == 0 ? 1 : 0;
  ApplyFrontEndOptions();
}
