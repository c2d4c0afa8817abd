#include "game/states/frontend/screen_factory.h"

#include "game/framework/guest_data.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"

namespace {

Screen* MakePlainScreen(uint32_t type, ScreenManager* manager, Screen* parent) {
  return new Screen(static_cast<int32_t>(type), manager, parent);
}

// Every code any manager makes.
constexpr ScreenTypeRow kGeneralRows[] = {
    {0, "Screen", &MakePlainScreen},
    {1, "MenuPage", nullptr},
    {2, "MenuPage", nullptr},
    {3, "MenuList", nullptr},
    {4, "OptionSelectorElement", nullptr},
    {12, "FocusDescription", nullptr},
    {13, "FocusDescription", nullptr},
    {21, "ScrollTextBox", nullptr},
    {22, "FocusPanel", nullptr},
};

// The game's own codes. Type 9's maker reads its view and user id through FindRivalSource.
constexpr ScreenTypeRow kGameRows[] = {
    {5, "LevelButton", &MakeLevelButton},
    {6, "LevelLockedHint", &MakeLevelLockedHint},
    {7, "LevelList", &MakeLevelList},
    {8, "LeaderboardList", nullptr},
    {9, "RivalCard", nullptr},
    {10, "ProgressEntryList", &MakeProgressEntryList},
    {11, "ProgressEntryList", &MakeProgressEntryList},
    {14, "OptionWordSelector", nullptr},
    {15, "LanguageSelector", nullptr},
    {16, "VibrationSelector", nullptr},
    {17, "HintsSelector", nullptr},
    {18, "OptionByte3Selector", nullptr},
    {19, "ValueTextElement", nullptr},
    {20, "ArgumentTextElement", nullptr},
    {23, "LoadingTips", &MakeLoadingTips},
    {24, "PulsingElement", nullptr},
    {25, "AnimatedImageElement", nullptr},
    {26, "SliderElement", nullptr},
    {27, "ScrollingTextElement", nullptr},
};

template <size_t N>
const ScreenTypeRow* FindRow(const ScreenTypeRow (&rows)[N], uint32_t type) {
  for (const ScreenTypeRow& row : rows)
    if (row.type == type) return &row;
  return nullptr;
}

template <size_t N>
Screen* Create(const ScreenTypeRow (&rows)[N], uint32_t type, ScreenManager* manager, Screen* parent) {
  const ScreenTypeRow* row = FindRow(rows, type);
  return row != nullptr && row->make != nullptr ? row->make(type, manager, parent) : nullptr;
}

}  // namespace

Screen* CreateGeneralScreen(uint32_t type, ScreenManager* manager, Screen* parent) {
  return Create(kGeneralRows, type, manager, parent);
}

Screen* CreateGameScreen(uint32_t type, ScreenManager* manager, Screen* parent) {
  return Create(kGameRows, type, manager, parent);
}

const char* ScreenTypeClassName(uint32_t type) {
  const ScreenTypeRow* row = FindRow(kGeneralRows, type);
  if (row == nullptr) row = FindRow(kGameRows, type);
  return row != nullptr ? row->class_name : nullptr;
}

Screen* FindRivalSource(const ScreenManager& manager) {
  return manager.FindInTopScreen(guest_data::kRivalSourceElementName);
}

Screen* ScreenManager::CreateScreen(uint32_t type, Screen* parent) { return CreateGeneralScreen(type, this, parent); }

Screen* GameScreenManager::CreateScreen(uint32_t type, Screen* parent) {
  Screen* element = ScreenManager::CreateScreen(type, parent);
  return element != nullptr ? element : CreateGameScreen(type, this, parent);
}
