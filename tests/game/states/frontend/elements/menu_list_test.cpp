#include "game/states/frontend/elements/menu_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/texture_record.h"
#include "game/states/level_state_base.h"
#include "game/states/top_state_manager.h"
#include "game/states/gameplay_state.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace {

using element_test::Element;
using element_test::Words;
using namespace element_test;

Element Item(const std::string& name, int32_t height = 30, int32_t width = 100, std::vector<uint32_t> press = {}) {
  Element e = MenuItem(name, height, width);
  e.commands[0] = std::move(press);
  return e;
}

Element List(int32_t selected, std::vector<Element> items, int32_t spacing = 10) {
  return MenuListOf("list", selected, std::move(items), spacing);
}

std::vector<bool> Highlights(const Screen& list) {
  std::vector<bool> out;
  for (int i = 0; i < list.child_count(); ++i) out.push_back(list.child(i)->highlighted());
  return out;
}

class MenuListTest : public ElementTest {};

// A gameplay state (id 2) that does nothing of its own.
class PlayState : public GameplayState {
 public:
  using GameplayState::GameplayState;
  void Enter() override {}
  void Exit() override {}
  void Update() override {}
  int GetId() const override { return 2; }
};

TEST_F(MenuListTest, LaysItemsOutInAColumnAroundTheCentreLine) {
  Start();
  Element wide = Item("wide", 40, 200);
  Element offset = Item("offset", 20, 60);
  offset.x = -50;  // from the centre line
  Element e = List(0, {Item("a", 30, 100), wide, offset}, 10);
  e.alignment = 0x04;  // centred items
  auto* list = Load<MenuList>(e);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->width(), 200);
  EXPECT_EQ(list->height(), 30 + 10 + 40 + 10 + 20 + 10);
  EXPECT_EQ(list->child(0)->x(), 50);
  EXPECT_EQ(list->child(0)->y(), 0);
  EXPECT_EQ(list->child(1)->x(), 0);
  EXPECT_EQ(list->child(1)->y(), 40);
  EXPECT_EQ(list->child(2)->x(), -50 + 100);
  EXPECT_EQ(list->child(2)->y(), 90);
  Element right = List(-1, {Item("a", 30, 100), Item("b", 30, 40)});
  right.alignment = 0x02;
  auto* r = Load<MenuList>(right);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->child(1)->x(), 60);
  EXPECT_EQ(r->GetFocusedElement(), nullptr);
}

TEST_F(MenuListTest, UpAndDownWrapAndSkipDisabledItems) {
  Start();
  auto* page = Push(PageOf({List(0, {Item("a"), Item("b"), Item("c"), Item("d")})}));
  ASSERT_NE(page, nullptr);
  auto* list = dynamic_cast<MenuList*>(page->FindByName("list"));
  ASSERT_NE(list, nullptr);
  list->child(1)->set_disabled(true);
  struct Case {
    int button;
    int32_t selected;
  };
  const Case cases[] = {{kDown, 2}, {kDown, 3}, {kDown, 0}, {kUp, 3}, {kUp, 2}, {kUp, 0}, {kUp, 3}};
  for (const Case& c : cases) {
    Step({c.button});
    EXPECT_EQ(list->selected(), c.selected) << c.button;
    std::vector<bool> want(4, false);
    want[static_cast<size_t>(c.selected)] = true;
    EXPECT_EQ(Highlights(*list), want);
  }
  EXPECT_TRUE(list->HasOtherItemForward());
  EXPECT_TRUE(list->HasOtherItemBackward());
  // With every other item disabled there is nowhere to go; all disabled keeps the index.
  list->child(0)->set_disabled(true);
  list->child(2)->set_disabled(true);
  EXPECT_FALSE(list->HasOtherItemForward());
  EXPECT_FALSE(list->HasOtherItemBackward());
  list->child(3)->set_disabled(true);
  Step({kDown});
  EXPECT_EQ(list->selected(), 3);
}

TEST_F(MenuListTest, AcceptPressesTheFocusedItemOnlyAfterTheFirstFiveUpdates) {
  Start();
  auto* page = Push(PageOf({List(1, {Item("a", 30, 100, {1, 7, 0}), Item("b", 30, 100, {1, 8, 2})})}));
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 5; ++i) {
    Step({kAccept});
    EXPECT_TRUE(manager_.handled.empty()) << "update " << i;
  }
  ASSERT_GT(manager_.GetFrameCount(), 4u);
  Step({kAccept});
  ASSERT_EQ(manager_.handled.size(), 1u);
  EXPECT_EQ(manager_.handled[0], (std::vector<uint32_t>{1, 8, 2}));
  EXPECT_EQ(manager_.issuers[0], page->FindByName("b"));
}

TEST_F(MenuListTest, RightAndLeftMoveToTheNearestListOnTheRow) {
  Start();
  Element left = List(2, {Item("l0"), Item("l1"), Item("l2")});
  left.name = "left";
  Element right = List(-1, {Item("r0", 60), Item("r1", 60)});  // covers the row of the left list's item 2
  right.name = "right";
  right.x = 400;
  Element far = List(-1, {Item("f0")});
  far.name = "far";
  far.x = 800;
  far.y = 500;  // not on the row
  // Exactly as far right as a search from the right list reaches (1280 beyond its right edge): out of reach.
  Element beyond = List(-1, {Item("b0", 200)});
  beyond.name = "beyond";
  beyond.x = 400 + 100 + 1280;
  auto* page = Push(PageOf({left, right, far, beyond}));
  ASSERT_NE(page, nullptr);
  auto* l = dynamic_cast<MenuList*>(page->FindByName("left"));
  auto* r = dynamic_cast<MenuList*>(page->FindByName("right"));
  ASSERT_TRUE(l != nullptr && r != nullptr);
  EXPECT_TRUE(l->HasListToRight());
  EXPECT_FALSE(l->HasListToLeft());
  Step({kRight});
  EXPECT_EQ(l->selected(), -1);
  EXPECT_EQ(r->selected(), 1);  // row 3 into a list of two: its last item
  EXPECT_EQ(Highlights(*l), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(manager_.GetFocusedElement(), r->child(1));
  // Nothing further right on this row: nothing changes.
  Step({kRight});
  EXPECT_EQ(r->selected(), 1);
  Step({kLeft});
  EXPECT_EQ(l->selected(), 1);
  EXPECT_EQ(r->selected(), -1);
  // A list whose items are all disabled is not a place to go.
  r->child(0)->set_disabled(true);
  r->child(1)->set_disabled(true);
  EXPECT_FALSE(l->HasListToRight());
  Step({kRight});
  EXPECT_EQ(l->selected(), 1);
}

TEST_F(MenuListTest, AFocusTheItemsDoNotHoldIsADataFault) {
  Start();
  struct Case {
    int32_t selected;
    size_t items;
    bool refused;
  };
  const Case cases[] = {{2, 2, true}, {0, 0, true}, {-2, 1, true}, {1, 2, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    data_fault_control::ResetFaults();
    std::vector<Element> items(c.items, Item("i"));
    auto* list = Load<MenuList>(List(c.selected, items));
    EXPECT_EQ(list == nullptr, c.refused) << c.selected << " of " << c.items;
    EXPECT_EQ(data_fault_control::FaultCount(), c.refused ? 1 : 0) << c.selected;
    if (c.refused) {
      EXPECT_NE(data_fault_control::LastFault().find("menu.scr"), std::string::npos);
    }
  }
  // A list without items moves nowhere and divides by nothing.
  auto* empty = Load<MenuList>(List(-1, {}));
  ASSERT_NE(empty, nullptr);
  empty->set_selected(0);
  EXPECT_EQ(empty->MoveDown(), nullptr);
  EXPECT_EQ(empty->MoveUp(), nullptr);
  EXPECT_FALSE(empty->HasOtherItemForward());
  Tick(empty, {kDown});
  // A cut record.
  Element cut = List(0, {Item("a")});
  cut.class_fields = Words({0});
  cut.has_children = false;
  cut.children.clear();
  data_fault_control::ResetFaults();
  EXPECT_EQ(Load<MenuList>(cut), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(MenuListTest, ItemsComeIntoViewAsBarsOneEveryNineUpdates) {
  Start();
  std::vector<Element> items;
  for (int i = 0; i < 4; ++i) items.push_back(Item(Numbered("i", static_cast<size_t>(i)), 30, 100));
  Element list = List(0, items);
  list.x = 200;
  list.y = 100;
  auto* page = Push(PageOf({list}));
  ASSERT_NE(page, nullptr);
  auto* l = dynamic_cast<MenuList*>(page->FindByName("list"));
  ASSERT_NE(l, nullptr);
  ASSERT_NE(l->bar(), nullptr);
  ASSERT_NE(l->bar()->texture, nullptr);
  EXPECT_EQ(l->bar()->texture->file_id, bar_file_);
  // The fourth item (index 3) is a bar from frame count 28 to 35 and itself from 36.
  struct Case {
    uint32_t frame;
    bool bar;
  };
  const Case cases[] = {{27, false}, {28, true}, {35, true}, {36, false}};
  for (const Case& c : cases) {
    while (manager_.GetFrameCount() < c.frame) Step();
    ASSERT_EQ(manager_.GetFrameCount(), c.frame);
    const size_t mark = Mark();
    manager_.effects.clear();
    // Only the fourth item's drawing is looked at: draw the list with the first three hidden.
    for (int i = 0; i < 3; ++i) l->child(i)->SetVisible(false);
    l->DrawChildren(ScreenFrame{0, 0, 1280, 720, 0.5f}, renderer_);
    for (int i = 0; i < 3; ++i) l->child(i)->SetVisible(true);
    const auto draws = DrawsSince(mark);
    if (c.bar) {
      // Three hidden items are skipped by visibility only once they are drawn as themselves: items 0..2
      // are past their bars, so the one sprite draw is the fourth item's bar.
      ASSERT_EQ(draws.size(), 1u) << c.frame;
      const auto v = Vertices(draws[0]);
      ASSERT_EQ(v.size(), 4u);
      EXPECT_EQ(v[0].colour >> 24, 127u);  // half opacity
      // 600 x 30 about the item's centre: the item (index 3) is at (200, 100 + 3 x 40), 100 x 30.
      float left = v[0].x, right = v[0].x, top = v[0].y, bottom = v[0].y;
      for (const ScreenVertex& corner : v) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
      }
      EXPECT_EQ(right - left, 600.0f);
      EXPECT_EQ(bottom - top, 30.0f);
      EXPECT_EQ(left + guest_data::kCentreFactor, 200 + 50 - 300.0f);
      EXPECT_EQ(top + guest_data::kCentreFactor, 100 + 120 + 15 - 15.0f);
      EXPECT_EQ(l->bar()->colour >> 24, 127u);
    } else {
      EXPECT_TRUE(draws.empty()) << c.frame;  // not yet, or drawn as the (textless, imageless) item
    }
  }
  // The focused item asks for the background effect behind its box.
  manager_.effects.clear();
  l->DrawChildren(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  ASSERT_EQ(manager_.effects.size(), 1u);
  EXPECT_EQ(manager_.effects[0], (std::vector<int32_t>{200, 100, 100, 30}));
}

TEST_F(MenuListTest, TwoItemsAreShutOffInPlayAndWhileASnapshotIsHeld) {
  Start();
  TopStateManager* states = GetTopStateManager();
  ASSERT_NE(states, nullptr);
  ASSERT_TRUE(states->Replace(GameNew<PlayState>(states, GetEngine())));
  auto* page = Push(PageOf({List(0, {Item("a"), Item(guest_data::kMenuListInPlayItemName),
                                      Item(guest_data::kMenuListSnapshotItemName)})}));
  ASSERT_NE(page, nullptr);
  Screen* in_play = page->FindByName(guest_data::kMenuListInPlayItemName);
  Screen* snapshot = page->FindByName(guest_data::kMenuListSnapshotItemName);
  Step();
  EXPECT_FALSE(in_play->disabled());
  EXPECT_FALSE(snapshot->disabled());
  EXPECT_TRUE(snapshot->visible());
  GetGameplayState()->snapshotId = 4;
  Step();
  EXPECT_TRUE(snapshot->disabled());
  EXPECT_FALSE(snapshot->visible());
  EXPECT_FALSE(in_play->disabled());
  GetGameplayState()->snapshotId = -1;
  Step();
  EXPECT_FALSE(snapshot->visible());  // the list never brings it back
  states->SwitchStateNow(2);
  ASSERT_TRUE(GetEngine()->IsInGameplay());
  Step();
  EXPECT_TRUE(in_play->disabled());
  // The focus skips both.
  Step({kDown});
  EXPECT_EQ(dynamic_cast<MenuList*>(page->FindByName("list"))->selected(), 0);
}

}  // namespace
