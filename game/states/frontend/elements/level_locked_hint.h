#pragma once
// The hint (screen type 6) shown only while the focused element is the button of a level in the level
// order that is not available yet.

#include <cstdint>

#include "game/states/frontend/screen.h"

class LevelLockedHint : public Screen {
 public:
  LevelLockedHint(int32_t type_code, Screen* parent);
  void Animate() override;
};
