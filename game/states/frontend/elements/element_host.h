#pragma once
// What the element classes ask of the front-end state: applying the options after a selector changed
// them, the page's background level, and the texts of statistic values. The front-end state installs
// itself here when it is made; until then the options only change in the record, no background is
// shown and every value text is empty.

#include <cstdint>

class OptionsData;

class ElementHost {
 public:
  virtual ~ElementHost() = default;
  virtual void ApplyOptions() = 0;
  virtual void SelectBackgroundLevel(int32_t level_id) = 0;
  virtual const char* FormatStatText(int32_t index) = 0;
};

void SetElementHost(ElementHost* host);
ElementHost* GetElementHost();

void ApplyFrontEndOptions();
void SelectFrontEndBackground(int32_t level_id);
// Never null.
const char* FrontEndStatText(int32_t index);
// The options record of the engine's storage manager (the front-end state's); null without one.
OptionsData* FrontEndOptions();
