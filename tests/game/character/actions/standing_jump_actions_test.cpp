// Jumps from standing: the jump back's chain, sound and turn; the hop, its turn when the direction
// behind is held, and its ground test.
#include <gtest/gtest.h>

#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Both turning moves share this sound: the jump back on entering 49, and the hop on entering its
// turning landing, 52.
constexpr int32_t kJumpSound = 94;

class StandingJumpActionsTest : public ActionTest {};

TEST_F(StandingJumpActionsTest, TheJumpBackRisesWithItsSoundAndTurnsAroundAsItCatches) {
  for (uint32_t facing_word : {1u, 0u}) {
    SCOPED_TRACE(facing_word);
    Character& c = ActorIn(48, {}, facing_word);
    const int32_t facing = c.facing;
    const std::vector<StepTrace> trace = Trace(c, 40);
    EXPECT_EQ(SequenceHead(trace, 3), (std::vector<int32_t>{48, 49, 50}));
    const std::vector<int32_t> ids = ActionsOf(trace);
    // The list has one action per step, so this index is also a step of the trace. Comparing it
    // with the whole list of sounding steps requires the sound exactly once, on the first step of
    // 49.
    const size_t rise = std::find(ids.begin(), ids.end(), 49) - ids.begin();
    EXPECT_EQ(StepsWithSound(trace, kJumpSound), std::vector<size_t>{rise});
    EXPECT_EQ(c.facing, -facing);
  }
}

// Only 3 counts as behind when facing +1, and only 1 when facing -1. Command 2 does not turn the
// hop, although a press of it does start the turn from standing.
TEST_F(StandingJumpActionsTest, TheHopTurnsIntoItsTurningLandingOnlyWhenTheDirectionBehindIsHeld) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<uint32_t> held;
    int32_t landing;
  };
  const Case cases[] = {
      {"nothing held", 1, {}, 53},
      {"facing +1, 3 held", 1, {3}, 52},
      {"facing -1, 1 held", 0, {1}, 52},
      {"facing +1, 2 held", 1, {2}, 53},
      {"facing -1, 3 is ahead", 0, {3}, 53},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The commands are held for 40 steps, longer than the 20 traced, so the direction is still
    // down whenever the hop chooses its landing.
    Character& c = ActorIn(51, Commands({{k.held, 40}}), k.facing_word);
    const int32_t facing = c.facing;
    const std::vector<StepTrace> trace = Trace(c, 20);
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{51, k.landing}));
    const std::vector<int32_t> ids = ActionsOf(trace);
    const size_t landing = std::find(ids.begin(), ids.end(), k.landing) - ids.begin();
    EXPECT_EQ(StepsWithSound(trace, kJumpSound), k.landing == 52 ? std::vector<size_t>{landing} : std::vector<size_t>{});
    EXPECT_EQ(c.facing, k.landing == 52 ? -facing : facing);
  }
}

// Index 15 is the sixteenth step. With the floor under it the character gains the snap flag there
// and stays in 53. Started 3 units up it has no support, and the change to the fall, 30, shows one
// step later, at index 16.
TEST_F(StandingJumpActionsTest, TheHopTestsTheGroundAtItsSixteenthStepAndFallsWithoutIt) {
  for (bool on_floor : {true, false}) {
    SCOPED_TRACE(on_floor);
    Character& c = ActorIn(53, {}, 1, 2 * kUnit, 3, on_floor ? 0 : 3 * kUnit);
    const std::vector<StepTrace> trace = Trace(c, 17);
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(trace[i].action, 53) << i;
    for (size_t i = 0; i < 15; ++i) EXPECT_EQ(trace[i].flags, 0x28u) << i;
    // On the floor it snaps to it from then on.
    EXPECT_EQ(trace[15].flags, on_floor ? 0x28u | kActionSnapSupport : 0x28u);
    EXPECT_EQ(c.supported != 0, on_floor);
    EXPECT_EQ(trace[16].action, on_floor ? 53 : 30);
  }
}

}  // namespace
}  // namespace action_test
