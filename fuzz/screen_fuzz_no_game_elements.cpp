// For the screen fuzz targets without the game's own elements: the level choice and loading elements, the
// leaderboards, the rival card and the progress lists need the front end, which those targets do not link.
#include <cstdint>

#include "game/states/frontend/screen_factory.h"

Screen* MakeLevelButton(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLevelLockedHint(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLevelList(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeProgressEntryList(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLoadingTips(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeLeaderboardList(uint32_t, ScreenManager*, Screen*) { return nullptr; }
Screen* MakeRivalCard(uint32_t, ScreenManager*, Screen*) { return nullptr; }
