/*
 * Stores the option index unchanged as the language, so the order of the options must match the
 * language numbers; without an options record a selection is dropped.
 */
#include "game/states/frontend/elements/language_selector.h"

#include "game/services/options_data.h"
#include "game/states/frontend/elements/element_host.h"

int32_t LanguageSelector::GetSelectedIndex() {
  const OptionsData* options = FrontEndOptions();
  return options != nullptr ? options->language : OptionSelectorElement::GetSelectedIndex();
}

void LanguageSelector::ApplySelection(int32_t index) {
  OptionsData* options = FrontEndOptions();
  if (options == nullptr) return;
  options->language = index;
  ApplyFrontEndOptions();
}
