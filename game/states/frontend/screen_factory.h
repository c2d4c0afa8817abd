#pragma once
// The element classes by screen type code. Every code from 0 to 27 has one row in one of two tables: the
// general elements every manager makes and the game's own, which only GameScreenManager makes. A row whose
// class is not in this build has no maker; loading its code is then a data fault naming the file.
//
// Adding a class: give its row (screen_factory.cpp) the maker of its constructor's form, e.g.
//   {7, "LevelList", &MakeChildScreen<LevelList>},

#include <cstdint>

class Screen;
class ScreenManager;

using ScreenMaker = Screen* (*)(uint32_t type, ScreenManager* manager, Screen* parent);

struct ScreenTypeRow {
  uint32_t type;
  const char* class_name;
  ScreenMaker make;  // null while the class is not built
  // The class is made only inside another element (its maker is MakeChildScreen's form).
  bool child_only = false;
};

// A class constructed as (type, parent): it takes its manager from the parent, so without one nothing is
// made.
template <class T>
Screen* MakeChildScreen(uint32_t type, ScreenManager*, Screen* parent) {
  return parent != nullptr ? new T(static_cast<int32_t>(type), parent) : nullptr;
}
// A child class that also takes the creating manager, for a file whose top-level element is of that class.
template <class T>
Screen* MakeElementScreen(uint32_t type, ScreenManager* manager, Screen* parent) {
  return new T(static_cast<int32_t>(type), parent, manager);
}
// A top-level page constructed as (type, manager): it has no parent.
template <class T>
Screen* MakePageScreen(uint32_t type, ScreenManager* manager, Screen*) {
  return new T(static_cast<int32_t>(type), manager);
}

// The makers of the level choice, loading and leaderboard elements, each defined beside its class (a reader of screen
// files built without those classes defines them as making nothing).
Screen* MakeLevelButton(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeLevelLockedHint(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeLevelList(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeProgressEntryList(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeLoadingTips(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeLeaderboardList(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* MakeRivalCard(uint32_t type, ScreenManager* manager, Screen* parent);

// A new, unloaded element from the general table or the game's; null for a code the table does not hold or
// whose class is not built.
Screen* CreateGeneralScreen(uint32_t type, ScreenManager* manager, Screen* parent);
Screen* CreateGameScreen(uint32_t type, ScreenManager* manager, Screen* parent);
// The class a code names in either table (built or not); null for a code outside the vocabulary.
const char* ScreenTypeClassName(uint32_t type);
// The code's class is made only inside another element: a screen file's top element is never of it.
bool IsChildOnlyScreenType(uint32_t type);

// The element a rival card takes its view and user id from: the one of the rival-source name in the
// manager's top screen (the screen it is opened from, as the card's own screen is still loading); null when
// there is none or the stack is empty, and the card then takes view 2 and user id 0.
Screen* FindRivalSource(const ScreenManager& manager);
inline constexpr int32_t kRivalCardDefaultView = 2;
