/*
 * Presents the vibration option as a list choice in which index 0 is on and any other index is
 * off; without an options record the base class picks the index.
 */
#include "game/states/frontend/elements/vibration_selector.h"

#include "game/services/options_data.h"
#include "game/states/frontend/elements/element_host.h"

int32_t VibrationSelector::GetSelectedIndex() {
  const OptionsData* options = FrontEndOptions();
  return options != nullptr ? (options->vibration == 0 ? 1 : 0) : OptionSelectorElement::GetSelectedIndex();
}

void VibrationSelector::ApplySelection(int32_t index) {
  OptionsData* options = FrontEndOptions();
  if (options == nullptr) return;
  options->vibration = index == 0 ? 1 : 0;
  ApplyFrontEndOptions();
}
