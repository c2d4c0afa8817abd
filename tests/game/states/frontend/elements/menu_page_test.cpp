#include "game/states/frontend/elements/menu_page.h"

#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/states/frontend/elements/scroll_text_box.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace {

using namespace element_test;

Element Page(uint32_t type, std::vector<uint32_t> press, std::vector<uint32_t> back, int32_t level = 4,
             int32_t rate = 150, uint32_t shown = 1) {
  Element e;
  e.type = type;
  e.name = "page";
  e.commands[0] = std::move(press);
  e.commands[1] = std::move(back);
  e.class_fields = Words({static_cast<uint32_t>(level), static_cast<uint32_t>(rate), shown});
  return e;
}

class MenuPageTest : public ElementTest {};

TEST_F(MenuPageTest, ButtonsSendTheListsAndTheBackListDefaultsToAPop) {
  Start();
  struct Case {
    std::vector<uint32_t> press, back;
    int button;
    std::vector<std::vector<uint32_t>> sent;
  };
  // Codes the base manager does not handle (6, 7) queue nothing, so each case starts on an empty queue.
  const Case cases[] = {
      {{7, 9, 0}, {}, kBack, {{3}}},        // no back list: B pops
      {{7, 9, 0}, {0, 4}, kBack, {}},       // a leading 0: B does nothing
      {{7, 9, 0}, {6, 9, 1}, kBack, {{6, 9, 1}}},
      {{7, 9, 0}, {}, kAccept, {{7, 9, 0}}},
      {{}, {}, kAccept, {}},                // an empty press list sends nothing
      {{7, 9, 0}, {}, kX, {}},              // X has no action
      {{7, 9, 0}, {}, kUp, {}},
  };
  for (const Case& c : cases) {
    manager_.PopAll();
    manager_.Update();  // carries out what the last case queued, on the empty stack
    manager_.handled.clear();
    ASSERT_NE(Push<MenuPage>(Page(1, c.press, c.back)), nullptr);
    Step({c.button});
    EXPECT_EQ(manager_.handled, c.sent) << c.button;
  }
  manager_.PopAll();
  manager_.Update();
  // The pop of a default back list is carried out at the next update.
  ASSERT_NE(Push<MenuPage>(Page(1, {}, {})), nullptr);
  ASSERT_NE(Push<MenuPage>(Page(1, {}, {})), nullptr);
  Step({kBack});
  Step();
  EXPECT_EQ(manager_.screen_count(), 1);
}

TEST_F(MenuPageTest, APassOnPageHandsOnItsListFromTheThirdWordEveryUpdate) {
  Start();
  ASSERT_NE(Push<MenuPage>(Page(2, {7, 7, 0}, {0})), nullptr);  // code 0 is handled and queues nothing
  Step();
  Step();
  EXPECT_EQ(manager_.handled, (std::vector<std::vector<uint32_t>>{{0}, {0}}));
  manager_.handled.clear();
  // Only the words from the third on: a type-1 page does not pass anything on.
  manager_.PopAll();
  ASSERT_NE(Push<MenuPage>(Page(1, {7, 7, 0}, {0})), nullptr);
  Step();
  EXPECT_TRUE(manager_.handled.empty());
  // A pass-on list of fewer than two words would hand on a negative count: refused.
  manager_.PopAll();
  for (std::vector<uint32_t> press : {std::vector<uint32_t>{}, std::vector<uint32_t>{7}}) {
    data_fault_control::ResetFaults();
    EXPECT_EQ(Push<MenuPage>(Page(2, press, {0})), nullptr);
    EXPECT_EQ(data_fault_control::FaultCount(), 1);
    EXPECT_TRUE(manager_.IsEmpty());
  }
  // Two words hand on nothing.
  ASSERT_NE(Push<MenuPage>(Page(2, {7, 7}, {0})), nullptr);
  Step();
  EXPECT_TRUE(manager_.handled.empty());
}

TEST_F(MenuPageTest, ActivationShowsTheBackgroundAndTheRateFollowsTheWord) {
  Start();
  auto* page = Push<MenuPage>(Page(1, {}, {}, 6, 150, 1));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(host_.levels, (std::vector<int32_t>{6}));
  EXPECT_EQ(manager_.background, (std::vector<bool>{true}));
  EXPECT_EQ(manager_.restarts, 1);  // at read
  EXPECT_EQ(page->GetRate(), 150.0f * guest_data::kScreenPageRateScale);
  manager_.set_page_rate(&MenuPage::RateOf);
  EXPECT_EQ(manager_.GetTopPageRate(), page->GetRate());
  ASSERT_NE(Push<MenuPage>(Page(1, {}, {}, -1, -20, 0)), nullptr);
  EXPECT_EQ(host_.levels, (std::vector<int32_t>{6, -1}));
  EXPECT_EQ(manager_.background, (std::vector<bool>{true, false}));
  EXPECT_EQ(manager_.GetTopPageRate(), -20.0f * guest_data::kScreenPageRateScale);
  manager_.Pop();  // destroyed: the background restarts
  EXPECT_EQ(manager_.restarts, 3);
  EXPECT_EQ(host_.levels.back(), 6);
  data_fault_control::ResetFaults();
  Element cut = Page(1, {}, {});
  cut.class_fields = Words({1, 2});
  EXPECT_EQ(Push<MenuPage>(cut), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

Element Box(int32_t speed, uint32_t pause, std::vector<uint32_t> done = {}) {
  Element e;
  e.type = 21;
  e.name = "box";
  e.text_id = 0;
  e.y = 200;
  e.width = 300;
  e.height = 100;
  e.commands[0] = std::move(done);
  e.class_fields = Words({static_cast<uint32_t>(speed), pause});
  return e;
}

TEST_F(MenuPageTest, TheTextBoxScrollsUpPausesWhileHeldAndStartsAgain) {
  Start({"A\nB"});  // two lines of 24 pixels: the text is 48 high
  struct Case {
    int32_t speed;
    uint32_t pause;
    int held;  // 0 none
    int32_t after_three;
  };
  const Case cases[] = {
      {5, 0, 0, -85}, {5, 1, 0, -85}, {5, 1, kLeft, -100}, {5, 1, kDown, -100},
      {5, 0, kUp, -85}, {0, 0, 0, -100}, {-4, 0, 0, -100},
  };
  for (const Case& c : cases) {
    auto* box = Load<ScrollTextBox>(Box(c.speed, c.pause));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->offset(), -100);
    if (c.held != 0) Hold(c.held);
    for (int i = 0; i < 3; ++i) box->Tick();
    if (c.held != 0) Release(c.held);
    EXPECT_EQ(box->offset(), c.after_three) << c.speed << " " << c.pause << " " << c.held;
  }
  // Past the top (offset above the text's height) it runs its list and starts below the box again.
  auto* box = Load<ScrollTextBox>(Box(40, 0, {4}));
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 3; ++i) box->Tick();  // -100 -> 20
  EXPECT_EQ(box->offset(), 20);
  EXPECT_TRUE(manager_.handled.empty());
  box->Tick();  // 60 > 48
  EXPECT_EQ(box->offset(), -100);
  EXPECT_EQ(manager_.handled, (std::vector<std::vector<uint32_t>>{{4}}));
}

TEST_F(MenuPageTest, TheTextBoxDrawsItsTextMovedUpByTheOffset) {
  Start({"A"});
  auto* box = Load<ScrollTextBox>(Box(30, 0));
  ASSERT_NE(box, nullptr);
  box->Tick();  // offset -70
  const size_t mark = Mark();
  box->Draw(ScreenFrame{0, 10, 1280, 720, 1.0f}, renderer_);
  const auto draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  ASSERT_TRUE(IsText(draws[0]));
  // The glyph's top is the pen's offset (18) above the pen, which starts at the first-line offset below
  // the reference point: 10 + 200 + 70.
  const auto v = Vertices(draws[0]);
  EXPECT_EQ(v[2].y + guest_data::kCentreFactor, 10 + 200 + 70.0f);
}

}  // namespace
