/*
 * Checks a single element and its tree: reading the record, copying, layout, colours, lookups and
 * sending commands. Most tests describe an element with Leaf, change some fields and pass it to
 * Load, which writes the file in memory and has manager_ build the tree. That manager makes a
 * plain Screen for each type but kUnknownType, so type codes act here only as labels. A load may
 * return null or a screen with load_failed set, and a caller has to tell the two apart. Scales are
 * 16.16 fixed point, with 0x10000 as 1.0.
 */
#include "game/states/frontend/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/states/frontend/screen_fixture.h"

namespace {

using screen_files::Element;
using screen_files::Leaf;
using screen_test::ScreenTest;

// Most fields get a value of their own, so a field skipped or read out of order shows up as a
// mismatch in those after it.
TEST_F(ScreenTest, RecordFieldsAreReadInOrder) {
  Element e = Leaf(7, "start");
  e.text_id = -1;
  // Gives eight different colours, from 0x11000000 for the first to 0x88000007 for the last, so a
  // swapped pair is noticed.
  for (int i = 0; i < 8; ++i) e.colours[i] = 0x11000000u * (i + 1) + static_cast<uint32_t>(i);
  e.pulse = 5;
  e.spare[0] = 0xAAAA;
  e.spare[1] = 0xBBBB;
  e.text_scale = 0x18000;
  e.alignment = 0x24;
  e.image_ids[0] = -1;
  e.image_ids[1] = -1;
  e.image_ids[2] = -1;
  e.defer_images = 1;
  e.x = 100;
  e.y = 200;
  e.width = 300;
  e.height = 40;
  e.highlight_scale = 0x11000;
  e.commands[0] = {1, 12, 3};
  e.commands[2] = {4};
  auto s = Load(e, 9);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->load_failed());
  EXPECT_STREQ(s->name(), "start");
  EXPECT_EQ(s->type_code(), 7);
  EXPECT_EQ(s->argument(), 9u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->colours()[i], e.colours[i]) << i;
  // The file holds 5, not 1: the value is read as a flag.
  EXPECT_TRUE(s->pulse());
  EXPECT_EQ(s->spare_words()[0], 0xAAAAu);
  EXPECT_EQ(s->spare_words()[1], 0xBBBBu);
  EXPECT_EQ(s->text_scale(), 0x18000);
  EXPECT_EQ(s->text_alignment(), 0x24u);
  EXPECT_TRUE(s->defer_images());
  EXPECT_EQ(s->x(), 100);
  EXPECT_EQ(s->y(), 200);
  EXPECT_EQ(s->width(), 300);
  EXPECT_EQ(s->height(), 40);
  EXPECT_EQ(s->highlight_scale(), 0x11000);
  // The count is asserted first because the words are indexed right after it.
  ASSERT_EQ(s->command_count(0), 3);
  EXPECT_EQ(s->command_words(0)[1], 12u);
  EXPECT_EQ(s->command_words(0)[2], 3u);
  EXPECT_EQ(s->command_count(1), 0);
  ASSERT_EQ(s->command_count(2), 1);
  EXPECT_EQ(s->command_words(2)[0], 4u);
  // A text id of -1 stands for no text, so the pointer stays null.
  EXPECT_EQ(s->text(), nullptr);
  EXPECT_FALSE(s->has_child_array());
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(ScreenTest, ChildrenInheritTheArgumentAndAreAnnouncedBeforeTheirParent) {
  Element grandchild = Leaf(3, "deep");
  Element first = Leaf(2, "first");
  first.has_children = true;
  first.children = {grandchild};
  Element second = Leaf(4, "second");
  Element root = Leaf(1, "root");
  root.has_children = true;
  root.children = {first, second};
  // "first" has a child and counts twice, "second" once, which makes 3, while child_count below is
  // 2.
  ASSERT_EQ(screen_files::EntryCount(root), 3u);  // the file's own counting: a child with children counts twice
  auto s = Load(root, 42);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->child_count(), 2);
  EXPECT_STREQ(s->child(0)->name(), "first");
  EXPECT_STREQ(s->child(1)->name(), "second");
  // The argument given to Load reaches the second level down, not just the root.
  EXPECT_EQ(s->child(0)->child(0)->argument(), 42u);
  EXPECT_EQ(s->child(0)->child(0)->GetParent(), s->child(0));
  EXPECT_EQ(s->child(0)->child(0)->GetRoot(), s.get());
  // The order is deep, first, second, root. An element is announced only after its own children,
  // so OnScreenLoaded can look through a finished subtree.
  ASSERT_EQ(manager_.announced.size(), 4u);
  EXPECT_EQ(manager_.announced[0], s->child(0)->child(0));
  EXPECT_EQ(manager_.announced[3], s.get());
  EXPECT_EQ(s->FindByName("deep"), s->child(0)->child(0));
  EXPECT_EQ(s->FindByType(4), s->child(1));
  EXPECT_EQ(s->FindByName("nothing"), nullptr);
}

TEST_F(ScreenTest, EmptyNameMatchesButCopiesAreNeverFoundByName) {
  Element child = Leaf(2, "");
  child.has_children = true;
  child.children = {Leaf(3, "x")};
  Element root = Leaf(1, "root");
  root.has_children = true;
  root.children = {child, Leaf(4, "y")};
  auto s = Load(root);
  ASSERT_NE(s, nullptr);
  // An empty name read from a file is still a name and can be matched.
  EXPECT_EQ(s->FindByName(""), s->child(0));

  std::unique_ptr<Screen> copy(Screen::ConstructCopy(*s, nullptr));
  ASSERT_EQ(copy->child_count(), 2);
  ASSERT_EQ(copy->child(0)->child_count(), 1);
  EXPECT_EQ(copy->child(1)->type_code(), 4);
  // The copied children point to parents inside the copy, not to those of the original tree.
  EXPECT_EQ(copy->child(0)->child(0)->GetParent(), copy->child(0));
  EXPECT_EQ(copy->name(), nullptr);
  // A copy keeps structure and type codes but has null names, and a null name does not match the
  // empty string.
  EXPECT_EQ(copy->FindByName(""), nullptr);
  EXPECT_EQ(copy->FindByName("x"), nullptr);
}

// A bad record still yields a screen, marked by load_failed, so a caller that tests only for null
// would take a half-read tree for a good one.
TEST_F(ScreenTest, MalformedRecordsAreDataFaultsNamingTheFile) {
  struct Case {
    const char* what;
    Element element;
  };
  Element long_list = Leaf(1, "a");
  long_list.commands[1] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  Element many = Leaf(1, "a");
  many.has_children = true;
  many.children.assign(33, Leaf(2, "c"));
  Element unknown_child = Leaf(1, "a");
  unknown_child.has_children = true;
  unknown_child.children = {Leaf(screen_test::kUnknownType, "c")};
  Element deep = Leaf(1, "d");
  // Each pass wraps the chain in one more parent. With the innermost element that makes kMaxDepth
  // + 3 levels, past the limit whether depth is counted from 0 or from 1.
  for (int i = 0; i < Screen::kMaxDepth + 2; ++i) {
    Element parent = Leaf(1, "d");
    parent.has_children = true;
    parent.children = {deep};
    deep = parent;
  }
  Element overcounted = Leaf(1, "a");
  overcounted.has_children = true;
  overcounted.children = {Leaf(2, "c")};
  // The file claims a million entries but holds one child, so the count can't be believed without
  // comparing it with the data present.
  overcounted.entry_count_override = 1000000;
  const Case cases[] = {{"nine command words", long_list},
                        {"33 children", many},
                        {"a child of unknown type", unknown_child},
                        {"nesting beyond the limit", deep},
                        {"an entry count beyond the file", overcounted}};
  for (const Case& c : cases) {
    data_fault_control::ResetFaults();
    auto s = Load(c.element);
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_TRUE(s->load_failed()) << c.what;
    // At least one and not exactly one, since a single bad record may be reported more than once.
    EXPECT_GE(data_fault_control::FaultCount(), 1) << c.what;
    EXPECT_NE(data_fault_control::LastFault().find("menu.scr"), std::string::npos) << c.what;
    // The limit on children holds even for a failed load, so walking the children of such a screen
    // stays in bounds.
    EXPECT_LE(s->child_count(), Screen::kMaxChildren) << c.what;
  }
}

TEST_F(ScreenTest, CutRecordsAndUnknownTypesAreRefused) {
  archive_builder::Bytes bytes = screen_files::ElementBytes(Leaf(1, "name"));
  for (size_t cut : {size_t{2}, size_t{20}, bytes.size() - 1}) {
    data_fault_control::ResetFaults();
    // The buffer holds the whole record and only the length given to the stream is shortened. A
    // read past the cut would find plausible bytes, so the stream's own bound has to stop it.
    MemoryStream stream(kStreamRead, static_cast<int>(cut), bytes.data());
    stream.set_source_name("cut.scr");
    std::unique_ptr<Screen> s(manager_.CreateScreenFromStream(stream, nullptr, 0));
    ASSERT_NE(s, nullptr) << cut;
    EXPECT_TRUE(s->load_failed()) << cut;
    EXPECT_NE(data_fault_control::LastFault().find("cut.scr"), std::string::npos) << cut;
  }
  data_fault_control::ResetFaults();
  // With an unknown type there is no object to mark as failed, so the result is null, unlike the
  // cut records above.
  EXPECT_EQ(Load(Leaf(screen_test::kUnknownType, "u")), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(ScreenTest, AnchorMovesThePositionOnce) {
  struct Case {
    uint32_t flags;
    int32_t width, height, x, y;
  };
  // Flag 0x02 moves x back by the width (500 - 100 = 400) and 0x04 by half of it, rounded towards
  // zero (101 / 2 = 50, giving 450); 0x10 and 0x20 do the same for y and the height. 0x01 and 0x08
  // cancel the move on their axis, and 0x02 wins over 0x04. Negative sizes move the other way: -7
  // / 2 is -3, so x becomes 503, where a right shift would give 504.
  const Case cases[] = {
      {0x00, 100, 40, 500, 300},  {0x02, 100, 40, 400, 300}, {0x04, 101, 40, 450, 300},
      {0x01 | 0x02, 100, 40, 500, 300}, {0x10, 100, 40, 500, 260}, {0x20, 100, 41, 500, 280},
      {0x08 | 0x10, 100, 40, 500, 300}, {0x06, 100, 40, 400, 300}, {0x02, -1, 40, 501, 300},
      {0x24, -7, 40, 503, 280},
  };
  for (const Case& c : cases) {
    Element e = Leaf(1, "a");
    e.anchor = c.flags;
    e.x = 500;
    e.y = 300;
    e.width = c.width;
    e.height = c.height;
    auto s = Load(e);
    EXPECT_EQ(s->x(), c.x) << std::hex << c.flags;
    EXPECT_EQ(s->y(), c.y) << std::hex << c.flags;
    EXPECT_EQ(s->width(), c.width);  // no text or image: -1 stays
  }
}

TEST_F(ScreenTest, HighlightScaleEasesAndStopsSevenUnitsShort) {
  Element e = Leaf(1, "a");
  e.highlight_scale = 0x11000;
  auto s = Load(e);
  s->set_highlighted(true);
  s->StepHighlightScale();
  // Each step covers an eighth of the remaining distance: 0x1000 / 8 = 512.
  EXPECT_EQ(s->current_scale(), 0x10000 + 0x1000 / 8);
  for (int i = 0; i < 200; ++i) s->StepHighlightScale();
  // Once the distance is 7, the integer division by 8 gives 0 and the scale stops moving, so code
  // must not wait for it to equal the target. 200 steps are more than enough to get there.
  EXPECT_EQ(s->current_scale(), 0x11000 - 7);
  s->set_highlighted(false);
  for (int i = 0; i < 200; ++i) s->StepHighlightScale();
  // On the way down the difference is negative and also rounds towards zero, so the scale rests 7
  // above 1.0.
  EXPECT_EQ(s->current_scale(), 0x10000 + 7);
}

TEST_F(ScreenTest, TextColoursFollowHighlightPulseDisabledAndOpacity) {
  Element e = Leaf(1, "a");
  e.colours[0] = 0xFF102030;  // normal
  e.colours[1] = 0xFF405060;
  e.colours[2] = 0xFF000000;  // highlight A
  e.colours[3] = 0xFF000000;
  e.colours[4] = 0xFFFFFFFF;  // highlight B
  e.colours[5] = 0xFFFFFFFF;
  e.colours[6] = 0xFF808080;  // disabled
  e.colours[7] = 0xFF707070;
  auto s = Load(e);
  uint32_t pair[2];
  s->ChooseTextColours(0, 1.0f, pair);
  EXPECT_EQ(pair[0], 0xFF102030u);
  EXPECT_EQ(pair[1], 0xFF405060u);
  s->ChooseTextColours(0, 0.5f, pair);
  // Opacity scales only the alpha: 255 x 0.5 = 127.5, cut to 0x7F. The red, green and blue parts
  // stay as they were.
  EXPECT_EQ(pair[0], 0x7F102030u);
  s->set_disabled(true);
  s->ChooseTextColours(0, 1.0f, pair);
  EXPECT_EQ(pair[0], 0xFF808080u);
  EXPECT_EQ(pair[1], 0xFF707070u);
  // Frame 0: t = 0.5 halfway between the highlight colours; the highlight wins over disabled.
  s->set_highlighted(true);
  s->ChooseTextColours(0, 1.0f, pair);
  EXPECT_EQ(pair[0], 0xFF7F7F7Fu);
  // sin(frame x K1) near 1 gives t near 1: highlight A.
  const uint32_t peak = static_cast<uint32_t>(1.5707963f / 0.1f);
  // The frame is 15, as 15.7 is cut. sin(1.5) is about 0.997, so t is about 0.999, and the white
  // of highlight B adds 255 x 0.001, which is cut to 0.
  s->ChooseTextColours(peak, 1.0f, pair);
  EXPECT_EQ(pair[0] & 0x00FFFFFF, 0u);

  Element pulsing = e;
  pulsing.pulse = 1;
  // Not highlighted this time: the pulse flag alone selects the same blend.
  auto p = Load(pulsing);
  p->ChooseTextColours(0, 1.0f, pair);
  EXPECT_EQ(pair[0], 0xFF7F7F7Fu);
  // The factor weighs the first colour: alpha is 255 x 0.25 = 63.75, cut to 0x3F, and the other
  // parts are 255 x 0.75 = 191.25, cut to 0xBF.
  EXPECT_EQ(Screen::LerpColour(0xFF000000, 0x00FFFFFF, 0.25f), 0x3FBFBFBFu);
}

TEST_F(ScreenTest, ImagesGrowAboutTheCentreOfTheBox) {
  Element e = Leaf(1, "a");
  e.x = 10;
  e.y = 20;
  e.width = 100;
  e.height = 50;
  e.highlight_scale = 0x20000;
  auto s = Load(e);
  int32_t r[4];
  const ScreenFrame frame{5, 7, 1280, 720, 1.0f};
  // At scale 1.0 the box is only shifted by the frame's origin: 5 + 10 = 15 and 7 + 20 = 27.
  s->ComputeImageRect(frame, r);
  EXPECT_EQ(r[0], 15);
  EXPECT_EQ(r[1], 27);
  EXPECT_EQ(r[2], 100);
  EXPECT_EQ(r[3], 50);
  s->set_highlighted(true);
  for (int i = 0; i < 200; ++i) s->StepHighlightScale();
  s->ComputeImageRect(frame, r);
  // The scale rests at 0x20000 - 7, just under 2.0, so 100 becomes 199.99 and is cut to 199, and
  // 50 becomes 99.
  EXPECT_EQ(r[2], 199);
  EXPECT_EQ(r[3], 99);
  // Origin plus box position plus half the box gives the centre; half the grown size, 199 / 2 =
  // 99, is then taken off. The result, -34, may lie outside the screen.
  EXPECT_EQ(r[0], 5 + 10 + 50 - 99);
  EXPECT_EQ(r[1], 7 + 20 + 25 - 49);
}

TEST_F(ScreenTest, PressSendsTheFirstListAndCompletionTheThird) {
  Element quiet = Leaf(1, "quiet");
  auto q = Load(quiet);
  q->Press();
  // An empty list is not sent at all, so the manager never sees a command without words.
  EXPECT_TRUE(manager_.handled.empty());

  Element e = Leaf(1, "button");
  e.commands[0] = {1, 5, 6};
  e.commands[2] = {4};
  auto s = Load(e);
  s->Press();
  ASSERT_EQ(manager_.handled.size(), 1u);
  EXPECT_EQ(manager_.handled[0], (std::vector<uint32_t>{1, 5, 6}));
  EXPECT_EQ(manager_.issuers[0], s.get());
  s->RunCompletionCommands();
  // Both calls add to the same record, so the completion list is the second entry.
  ASSERT_EQ(manager_.handled.size(), 2u);
  EXPECT_EQ(manager_.handled[1], (std::vector<uint32_t>{4}));
}

TEST_F(ScreenTest, FocusAndVisibility) {
  Element inner = Leaf(3, "inner");
  Element item = Leaf(2, "item");
  item.has_children = true;
  item.children = {inner};
  Element root = Leaf(1, "root");
  root.has_children = true;
  root.children = {item, Leaf(2, "other")};
  auto s = Load(root);
  EXPECT_EQ(s->GetFocusedElement(), nullptr);
  s->child(0)->child(0)->set_highlighted(true);
  EXPECT_EQ(s->GetFocusedElement(), s->child(0)->child(0));
  s->child(0)->set_highlighted(true);
  // "inner" is still highlighted, but the search meets the parent first and returns it.
  EXPECT_EQ(s->GetFocusedElement(), s->child(0));
  s->HideChild(s->child(1));
  EXPECT_FALSE(s->child(1)->visible());
  s->ShowChild(s->child(1));
  EXPECT_TRUE(s->child(1)->visible());
  // Null is accepted, so the result of a failed lookup can be passed in directly.
  s->HideChild(nullptr);
}

// The edge argument works both ways. On entry it is the far limit, and its side of x sets the
// direction: 1280 searches right, 0 searches left. When a button is found beyond x, it returns
// that button's facing edge.
TEST_F(ScreenTest, NearestInRowSearchesBothWaysInParentCoordinates) {
  // Three buttons of type 5 in a row inside a panel at x 100.
  Element panel = Leaf(2, "panel");
  panel.x = 100;
  panel.y = 0;
  panel.width = 1000;
  panel.height = 100;
  panel.has_children = true;
  for (int i = 0; i < 3; ++i) {
    std::string name = "b";  // appended: g++ 12 warns falsely on a literal put before a string
    name += std::to_string(i);
    Element b = Leaf(5, name);
    // Positions are relative to the panel at x 100, so on screen the buttons cover 200 to 300, 400
    // to 500 and 600 to 700, and y 10 to 60.
    b.x = 100 + 200 * i;
    b.y = 10;
    b.width = 100;
    b.height = 50;
    panel.children.push_back(b);
  }
  Element root = Leaf(1, "root");
  root.width = 1280;
  root.height = 720;
  root.has_children = true;
  root.children = {panel};
  auto s = Load(root);
  Screen* b0 = s->FindByName("b0");
  Screen* b1 = s->FindByName("b1");
  Screen* b2 = s->FindByName("b2");
  // From the middle of b0 (screen x 250) to the right.
  int32_t edge = 1280;
  EXPECT_EQ(s->FindNearestInRow(250, 30, &edge, 5), b0);  // b0 itself straddles x
  // The search writes to the limit, so it has to be set again before each call.
  edge = 1280;
  EXPECT_EQ(s->FindNearestInRow(310, 30, &edge, 5), b1);
  EXPECT_EQ(edge, 400);
  // To the left from x 710, just right of b2, and from 590 between b1 and b2.
  edge = 0;
  EXPECT_EQ(s->FindNearestInRow(710, 30, &edge, 5), b2);
  // Going left, the facing edge is the right one: 600 + 100 = 700.
  EXPECT_EQ(edge, 700);
  edge = 0;
  EXPECT_EQ(s->FindNearestInRow(590, 30, &edge, 5), b1);
  EXPECT_EQ(edge, 500);
  // Outside the row's vertical extent nothing is found.
  edge = 1280;
  // y 90 is still inside the panel, which ends at 100, but below the buttons, which end at 60. The
  // panel itself is no match because its type is 2, not 5.
  EXPECT_EQ(s->FindNearestInRow(310, 90, &edge, 5), nullptr);
}

}  // namespace
