/*
 * Ties the selector's index to option_word in both directions; without an options record, reading
 * falls back to the committed index and applying does nothing.
 */
#include "game/states/frontend/elements/option_word_selector.h"

#include "game/services/options_data.h"
#include "game/states/frontend/elements/element_host.h"

int32_t OptionWordSelector::GetSelectedIndex() {
  const OptionsData* options = FrontEndOptions();
  return options != nullptr ? static_cast<int32_t>(options->option_word) : OptionSelectorElement::GetSelectedIndex();
}

void OptionWordSelector::ApplySelection(int32_t index) {
  OptionsData* options = FrontEndOptions();
  if (options == nullptr) return;
  options->option_word = static_cast<uint32_t>(index);
}
