#pragma once
// A text chosen by the screen's argument: its text id is the record's base id plus the argument the
// screen was opened with.

#include <cstdint>

#include "game/states/frontend/screen.h"

class ArgumentTextElement : public Screen {
 public:
  // Children take their parent's manager; `manager` serves an element made without a parent.
  ArgumentTextElement(int32_t type_code, Screen* parent, ScreenManager* manager = nullptr);

  void Read(MemoryStream& stream) override;
};
