// The low stance held with command 10: entering, moving on a fresh direction only, and leaving through
// the held state; its alternating flag and the move's flag in its second half; the fall start's catch of
// the edge behind.
#include <gtest/gtest.h>

#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class LowStanceActionsTest : public ActionTest {};

TEST_F(LowStanceActionsTest, TheStanceMovesOnAFreshDirectionAndLeavesThroughItsHeldStateWhenReleased) {
  struct Case {
    const char* what;
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"10 held, then released", Commands({{{10}, 40}, {{}, 40}}), {0, 32, 33, 36, 0}},
      {"ahead held: one move", Commands({{{10}, 20}, {{10, 0}, 60}}), {0, 32, 33, 34, 33}},
      {"ahead pressed twice", Commands({{{10}, 20}, {{10, 1}, 1}, {{10}, 20}, {{10, 1}, 1}, {{10}, 60}}),
       {0, 32, 33, 34, 33, 34, 33}},
      {"10 released during the move", Commands({{{10}, 20}, {{10, 0}, 1}, {{}, 60}}), {0, 32, 33, 34, 33, 36, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = Actor(k.commands);
    const std::vector<StepTrace> trace = Trace(c, 80);
    EXPECT_EQ(Sequence(trace), k.sequence);
    for (size_t i = 1; i < trace.size(); ++i) {
      if (trace[i].action == 33 && trace[i - 1].action == 33) {
        EXPECT_EQ(trace[i].flags ^ trace[i - 1].flags, kActionBackwards) << i;
      }
    }
  }
}

TEST_F(LowStanceActionsTest, TheMoveMarksItsSecondHalf) {
  // The move's animation: 30 ticks, 15 steps at 1.2 (the last of them in the next action); half is 7.
  Character& c = ActorIn(34);
  const std::vector<StepTrace> trace = Trace(c, 14);
  for (size_t i = 0; i < trace.size(); ++i) {
    ASSERT_EQ(trace[i].action, 34) << i;
    EXPECT_EQ((trace[i].flags & 0x1000000) != 0, i + 1 > 7) << i;
  }
}

TEST_F(LowStanceActionsTest, TheFallStartCatchesTheEdgeBehindOnlyWhileADirectionBehindIsHeld) {
  struct Case {
    const char* what;
    uint32_t held;
    bool caught;
  };
  const Case cases[] = {{"3 behind", 3, true}, {"2 behind", 2, true}, {"0 ahead", 0, false}, {"none", 99, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(30, k.held == 99 ? Commands({}) : Commands({{{k.held}, 20}}), 1, 5 * kUnit + kUnit / 5);
    // Just past the first floor's end at x = 5, facing away from it.
    EXPECT_EQ(Sequence(Trace(c, 12)), k.caught ? (std::vector<int32_t>{30, 87}) : (std::vector<int32_t>{30}));
  }
}

}  // namespace
}  // namespace action_test
