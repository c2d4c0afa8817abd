// Focus panels and focus descriptions.
#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace {

using namespace element_test;

// An item carrying the ids of its description text and image.
Element Item(const std::string& name, uint32_t description_text, uint32_t description_image) {
  Element e = MenuItem(name, 40, 100);
  e.spare[0] = description_text;
  e.spare[1] = description_image;
  return e;
}

Element List(const std::string& name, int32_t selected, std::vector<Element> items, int32_t x = 0) {
  return MenuListOf(name, selected, std::move(items), 0, x);
}

Element Panel(std::vector<Element> children) {
  Element panel;
  panel.type = 22;
  panel.name = "panel";
  panel.width = 400;
  panel.height = 200;
  panel.has_children = true;
  panel.children = std::move(children);
  return panel;
}

Element Arrow(const char* name) {
  Element e;
  e.name = name;
  return e;
}

class FocusTest : public ElementTest {};

TEST_F(FocusTest, APanelJumpsToTheFirstFocusThenEases) {
  Start();
  std::vector<Element> items;
  for (int i = 0; i < 8; ++i) items.push_back(Item(Numbered("i", static_cast<size_t>(i)), 0, 0));
  // A one-item list beside the first item's row.
  Element panel = Panel({List("list", 0, items, 30), List("side", -1, {Item("s", 0, 0)}, 200)});
  auto* page = Push(PageOf({panel, Arrow(guest_data::kFocusPanelLeftArrowName),
                          Arrow(guest_data::kFocusPanelRightArrowName)}));
  ASSERT_NE(page, nullptr);
  auto* p = dynamic_cast<FocusPanel*>(page->FindByName("panel"));
  ASSERT_NE(p, nullptr);
  Step();  // the list highlights its item 0 in this update, the panel finds it
  Step();
  // Item 0 at (30, 0) 100 x 40: wanted scroll 30 + 50 - 200, 0 + 20 - 100.
  EXPECT_EQ(p->target(), page->FindByName("i0"));
  EXPECT_EQ(p->scroll_x(), -120);
  EXPECT_EQ(p->scroll_y(), -80);
  EXPECT_FALSE(page->FindByName(guest_data::kFocusPanelLeftArrowName)->visible());
  EXPECT_TRUE(page->FindByName(guest_data::kFocusPanelRightArrowName)->visible());
  // Down six items: wanted y 240 + 20 - 100 = 160, eased by an eighth, the last pixels one by one.
  for (int i = 0; i < 6; ++i) Step({kDown});
  const int32_t wanted = 160;
  int32_t y = p->scroll_y();
  int steps = 0;
  while (y != wanted && steps < 100) {
    Step();
    const int32_t d = (wanted - y) / 8;
    y += d != 0 ? d : (wanted > y ? 1 : -1);
    ASSERT_EQ(p->scroll_y(), y) << steps;
    ++steps;
  }
  EXPECT_EQ(p->scroll_y(), wanted);
  // No list beside this row: both arrows hidden.
  EXPECT_FALSE(page->FindByName(guest_data::kFocusPanelLeftArrowName)->visible());
  EXPECT_FALSE(page->FindByName(guest_data::kFocusPanelRightArrowName)->visible());
}

TEST_F(FocusTest, AFocusOutsideThePanelLeavesItUnscrolled) {
  Start();
  Element panel = Panel({Item("inside", 0, 0)});
  auto* page = Push(PageOf({panel, List("outside", 0, {Item("o", 0, 0)})}));
  ASSERT_NE(page, nullptr);
  auto* p = dynamic_cast<FocusPanel*>(page->FindByName("panel"));
  Step();
  Step();
  EXPECT_EQ(p->target(), nullptr);
  EXPECT_EQ(p->scroll_x(), 0);
  EXPECT_EQ(p->scroll_y(), 0);
}

// What scrolls out of a panel's box is not drawn: a list item in its opening bar is drawn while it lies
// wholly inside the panel, and not once it lies below it (the level list's rows past the panel's bottom).
TEST_F(FocusTest, AListDrawsOnlyTheItemsInsideItsPanel) {
  Start();
  std::vector<Element> items;
  for (int i = 0; i < 8; ++i) items.push_back(Item(Numbered("i", static_cast<size_t>(i)), 0, 0));
  // A second list beside the first, past the panel's right edge once it scrolls: none of its items is drawn.
  std::vector<Element> beside;
  for (int i = 0; i < 8; ++i) beside.push_back(Item(Numbered("b", static_cast<size_t>(i)), 0, 0));
  auto* page = Push(PageOf({Panel({List("list", 0, items), List("beside", -1, beside, 260)})}));
  ASSERT_NE(page, nullptr);
  auto* p = dynamic_cast<FocusPanel*>(page->FindByName("panel"));
  ASSERT_NE(p, nullptr);
  // Item i lies at y 40 i; the panel (200 high) scrolls item 0 to its middle: items 0 to 2 are inside it.
  // Across, the scroll of -150 puts the second list at 410 to 510, past the panel's 400.
  struct Case {
    uint32_t frame;  // the manager's frame count: item (frame - 1) / 9 shows its bar
    size_t draws;
  };
  for (const Case& c : {Case{12, 1}, Case{21, 1}, Case{30, 0}, Case{39, 0}}) {
    SCOPED_TRACE(c.frame);
    while (manager_.GetFrameCount() < c.frame) Step();
    ASSERT_EQ(p->scroll_y(), -80);
    ASSERT_EQ(p->scroll_x(), -150);
    const size_t mark = Mark();
    manager_.Draw(renderer_, 1.0f);
    const auto draws = DrawsSince(mark);
    ASSERT_EQ(draws.size(), c.draws);
    for (const auto& draw : draws)
      for (const ScreenVertex& v : Vertices(draw)) {
        EXPECT_GE(v.y, 80.0f);
        EXPECT_LE(v.y, 200.0f);
        EXPECT_LT(v.x, 510.0f) << "a bar of the list beside";
      }
  }
}

Element Description(uint32_t type, const std::string& target) {
  Element e;
  e.type = type;
  e.name = "desc";
  e.y = 100;
  e.height = 50;
  e.width = 200;
  archive_builder::Bytes tail{static_cast<uint8_t>(target.size())};
  tail.insert(tail.end(), target.begin(), target.end());
  e.class_fields = tail;
  return e;
}

TEST_F(FocusTest, ADescriptionFadesOutSwapsAndFadesIn) {
  Start({"zero", "one", "two"});
  auto* page = Push(PageOf({List("menu", 0, {Item("a", 1, 0), Item("b", 1, 0), Item("c", 2, 0)}),
                          Description(12, "menu")}));
  ASSERT_NE(page, nullptr);
  auto* d = dynamic_cast<FocusDescription*>(page->FindByName("desc"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->target(), page->FindByName("menu"));
  Step();
  Step();
  // Shown id -1, wanted 1: thirty steps out, then the swap.
  int steps = 2;
  while (d->text_id() != 1 && steps < 100) {
    Step();
    ++steps;
  }
  EXPECT_EQ(d->fade(), 0);
  EXPECT_STREQ(d->text(), "one");
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(d->fade(), 30);
  // Same description on the next item: no fade.
  Step({kDown});
  EXPECT_EQ(d->fade(), 30);
  Step({kDown});  // to "c": description 2
  EXPECT_EQ(d->fade(), 29);
  // Drawn at its fade: the alpha scaled by 29 / 30.
  const size_t mark = Mark();
  d->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  const auto draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Vertices(draws[0])[0].colour >> 24, static_cast<uint32_t>(255.0f * (29.0f / 30.0f)));
}

TEST_F(FocusTest, ADescriptionWithoutATargetShowsItsArgument) {
  Start({"zero", "one", "two"});
  struct Case {
    uint32_t type;
    int32_t argument;
    int32_t text_id, image_id, y;
  };
  const Case cases[] = {
      {12, 2, 2, -1, 100},
      {12, -2, 2, -1, 720 - 50 - 100},  // upside down
      {13, 7, -1, 7, 100},
  };
  for (const Case& c : cases) {
    Element e = Description(c.type, "");
    e.image_ids[0] = -1;
    e.defer_images = 1;  // the image id of the test names no texture
    auto* d = Load<FocusDescription>(e, static_cast<uint32_t>(c.argument));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->target(), nullptr);
    EXPECT_EQ(d->text_id(), c.text_id);
    EXPECT_EQ(d->image_ids()[0], c.image_id);
    EXPECT_EQ(d->y(), c.y);
    d->Tick();
    EXPECT_EQ(d->fade(), 30);
  }
  // A one-letter name is a name.
  auto* short_name = Push(PageOf({List("m", 0, {Item("a", 1, 0)}), Description(12, "m")}));
  ASSERT_NE(short_name, nullptr);
  EXPECT_EQ(dynamic_cast<FocusDescription*>(short_name->FindByName("desc"))->target(), short_name->FindByName("m"));
  // A name that is not found falls back to the screen's first list.
  auto* page = Push(PageOf({List("menu", 0, {Item("a", 1, 0)}), Description(12, "nothing")}));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(dynamic_cast<FocusDescription*>(page->FindByName("desc"))->target(), page->FindByName("menu"));
  data_fault_control::ResetFaults();
  Element cut = Description(12, "menu");
  cut.class_fields.resize(2);
  EXPECT_EQ(Load<FocusDescription>(cut), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(FocusTest, GlyphTwentySixBlinksEvery84Ms) {
  Start({"a\x1A" "b", "plain"});
  for (int32_t id : {0, 1}) {
    auto* d = Load<FocusDescription>(Description(12, ""), static_cast<uint32_t>(id));
    ASSERT_NE(d, nullptr);
    const std::string original = d->text();
    std::vector<std::string> seen;
    for (uint32_t step : {83u, 1u, 84u, 84u}) {
      quor::kernel::AdvanceVirtualClock(step);
      d->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
      seen.push_back(d->text());
    }
    if (id == 0) {
      EXPECT_EQ(seen, (std::vector<std::string>{"a\x1A" "b", "a\x1B" "b", "a\x1A" "b", "a\x1B" "b"}));
    } else {
      EXPECT_EQ(seen, std::vector<std::string>(4, original));
    }
  }
}

// The clock's passing 2^31 ms or its wrap neither hurries the blink nor stops it.
TEST_F(FocusTest, TheBlinkKeepsItsPaceWhereverTheClockStands) {
  Start({"a\x1A" "b"});
  for (const uint32_t edge : kClockEdges) {
    SCOPED_TRACE(edge);
    AdvanceClockTo(edge + 950);
    auto* d = Load<FocusDescription>(Description(12, ""), 0);
    ASSERT_NE(d, nullptr);
    std::vector<std::string> seen;
    for (uint32_t step : {83u, 1u, 83u, 1u}) {
      quor::kernel::AdvanceVirtualClock(step);
      d->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
      seen.push_back(d->text());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a\x1A" "b", "a\x1B" "b", "a\x1B" "b", "a\x1A" "b"}));
  }
}

}  // namespace
