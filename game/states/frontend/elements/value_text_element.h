#pragma once
// A text that shows a live game value (a statistic of the front end), copied again every step.

#include <cstdint>

#include "game/states/frontend/screen.h"

class ValueTextElement : public Screen {
 public:
  static constexpr int kTextCapacity = 256;

  // Children take their parent's manager; `manager` serves an element made without a parent.
  ValueTextElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Read(MemoryStream& stream) override;
  void UpdateText() override;
  void Animate() override;

  int32_t value_id() const { return value_id_; }

 private:
  int32_t value_id_ = 0;
};
