/*
 * Checks the manager's stack of screens, its command queue and the order in which both take
 * effect. LoggingManager makes LoggingScreens, which append to one global log, so an expected
 * string such as "-b ~b +a " fixes the exact sequence. A push from a stream acts at once, while
 * queued commands wait for Update, which runs them before it ticks the top screen. Tests clear the
 * log after their preparation so that only the step in question is compared.
 */
#include "game/states/frontend/screen_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/states/frontend/screen_fixture.h"

namespace {

using screen_files::Element;
using screen_test::ScreenTest;

// Records Activate / Deactivate / destruction in one log, and may queue a command when activated.
std::string gLog;

// In the log "+" is activation, "-" deactivation, "~" destruction and "tick:" an update. Each
// entry ends in a space, which the expected strings must include.
class LoggingScreen : public Screen {
 public:
  using Screen::Screen;
  // A screen may have a null name, as copies do, and std::string can't be built from null.
  ~LoggingScreen() override { gLog += "~" + std::string(name() != nullptr ? name() : "?") + " "; }
  void Activate() override {
    gLog += "+" + std::string(name()) + " ";
    // This only queues the pop. The screen stays on the stack until the next Update.
    if (queue_on_activate) manager()->QueuePop();
  }
  void Deactivate() override { gLog += "-" + std::string(name()) + " "; }
  void Update() override {
    Screen::Update();
    gLog += "tick:" + std::string(name()) + " ";
  }
  bool queue_on_activate = false;
};

class LoggingManager : public screen_test::TestManager {
 public:
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    if (type == screen_test::kUnknownType) return nullptr;
    auto* s = new LoggingScreen(static_cast<int32_t>(type), this, parent);
    // 77 is a marker private to these tests: a screen of that type queues a pop whenever it is
    // activated.
    s->queue_on_activate = type == 77;
    return s;
  }
};

// The tests use this manager and not the inherited manager_, whose screens write no log.
class ScreenManagerTest : public ScreenTest {
 protected:
  // The log is global and outlives each fixture, so without the clear a test would start with text
  // left by the one before.
  void SetUp() override {
    ScreenTest::SetUp();
    gLog.clear();
  }
  // Pushes a file holding one element, directly and not through the queue. The result is false
  // when the push was refused.
  bool Push(const std::string& name, uint32_t type = 1, uint32_t argument = 0) {
    Element e;
    e.type = type;
    e.name = name;
    return manager.PushScreenFromStream(StreamOf(e), argument);
  }
  LoggingManager manager;
};

// The first word of a list is its code. Codes 1 and 5 take two more words, while a pop passes on
// what follows it: {3, 1, 12, 3} queues a pop, then handles {1, 12, 3} and queues a push. In {3,
// 9} the leftover 9 is unknown, yet the list still counts as handled.
TEST_F(ScreenManagerTest, CommandCodesOfTheBaseManager) {
  struct Case {
    std::vector<uint32_t> words;
    bool handled;
    std::vector<uint32_t> kinds;  // queued, in order
  };
  LoggingManager none;
  EXPECT_FALSE(none.HandleCommand(nullptr, 0, nullptr));  // an empty list is no command
  EXPECT_EQ(none.queued_count(), 0);
  const Case cases[] = {
      {{0}, true, {}},
      {{1, 12, 3}, true, {ScreenManager::kQueuedPush}},
      {{3}, true, {ScreenManager::kQueuedPop}},
      {{3, 3}, true, {ScreenManager::kQueuedPop, ScreenManager::kQueuedPop}},
      {{3, 1, 12, 3}, true, {ScreenManager::kQueuedPop, ScreenManager::kQueuedPush}},
      {{4}, true, {ScreenManager::kQueuedPopAll}},
      {{5, 12, 3}, true, {ScreenManager::kQueuedReplace}},
      {{2, 0, 0}, false, {}},
      {{6}, false, {}},
      {{3, 9}, true, {ScreenManager::kQueuedPop}},
  };
  for (const Case& c : cases) {
    // A new manager for each case, since nothing runs the queue here and entries would pile up.
    LoggingManager m;
    EXPECT_EQ(m.HandleCommand(c.words.data(), static_cast<int32_t>(c.words.size()), nullptr), c.handled)
        << c.words[0];
    ASSERT_EQ(m.queued_count(), static_cast<int32_t>(c.kinds.size())) << c.words[0];
    for (size_t i = 0; i < c.kinds.size(); ++i) EXPECT_EQ(m.queued_kind(static_cast<int>(i)), c.kinds[i]) << c.words[0];
  }
  // Push and replace queue the file and its argument.
  for (const uint32_t code : {1u, 5u}) {
    LoggingManager queued;
    const uint32_t words[] = {code, 12, 3};
    queued.HandleCommand(words, 3, nullptr);
    ASSERT_EQ(queued.queued_count(), 1) << code;
    EXPECT_EQ(queued.queued_first(0), 12u) << code;
    EXPECT_EQ(queued.queued_second(0), 3u) << code;
  }
  // The rest of a pop's list goes to the most derived handler.
  LoggingManager m;
  const uint32_t words[] = {3, 1, 12, 3};
  m.HandleCommand(words, 4, nullptr);
  // Two calls are recorded, the whole list and then its rest. If the base handled the rest without
  // the virtual call, only one would be seen.
  ASSERT_EQ(m.handled.size(), 2u);
  EXPECT_EQ(m.handled[1], (std::vector<uint32_t>{1, 12, 3}));
}

TEST_F(ScreenManagerTest, QueueHoldsFourAndRefusesTheFifth) {
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(manager.QueuePop());
  // The refused command is reported by the return value, and the four queued before it stay.
  EXPECT_FALSE(manager.QueuePush(1, 2));
  EXPECT_EQ(manager.queued_count(), 4);
}

TEST_F(ScreenManagerTest, PushPopActivateInOrderAndOnlyTheTopTicks) {
  ASSERT_TRUE(Push("a"));
  ASSERT_TRUE(Push("b"));
  // The old top is deactivated before the new one is activated.
  EXPECT_EQ(gLog, "+a -a +b ");
  gLog.clear();
  manager.Update();
  EXPECT_EQ(gLog, "tick:b ");
  EXPECT_EQ(manager.GetFrameCount(), 1u);
  gLog.clear();
  manager.Pop();
  // The popped screen is destroyed before the one below is activated again, so Activate can't rely
  // on the screen that covered it.
  EXPECT_EQ(gLog, "-b ~b +a ");
  gLog.clear();
  manager.Pop();
  EXPECT_EQ(gLog, "-a ~a ");
  EXPECT_TRUE(manager.IsEmpty());
  EXPECT_EQ(manager.GetFrameCount(), 0u);
  // With no screen to tick, Update still counts the frame.
  manager.Update();
  EXPECT_EQ(manager.GetFrameCount(), 1u);
}

TEST_F(ScreenManagerTest, ReplaceDestroysTheStackWithoutDeactivation) {
  ASSERT_TRUE(Push("a"));
  ASSERT_TRUE(Push("b"));
  ASSERT_TRUE(Push("c"));
  manager.Update();
  ASSERT_EQ(manager.GetFrameCount(), 1u);
  gLog.clear();
  manager.PopAll();
  // PopAll destroys from the top down and, unlike Pop, calls neither Deactivate on the screens it
  // removes nor Activate on those it uncovers.
  EXPECT_EQ(gLog, "~c ~b ~a ");
  EXPECT_TRUE(manager.IsEmpty());
  EXPECT_EQ(manager.GetFrameCount(), 0u);
}

TEST_F(ScreenManagerTest, ACommandQueuedDuringActivateRunsInTheSameUpdate) {
  ASSERT_TRUE(Push("base"));
  ASSERT_TRUE(Push("popper", 77));  // queues a pop from its Activate
  EXPECT_EQ(manager.queued_count(), 1);
  gLog.clear();
  manager.Update();
  EXPECT_EQ(manager.screen_count(), 1);
  // The queue runs before the tick, so "popper" goes without ever being ticked and "base" gets
  // this frame's tick.
  EXPECT_EQ(gLog, "-popper ~popper +base tick:base ");
  EXPECT_EQ(manager.queued_count(), 0);
}

TEST_F(ScreenManagerTest, FullStackAndMalformedFilesLeaveTheStackUnchanged) {
  for (int i = 0; i < ScreenManager::kMaxScreens; ++i) ASSERT_TRUE(Push("s" + std::to_string(i)));
  data_fault_control::ResetFaults();
  EXPECT_FALSE(Push("extra"));
  EXPECT_EQ(manager.screen_count(), ScreenManager::kMaxScreens);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
  // Makes room again; on a full stack the pushes below would be refused for that reason and not
  // for their content.
  manager.PopAll();

  ASSERT_TRUE(Push("kept"));
  gLog.clear();
  data_fault_control::ResetFaults();
  EXPECT_FALSE(Push("x", screen_test::kUnknownType));
  Element bad;
  bad.type = 1;
  bad.name = "bad";
  // The type is known here, so unlike the push before it this one fails on the record's content: a
  // list of nine words is too long.
  bad.commands[0].assign(9, 1);
  EXPECT_FALSE(manager.PushScreenFromStream(StreamOf(bad), 0));
  EXPECT_EQ(data_fault_control::FaultCount(), 2);
  EXPECT_NE(data_fault_control::LastFault().find("menu.scr"), std::string::npos);
  EXPECT_EQ(manager.screen_count(), 1);
  EXPECT_STREQ(manager.GetTopScreen()->name(), "kept");
  EXPECT_EQ(gLog.find("-kept"), std::string::npos);  // the top was never told it lost the stack
}

TEST_F(ScreenManagerTest, LookupsOnTheTopScreenAndTheEmptyStack) {
  EXPECT_EQ(manager.FindInTopScreen("a"), nullptr);
  EXPECT_EQ(manager.GetFocusedElement(), nullptr);
  manager.Draw(nullptr, 1.0f);  // nothing to draw, nothing touched
  ASSERT_TRUE(Push("a", 1, 5));
  ASSERT_TRUE(Push("b", 1, 6));
  // "a" is still on the stack but covered, and the search looks only at the top screen.
  EXPECT_EQ(manager.FindInTopScreen("a"), nullptr);
  EXPECT_EQ(manager.FindInTopScreen("b"), manager.GetTopScreen());
  EXPECT_EQ(manager.GetTopScreen()->argument(), 6u);
  manager.GetTopScreen()->set_highlighted(true);
  EXPECT_EQ(manager.GetFocusedElement(), manager.GetTopScreen());
}

}  // namespace
