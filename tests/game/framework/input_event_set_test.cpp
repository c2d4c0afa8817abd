/*
 * Checks a latch for button codes: Press and Release gather changes between steps, BeginStep turns
 * them into the state that WasPressed and IsHeld report, and Clear drops that state. The queries
 * are therefore checked after a BeginStep, or after a Clear that follows one. Each test builds its
 * own set, so nothing carries over.
 */
#include "game/framework/input_event_set.h"

#include <gtest/gtest.h>

namespace {

TEST(InputEventSet, EventsAreLatchedPerStep) {
  InputEventSet events;
  events.Press(82);
  events.Release(82);
  events.Press(83);
  events.BeginStep();
  EXPECT_TRUE(events.WasPressed(82)) << "a press released before the step is still seen";
  EXPECT_FALSE(events.IsHeld(82));
  EXPECT_TRUE(events.IsHeld(83));
  // Held across three steps; pressed only in the first.
  events.BeginStep();
  EXPECT_FALSE(events.WasPressed(83));
  EXPECT_TRUE(events.IsHeld(83));
  events.BeginStep();
  EXPECT_TRUE(events.IsHeld(83));
  events.Release(83);
  events.BeginStep();
  EXPECT_FALSE(events.IsHeld(83));
}

TEST(InputEventSet, EveryCodeOfEveryWordHasItsOwnBit) {
  // The codes sit on both sides of the multiples of 32 (31 and 32, 63 and 64, 95 and 96), where a
  // wrong word index or shift would set a neighbour's bit; the inner loop would find it.
  for (int code : {0, 1, 31, 32, 63, 64, 95, 96, 100, 127}) {
    SCOPED_TRACE(code);
    InputEventSet events;
    events.Press(code);
    events.BeginStep();
    EXPECT_TRUE(events.WasPressed(code));
    EXPECT_TRUE(events.IsHeld(code));
    for (int other = 0; other < InputEventSet::kCodeCount; ++other) {
      if (other != code) {
        ASSERT_FALSE(events.IsHeld(other) || events.WasPressed(other)) << other;
      }
    }
    events.Release(code);
    events.BeginStep();
    EXPECT_FALSE(events.IsHeld(code));
    EXPECT_FALSE(events.WasPressed(code));
  }
}

TEST(InputEventSet, ClearForgetsAHeldButtonUntilItsNextPress) {
  InputEventSet events;
  events.Press(0);
  events.Press(127);
  events.BeginStep();
  events.Clear();
  EXPECT_FALSE(events.WasPressed(0));
  EXPECT_FALSE(events.IsHeld(127));
  // A second step shows that the press from before Clear does not come back.
  events.BeginStep();
  EXPECT_FALSE(events.IsHeld(127));
  events.Press(127);
  events.BeginStep();
  EXPECT_TRUE(events.WasPressed(127));
}

TEST(InputEventSet, CodesOutsideTheSetTouchNothing) {
  InputEventSet events;
  // -32 and 160 have the same low five bits as code 0, so a missing range check could show up as a
  // valid code being held.
  for (int code : {-1, -32, -97, 128, 160, 1000}) {
    events.Press(code);
    events.BeginStep();
    EXPECT_FALSE(events.WasPressed(code)) << code;
    EXPECT_FALSE(events.IsHeld(code)) << code;
    for (int valid = 0; valid < InputEventSet::kCodeCount; ++valid) {
      ASSERT_FALSE(events.IsHeld(valid)) << code << " set " << valid;
    }
  }
}

}  // namespace
