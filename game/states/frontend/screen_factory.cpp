/*
 * Turns a screen type code into a new element through two constant tables of maker functions, one
 * general and one for the game. The manager's virtual CreateScreen picks the tables: the base
 * looks in the general one, and GameScreenManager asks the base first and falls back to the
 * game's, so a general row would win over a game row of the same code. The two queries by code
 * search the tables in that same order and need no manager. An unknown code and a row without a
 * maker both come back as null, which the loading code reports as a data fault.
 */
#include "game/states/frontend/screen_factory.h"

#include "game/framework/guest_data.h"
#include "game/states/frontend/elements/animated_image_element.h"
#include "game/states/frontend/elements/argument_text_element.h"
#include "game/states/frontend/elements/focus_description.h"
#include "game/states/frontend/elements/focus_panel.h"
#include "game/states/frontend/elements/hints_selector.h"
#include "game/states/frontend/elements/language_selector.h"
#include "game/states/frontend/elements/menu_list.h"
#include "game/states/frontend/elements/menu_page.h"
#include "game/states/frontend/elements/option_byte3_selector.h"
#include "game/states/frontend/elements/option_selector_element.h"
#include "game/states/frontend/elements/option_word_selector.h"
#include "game/states/frontend/elements/pulsing_element.h"
#include "game/states/frontend/elements/scroll_text_box.h"
#include "game/states/frontend/elements/scrolling_text_element.h"
#include "game/states/frontend/elements/slider_element.h"
#include "game/states/frontend/elements/value_text_element.h"
#include "game/states/frontend/elements/vibration_selector.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"

namespace {

// Screen's constructor takes the manager before the parent, the reverse of what MakeElementScreen
// passes, so type 0 needs a maker of its own.
Screen* MakePlainScreen(uint32_t type, ScreenManager* manager, Screen* parent) {
  return new Screen(static_cast<int32_t>(type), manager, parent);
}

// Every code any manager makes.
constexpr ScreenTypeRow kGeneralRows[] = {
    {0, "Screen", &MakePlainScreen},
    {1, "MenuPage", &MakePageScreen<MenuPage>},
    {2, "MenuPage", &MakePageScreen<MenuPage>},
    {3, "MenuList", &MakeElementScreen<MenuList>},
    {4, "OptionSelectorElement", &MakeElementScreen<OptionSelectorElement>},
    {12, "FocusDescription", &MakeElementScreen<FocusDescription>},
    {13, "FocusDescription", &MakeElementScreen<FocusDescription>},
    {21, "ScrollTextBox", &MakeElementScreen<ScrollTextBox>},
    {22, "FocusPanel", &MakeElementScreen<FocusPanel>},
};

// The game's own codes. Type 9's maker reads its view and user id through FindRivalSource. The level
// choice, progress and loading elements are made only inside another element.
constexpr ScreenTypeRow kGameRows[] = {
    {5, "LevelButton", &MakeLevelButton, true},
    {6, "LevelLockedHint", &MakeLevelLockedHint, true},
    {7, "LevelList", &MakeLevelList, true},
    {8, "LeaderboardList", &MakeLeaderboardList},
    {9, "RivalCard", &MakeRivalCard},
    {10, "ProgressEntryList", &MakeProgressEntryList, true},
    {11, "ProgressEntryList", &MakeProgressEntryList, true},
    {14, "OptionWordSelector", &MakeElementScreen<OptionWordSelector>},
    {15, "LanguageSelector", &MakeElementScreen<LanguageSelector>},
    {16, "VibrationSelector", &MakeElementScreen<VibrationSelector>},
    {17, "HintsSelector", &MakeElementScreen<HintsSelector>},
    {18, "OptionByte3Selector", &MakeElementScreen<OptionByte3Selector>},
    {19, "ValueTextElement", &MakeElementScreen<ValueTextElement>},
    {20, "ArgumentTextElement", &MakeElementScreen<ArgumentTextElement>},
    {23, "LoadingTips", &MakeLoadingTips, true},
    {24, "PulsingElement", &MakeElementScreen<PulsingElement>},
    {25, "AnimatedImageElement", &MakeElementScreen<AnimatedImageElement>},
    {26, "SliderElement", &MakeElementScreen<SliderElement>},
    {27, "ScrollingTextElement", &MakeElementScreen<ScrollingTextElement>},
};

// The codes are compared one by one rather than used as an index, since neither table is
// contiguous: the general one jumps from 4 to 12 and from 13 to 21. The result points into a
// constant table and stays valid for the whole run.
template <size_t N>
const ScreenTypeRow* FindRow(const ScreenTypeRow (&rows)[N], uint32_t type) {
  for (const ScreenTypeRow& row : rows)
    if (row.type == type) return &row;
  return nullptr;
}

template <size_t N>
Screen* Create(const ScreenTypeRow (&rows)[N], uint32_t type, ScreenManager* manager, Screen* parent) {
  // The code is handed on to the maker because one class can serve several codes: 12 and 13 both
  // build a FocusDescription, and the constructor is told which one it is.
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

// A row with a null maker still gives its name, so a fault message can tell a known class that
// cannot be made from a code that means nothing.
const char* ScreenTypeClassName(uint32_t type) {
  const ScreenTypeRow* row = FindRow(kGeneralRows, type);
  if (row == nullptr) row = FindRow(kGameRows, type);
  return row != nullptr ? row->class_name : nullptr;
}

// An unknown code answers false, so that a push goes on to CreateScreen and the code is reported
// there as unknown. Type 7 answers true from the game's table; type 3 stops at its general row,
// whose flag has the default false.
bool IsChildOnlyScreenType(uint32_t type) {
  const ScreenTypeRow* row = FindRow(kGeneralRows, type);
  if (row == nullptr) row = FindRow(kGameRows, type);
  return row != nullptr && row->child_only;
}

Screen* FindRivalSource(const ScreenManager& manager) {
  return manager.FindInTopScreen(guest_data::kRivalSourceElementName);
}

Screen* ScreenManager::CreateScreen(uint32_t type, Screen* parent) { return CreateGeneralScreen(type, this, parent); }

Screen* GameScreenManager::CreateScreen(uint32_t type, Screen* parent) {
  // The qualified name makes this a direct call to the base version; an unqualified one would
  // enter this override again without end.
  Screen* element = ScreenManager::CreateScreen(type, parent);
  return element != nullptr ? element : CreateGameScreen(type, this, parent);
}
