/*
 * Checks which screen classes a manager builds from the type codes 0 to 27, and how it refuses the
 * rest. A plain ScreenManager and a GameScreenManager get codes either directly through
 * CreateScreen, which returns a pointer the caller must own, or through a file that StreamOf
 * writes in memory. Refusals are read back from the global fault record, so the tests that count
 * faults reset it before each push. Managers are declared before the screens they make, so the
 * screens are destroyed first.
 */
#include "game/states/frontend/screen_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "game/framework/guest_data.h"
#include "game/states/frontend/game_screen_manager.h"
#include "tests/game/states/frontend/screen_fixture.h"

namespace {

using screen_files::Element;
using screen_files::Leaf;
using screen_test::ScreenTest;

// The codes only the game's manager makes.
bool IsGameCode(uint32_t type) { return (type >= 5 && type <= 11) || (type >= 14 && type <= 20) || type >= 23; }

using ScreenFactoryTest = ScreenTest;

// The position in the table is the type code, so an entry put in the wrong place shifts every code
// after it. Several codes share a class: 1 and 2 both give MenuPage.
TEST_F(ScreenFactoryTest, EveryCodeNamesOneClass) {
  const char* const expected[28] = {
      "Screen",           "MenuPage",          "MenuPage",           "MenuList",           "OptionSelectorElement",
      "LevelButton",      "LevelLockedHint",   "LevelList",          "LeaderboardList",    "RivalCard",
      "ProgressEntryList", "ProgressEntryList", "FocusDescription",  "FocusDescription",   "OptionWordSelector",
      "LanguageSelector", "VibrationSelector", "HintsSelector",      "OptionByte3Selector", "ValueTextElement",
      "ArgumentTextElement", "ScrollTextBox",  "FocusPanel",         "LoadingTips",        "PulsingElement",
      "AnimatedImageElement", "SliderElement", "ScrollingTextElement"};
  for (uint32_t type = 0; type < 28; ++type) {
    // An assertion, because the next line builds a std::string, which must not be given a null
    // pointer.
    ASSERT_NE(ScreenTypeClassName(type), nullptr) << type;
    EXPECT_EQ(std::string(ScreenTypeClassName(type)), expected[type]) << type;
  }
  // 28 is the first code past the table. 0xFFFFFFFF would be -1 in a signed comparison and slip
  // under an upper bound.
  for (uint32_t type : {28u, 29u, 999u, 0xFFFFFFFFu}) EXPECT_EQ(ScreenTypeClassName(type), nullptr) << type;
}

// Whatever classes are built: each built code gives its own class with its type code, manager and parent; a
// plain manager never makes a game code; nothing is made outside the vocabulary.
TEST_F(ScreenFactoryTest, EachManagerMakesOnlyItsOwnCodes) {
  ScreenManager plain;
  GameScreenManager game;
  Screen parent(0, &game, nullptr);
  // Running to 40 takes in twelve codes past the last class as well as all 28 real ones.
  for (uint32_t type = 0; type < 40; ++type) {
    std::unique_ptr<Screen> from_plain(plain.CreateScreen(type, &parent));
    std::unique_ptr<Screen> from_game(game.CreateScreen(type, &parent));
    if (type >= 28 || IsGameCode(type)) {
      EXPECT_EQ(from_plain, nullptr) << type;
    }
    if (type >= 28) {
      EXPECT_EQ(from_game, nullptr) << type;
    }
    // For the shared codes 0 to 4, 12, 13, 21 and 22 only agreement is required: both managers
    // make the element or neither does.
    if (!IsGameCode(type)) {
      EXPECT_EQ(from_plain != nullptr, from_game != nullptr) << type;
    }
    if (from_game == nullptr) continue;
    EXPECT_EQ(from_game->type_code(), static_cast<int32_t>(type));
    EXPECT_EQ(from_game->manager(), &game) << type;
    // Pages are only ever top-level screens: they have no parent.
    EXPECT_EQ(from_game->GetParent(), type == 1 || type == 2 ? nullptr : &parent) << type;
  }
}

TEST_F(ScreenFactoryTest, TypeZeroIsAPlainElement) {
  GameScreenManager game;
  std::unique_ptr<Screen> top(game.CreateScreen(0, nullptr));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->type_code(), 0);
  EXPECT_EQ(top->manager(), &game);
  EXPECT_EQ(top->GetParent(), nullptr);
  // typeid on the dereferenced pointer gives the dynamic type, so a derived class would fail here
  // although it is also a Screen.
  EXPECT_EQ(typeid(*top), typeid(Screen));
}

// Two refusals are told apart: code 7 has a class name but this manager can't make it, while 28
// has no name at all.
TEST_F(ScreenFactoryTest, AnElementTheManagerCannotMakeIsAFaultNamingTheFile) {
  struct Case {
    uint32_t type;
    const char* fault;
  };
  const Case cases[] = {{7, "type 7 (LevelList), a class this manager does not make"},
                        {28, "unknown type 28"}};
  ScreenManager plain;
  for (const Case& c : cases) {
    Element menu = Leaf(0, "menu");
    menu.has_children = true;
    // The bad child comes second, after one that loads, so the push fails with the tree half built
    // and must still leave the stack empty.
    menu.children = {Leaf(0, "title"), Leaf(c.type, "child")};
    data_fault_control::ResetFaults();
    EXPECT_FALSE(plain.PushScreenFromStream(StreamOf(menu), 0)) << c.type;
    EXPECT_TRUE(plain.IsEmpty()) << c.type;
    // Exactly one fault: the failed child is reported once and not again by the menu around it.
    EXPECT_EQ(data_fault_control::FaultCount(), 1) << c.type;
    const std::string fault = data_fault_control::LastFault();
    EXPECT_NE(fault.find("menu.scr"), std::string::npos) << fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
  data_fault_control::ResetFaults();
  // Here the refused element is the top one, and the message says "screen of type" with the class
  // name.
  EXPECT_FALSE(plain.PushScreenFromStream(StreamOf(Leaf(9, "card")), 0));
  EXPECT_NE(data_fault_control::LastFault().find("screen of type 9 (RivalCard)"), std::string::npos)
      << data_fault_control::LastFault();
}

// The level choice, progress and loading elements take their manager from the element they are in: a
// screen file that starts with one is refused, naming the file, and nothing is made of it.
TEST_F(ScreenFactoryTest, AClassMadeOnlyInsideAnotherElementIsNoFilesTopElement) {
  const std::pair<uint32_t, const char*> child_only[] = {{5, "LevelButton"},        {6, "LevelLockedHint"},
                                                         {7, "LevelList"},          {10, "ProgressEntryList"},
                                                         {11, "ProgressEntryList"}, {23, "LoadingTips"}};
  GameScreenManager game;
  for (const auto& [type, name] : child_only) {
    EXPECT_TRUE(IsChildOnlyScreenType(type)) << type;
    // The null parent is what makes the element a top one, and it is enough for a refusal even
    // without a file.
    EXPECT_EQ(game.CreateScreen(type, nullptr), nullptr) << type;
    data_fault_control::ResetFaults();
    EXPECT_FALSE(game.PushScreenFromStream(StreamOf(Leaf(type, "top")), 0)) << type;
    EXPECT_TRUE(game.IsEmpty()) << type;
    EXPECT_EQ(data_fault_control::FaultCount(), 1) << type;
    const std::string fault = data_fault_control::LastFault();
    EXPECT_NE(fault.find("menu.scr"), std::string::npos) << fault;
    EXPECT_NE(fault.find("type " + std::to_string(type) + " (" + name + "), a class made only inside another element"),
              std::string::npos)
        << fault;
  }
  // Every other code of the game's manager can start a file.
  for (uint32_t type = 0; type < 28; ++type) {
    if (IsChildOnlyScreenType(type)) continue;
    std::unique_ptr<Screen> top(game.CreateScreen(type, nullptr));
    EXPECT_NE(top, nullptr) << type;
  }
}

TEST_F(ScreenFactoryTest, TheRivalSourceIsLookedUpInTheTopScreen) {
  GameScreenManager game;
  EXPECT_EQ(FindRivalSource(game), nullptr);
  ASSERT_TRUE(game.PushScreenFromStream(StreamOf(Leaf(0, "plain")), 0));
  EXPECT_EQ(FindRivalSource(game), nullptr);
  Element board = Leaf(0, "board");
  board.has_children = true;
  // The sought name is on a child, so the lookup has to search below the top screen and not just
  // compare its own name.
  board.children = {Leaf(0, "x"), Leaf(0, guest_data::kRivalSourceElementName)};
  ASSERT_TRUE(game.PushScreenFromStream(StreamOf(board), 0));
  Screen* source = FindRivalSource(game);
  ASSERT_NE(source, nullptr);
  EXPECT_STREQ(source->name(), guest_data::kRivalSourceElementName);
  // The pop uncovers "plain", which has no such element, so the answer follows the current top.
  // The source pointer belongs to the popped screen and must not be used from here on.
  game.Pop();
  EXPECT_EQ(FindRivalSource(game), nullptr);
}

}  // namespace
