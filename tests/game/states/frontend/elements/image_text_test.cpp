// Scrolling texts, argument texts, pulsing and animated images.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "game/framework/guest_data.h"
#include "game/render/texture_record.h"
#include "tests/game/states/frontend/elements/element_fixture.h"

namespace {

using namespace element_test;

// Each test loads an element from a hand-built record and drives it directly. Scrolling steps and
// the sway of an animated image happen in Tick, while pulsing and the change of image frames
// happen in Draw, so a test must advance the clock or counter and then make the matching call.
class ImageTextTest : public ElementTest {};

// The interval in milliseconds is the only class field. The right anchor is set so that a test can
// tell whether the width was subtracted from x.
Element Scrolling(int32_t width, uint32_t interval = 800) {
  Element e;
  e.type = 27;
  e.text_id = 0;
  e.x = 500;
  e.width = width;
  e.anchor = 0x02;  // right
  e.class_fields = Words({interval});
  return e;
}

// The sample font advances 11 pixels a glyph.
TEST_F(ImageTextTest, AScrollingTextThatFitsNeverScrollsAndIsNotAnchored) {
  Start({"ABCDEF"});
  auto* s = Load<ScrollingTextElement>(Scrolling(100));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->visible_text(), nullptr);
  EXPECT_EQ(s->direction(), 0);
  EXPECT_EQ(s->x(), 500);
  // More than six intervals of 800 ms, so a text that scrolled at all would have moved by now.
  quor::kernel::AdvanceVirtualClock(5000);
  s->Tick();
  EXPECT_EQ(s->offset(), 0);
}

// The largest offset is the first one whose tail fits: from character 2 the tail is 4 x 11 = 44,
// wider than 40, and from character 3 it is 33.
TEST_F(ImageTextTest, AWideTextRunsToItsMaximumOffsetAndBackOneStepPerInterval) {
  Start({"ABCDEF"});  // 66 wide; from character 3 on 33 < 40
  auto* s = Load<ScrollingTextElement>(Scrolling(40));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maximum_offset(), 3);
  // The direction starts at -1 with the offset at 0, so the first step turns round at that end
  // before it moves, and goes to 1.
  EXPECT_EQ(s->direction(), -1);
  EXPECT_EQ(s->x(), 460);  // anchored right
  ASSERT_NE(s->visible_text(), nullptr);
  const int32_t expected[] = {1, 2, 3, 2, 1, 0, 1};
  // The visible text trails the offset by one step: it is cut at the offset held before the move.
  // When the offset goes from 0 to 1 the text is still "ABC", and "DEF" shows as the offset goes
  // back from 3 to 2.
  const char* shown[] = {"ABC", "BCD", "CDE", "DEF", "CDE", "BCD", "ABC"};
  s->Tick();
  EXPECT_EQ(s->offset(), 0);  // not due yet
  for (size_t i = 0; i < std::size(expected); ++i) {
    const int32_t before = s->offset();
    quor::kernel::AdvanceVirtualClock(800);
    s->Tick();
    EXPECT_EQ(s->offset(), before) << "at the interval itself nothing moves";
    // A step needs more than 800 ms, so it falls at 801. The wait then restarts from the current
    // time. Were the extra millisecond carried over, the next round would already move at its 800
    // check.
    quor::kernel::AdvanceVirtualClock(1);
    s->Tick();
    EXPECT_EQ(s->offset(), expected[i]) << i;
    EXPECT_STREQ(s->visible_text(), shown[i]) << i;
    // Each expected offset builds on the one before, so after one wrong step the rest would only
    // repeat the failure.
    if (HasFailure()) break;
  }
}

// The clock's passing 2^31 ms or its wrap neither hurries the steps nor stops them.
TEST_F(ImageTextTest, AScrollingTextStepsOncePerIntervalWhereverTheClockStands) {
  Start({"ABCDEF"});
  for (const uint32_t edge : kClockEdges) {
    SCOPED_TRACE(edge);
    // The clock is set before the load because the element counts its first interval from loading.
    // The two steps then fall at edge + 1401 and edge + 2202.
    AdvanceClockTo(edge + 600);
    auto* s = Load<ScrollingTextElement>(Scrolling(40));
    ASSERT_NE(s, nullptr);
    for (const int32_t expected : {1, 2}) {
      quor::kernel::AdvanceVirtualClock(800);
      s->Tick();
      EXPECT_EQ(s->offset(), expected - 1);
      quor::kernel::AdvanceVirtualClock(1);
      s->Tick();
      EXPECT_EQ(s->offset(), expected);
    }
  }
}

TEST_F(ImageTextTest, ATextNoneOfWhoseTailsFitsStaysWithinTheText) {
  Start({"ABC"});
  auto* s = Load<ScrollingTextElement>(Scrolling(5));  // not even one glyph fits
  ASSERT_NE(s, nullptr);
  // Twelve due steps are enough to run well past index 2, the last character of "ABC", if the
  // offset were not bounded.
  for (int i = 0; i < 12; ++i) {
    quor::kernel::AdvanceVirtualClock(801);
    s->Tick();
    EXPECT_GE(s->offset(), 0);
    EXPECT_LE(s->offset(), 2);
  }
  const size_t mark = Mark();
  s->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  EXPECT_TRUE(DrawsSince(mark).empty());  // the visible part is empty
}

TEST_F(ImageTextTest, AnArgumentTextShowsTheStringOfItsBasePlusTheArgument) {
  std::vector<std::string> strings(20);
  for (size_t i = 0; i < strings.size(); ++i) strings[i] = Numbered("s", i);
  Start(strings);
  Element e;
  e.type = 20;
  // Base 0x10 is 16, and with argument 3 it gives 19, the last of the twenty strings.
  e.class_fields = Words({0x0010});
  auto* t = Load<ArgumentTextElement>(e, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text_id(), 0x0013);
  EXPECT_STREQ(t->text(), "s19");
  // Without its base word the record cannot be read: the load gives null and counts one fault.
  e.class_fields.clear();
  data_fault_control::ResetFaults();
  EXPECT_EQ(Load<ArgumentTextElement>(e, 3), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
}

TEST_F(ImageTextTest, APulsingElementBlendsItsHighlightPairsAndIsNeverHighlighted) {
  Start({"A"});
  Element e;
  e.type = 24;
  e.text_id = 0;
  e.colours[2] = 0xFF000000;  // highlight A
  e.colours[3] = 0xFF0000FF;
  e.colours[4] = 0xFFFFFFFF;  // highlight B
  e.colours[5] = 0xFFFF0000;
  auto* p = Load<PulsingElement>(e);
  ASSERT_NE(p, nullptr);
  // Set on purpose, to show that Draw clears the flag.
  p->set_highlighted(true);
  // At counter 0, t = 0.5: halfway between A and B, 127 truncated.
  size_t mark = Mark();
  p->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  auto draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(Vertices(draws[0])[0].colour, 0xFF7F7F7Fu);
  EXPECT_FALSE(p->highlighted());
  EXPECT_EQ(p->pulse_counter(), 1u);
  // The blend starts on highlight A: at a counter where sin() = -1 the colour is A's.
  const float t1 = (std::sin(1.0f * guest_data::kScreenPulseFrequency) + 1.0f) * guest_data::kScreenPulseScale;
  // Draw writes the blend into the normal pair, colours 0 and 1, and then raises the counter.
  // Colour 0 therefore still holds the blend for counter 0 here, although the counter already
  // reads 1.
  EXPECT_EQ(p->colours()[0], Screen::LerpColour(0xFFFFFFFF, 0xFF000000, 0.5f));
  mark = Mark();
  p->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  // Highlight A is black and B is white, so each grey channel is simply B's share, 255 x t1,
  // truncated.
  const uint32_t grey = static_cast<uint32_t>(255.0f * t1);
  EXPECT_EQ(Vertices(draws[0])[0].colour, 0xFF000000u | grey << 16 | grey << 8 | grey);
  EXPECT_EQ(p->colours()[1] & 0xFF, static_cast<uint32_t>(255.0f * (1.0f - t1)));  // second pair: blue to red
}

// The class fields are the frame count, then a swing and a rate for x, then the same pair for y.
// Negative values pass through the unsigned words and are read back as signed.
Element Animated(int32_t base_image, int32_t frames, int32_t ax = 0, int32_t rx = 0, int32_t ay = 0, int32_t ry = 0) {
  Element e;
  e.type = 25;
  e.x = 300;
  e.y = 200;
  e.image_ids[0] = base_image;
  e.image_ids[1] = base_image;  // overlays are not made
  e.class_fields = Words({static_cast<uint32_t>(frames), static_cast<uint32_t>(ax), static_cast<uint32_t>(rx),
                          static_cast<uint32_t>(ay), static_cast<uint32_t>(ry)});
  return e;
}

TEST_F(ImageTextTest, AnAnimatedImageShowsConsecutiveFilesAtMostEvery84Ms) {
  Start();
  auto* a = Load<AnimatedImageElement>(Animated(first_frame_, 4));
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->frame_count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a->frame(i)->texture->file_id, first_frame_ + i);
  EXPECT_EQ(a->image(0), a->frame(0));
  EXPECT_EQ(a->image(1), nullptr);
  EXPECT_EQ(a->width(), 16);  // the first frame's size
  struct Case {
    uint32_t advance;
    uint32_t frame_index;
  };
  // The advances add up between rows: 83 ms is too early and the 1 ms after it completes 84. The
  // index is not wrapped at the frame count, so it reaches 4 while the image shown is 4 % 4 = 0.
  const Case cases[] = {{83, 0}, {1, 1}, {83, 1}, {84, 2}, {84, 3}, {84, 4}};
  for (const Case& c : cases) {
    quor::kernel::AdvanceVirtualClock(c.advance);
    const size_t mark = Mark();
    a->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
    EXPECT_EQ(a->frame_index(), c.frame_index);
    EXPECT_EQ(a->image(0), a->frame(static_cast<int>(c.frame_index % 4)));
    const auto draws = DrawsSince(mark);
    ASSERT_EQ(draws.size(), 1u);
    // The frame changes before the element is drawn, so the same Draw already shows the new
    // texture.
    EXPECT_EQ(draws[0].textures[0], a->frame(static_cast<int>(c.frame_index % 4))->texture->texture);
  }
}

TEST_F(ImageTextTest, AnAnimatedImageSwaysAboutItsOrigin) {
  Start();
  auto* still = Load<AnimatedImageElement>(Animated(-1, 0));
  ASSERT_NE(still, nullptr);
  for (int i = 0; i < 5; ++i) still->Tick();
  EXPECT_EQ(still->x(), 300);
  EXPECT_EQ(still->y(), 200);
  // The counter rises on every Tick even with no swing.
  EXPECT_EQ(still->sway_counter(), 5u);
  // A rate of 250 is a quarter turn per step: x runs 300, 340, 300, 260.
  auto* sway = Load<AnimatedImageElement>(Animated(-1, 0, 40, 250, 0, 0));
  ASSERT_NE(sway, nullptr);
  const int32_t xs[] = {300, 340, 300, 260, 300};
  for (int32_t want : xs) {
    sway->Tick();
    // The position is computed from the counter before it rises, so the first Tick gives 300. One
    // pixel of tolerance allows for rounding of the sine.
    EXPECT_NEAR(sway->x(), want, 1);
    EXPECT_EQ(sway->y(), 200);
  }
  EXPECT_EQ(sway->origin_x(), 300);
}

TEST_F(ImageTextTest, AnAnimatedImageWithoutFramesOrPastTheFilesIsRefused) {
  Start();
  struct Case {
    int32_t base, frames;
    bool refused;
  };
  // The count matters only when there is a base image: zero, negative or a fifth frame past the
  // four files is refused, while with base -1 even -3 loads.
  const Case cases[] = {{first_frame_, 0, true}, {first_frame_, -3, true}, {first_frame_, 5, true},
                        {first_frame_, 1, false}, {-1, -3, false}, {-1, 0, false}};
  for (const Case& c : cases) {
    data_fault_control::ResetFaults();
    auto* a = Load<AnimatedImageElement>(Animated(c.base, c.frames));
    EXPECT_EQ(a == nullptr, c.refused) << c.base << " " << c.frames;
    EXPECT_EQ(data_fault_control::FaultCount(), c.refused ? 1 : 0);
  }
  // Deferred: the frames are made when the element first comes on screen.
  Element deferred = Animated(first_frame_, 2);
  deferred.defer_images = 1;
  // With no frame loaded there is no image to take a size from, so the record supplies it.
  deferred.width = 16;
  deferred.height = 16;
  auto* a = Load<AnimatedImageElement>(deferred);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frame(0), nullptr);
  a->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  // A single Draw makes all the frames, not just the one it shows.
  ASSERT_NE(a->frame(1), nullptr);
  EXPECT_EQ(a->frame(1)->texture->file_id, first_frame_ + 1);
}

}  // namespace
