#pragma once
// The screen manager the game creates everywhere: the general elements and the game's own.

#include <cstdint>

#include "game/states/frontend/screen_manager.h"

class GameScreenManager : public ScreenManager {
 public:
  GameScreenManager() = default;
  ~GameScreenManager() override = default;

  // The general classes first, then the game's.
  Screen* CreateScreen(uint32_t type, Screen* parent) override;
};
