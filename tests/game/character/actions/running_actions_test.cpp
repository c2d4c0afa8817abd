// The run: its start's inherited animation, the cycle's marks, sounds and phase variant, the stops with
// and without a stop point, the stop's turn back, the jump's own fall, and the turn back's short run.
#include <gtest/gtest.h>

#include "game/character/actions/running_actions.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

constexpr int32_t kRunSound = 94;

class RunningActionsTest : public ActionTest {};

TEST_F(RunningActionsTest, TheRunStartTakesTheWalkStartsVariant) {
  for (int32_t left : {0, 1}) {
    SCOPED_TRACE(left);
    Character& c = ActorIn(1);
    c.Update();
    ActionOf(c, 1).variant = left;
    Request(c, 20);
    c.Update();
    EXPECT_EQ(ActionOf(c, 20).variant, left);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(left == 0 ? "RunStartB" : "RunStart"));
  }
}

TEST_F(RunningActionsTest, TheRunCycleMarksItsStartAndDistanceAndSoundsTwicePerCycle) {
  Character& c = ActorIn(20, Commands({{{1}, 200}}), 1, 2 * kUnit);
  Segments({{0, -1, 40}});
  c.Update();
  c.runStopX = 5 * kUnit;
  const std::vector<StepTrace> trace = Trace(c, 72);
  ASSERT_EQ(Sequence(trace), (std::vector<int32_t>{20, 21}));
  const std::vector<int32_t> ids = ActionsOf(trace);
  const size_t start = std::find(ids.begin(), ids.end(), 21) - ids.begin();
  ASSERT_LT(start, ids.size());
  EXPECT_EQ(c.runStopX, -1) << "no stop point in a new run";
  EXPECT_EQ(c.markedAction, 20);
  EXPECT_EQ(c.markedX, trace[start - 1].x) << "where the run was entered, before its first move";
  EXPECT_GT(c.x, c.markedX);
  EXPECT_EQ(c.markedTravel, c.x - c.markedX);
  // The cycle lasts 30 steps at 1.2; the sound and the effect on its tenth and twenty-fifth.
  std::vector<size_t> sounds = StepsWithSound(trace, kRunSound);
  ASSERT_GE(sounds.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(sounds[i] - start, std::vector<size_t>({9, 24, 39, 54})[i]);
  EXPECT_EQ(ActionOf(c, 21).variant, ActionOf(c, 21).stepCount % 30 > 16 ? 1 : 0);
}

TEST_F(RunningActionsTest, TheStopHaltsAtItsStopPointAndOtherwiseTurnsBackOrStopsByTheDirectionHeld) {
  struct Case {
    const char* what;
    int32_t stop_point;  // from x; 0 for none
    int32_t from;        // the action before the stop
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"no stop point, nothing held", 0, 0, {}, {22, 23, 0}},
      {"no stop point, behind held", 0, 0, Commands({{{3}, 60}}), {22, 26, 27, 21}},
      {"the other direction behind", 0, 0, Commands({{{2}, 60}}), {22, 26, 28, 0}},
      // The direction behind, buffered by both stops and long released, still turns the standing one.
      {"after the turn back it stops facing on", 0, 27, Commands({{{3}, 20}}), {22, 23, 0, 6, 7, 0}},
      {"a stop point 0.3 ahead", 0x4CCC, 0, {}, {22, 15, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(k.from, k.commands);
    c.Update();
    Request(c, 22);
    c.runStopX = k.stop_point == 0 ? -1 : c.x + k.stop_point;
    c.markedTravel = 3 * kUnit;
    const std::vector<StepTrace> trace = Trace(c, 90);
    EXPECT_EQ(SequenceHead(trace, k.sequence.size()), k.sequence);
    if (k.stop_point != 0) {
      EXPECT_EQ(trace[1].action, 15) << "at once";
      EXPECT_GT(c.actionVelocityX, 0) << "timed to end at the stop point";
    }
    const std::vector<size_t> sounds = StepsWithSound(trace, kRunSound);
    if (k.stop_point == 0) {
      ASSERT_FALSE(sounds.empty());
      EXPECT_EQ(sounds.front(), 1u) << "on the stop's second step";
    }
  }
}

TEST_F(RunningActionsTest, TheTurnBackTurnsTheCharacterAndStandsAfterAShortRunThatBeganWithIt) {
  struct Case {
    const char* what;
    int32_t origin, travel;
    std::vector<std::vector<uint32_t>> commands;
    int32_t next;
  };
  const Case cases[] = {
      {"a long run", 20, 0x18000, Commands({{{3}, 60}}), 27},
      {"a short run that began with the turn back", 27, 0xE666, Commands({{{3}, 60}}), 28},
      {"a long run that began with the turn back", 27, 0x10000, Commands({{{3}, 60}}), 27},
      {"the direction behind released", 20, 0x18000, {}, 28},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(26, k.commands);
    c.markedAction = k.origin;
    c.markedTravel = k.travel;
    const std::vector<int32_t> sequence = Sequence(Trace(c, 40));
    ASSERT_GE(sequence.size(), 2u);
    EXPECT_EQ(sequence[1], k.next);
    EXPECT_EQ(c.facing, -1);
  }
}

TEST_F(RunningActionsTest, TheRunJumpWithoutGroundCarriesItsOwnFallIntoTheFallAction) {
  // No ground under the jump: its own fall begins on its first step. The animation is 15 steps long.
  Character& c = ActorIn(25);
  Segments({});
  const std::vector<StepTrace> trace = Trace(c, 8);
  EXPECT_EQ(trace[0].sounds, (std::vector<int32_t>{74}));
  const auto& jump = static_cast<const Action25&>(ActionOf(c, 25));
  EXPECT_EQ(jump.falling, 1);
  EXPECT_EQ(trace[0].flags, (0x103Bu & ~0x3u & ~0x100000u) | 0x400000u);
  EXPECT_EQ(c.actionVelocityY, -0x444 * 6) << "six steps of the fall";
  EXPECT_EQ(ActionsOf(trace), (std::vector<int32_t>{25, 25, 25, 25, 25, 25, 25, 74}))
      << "past half the animation and a quarter of it falling";
}

}  // namespace
}  // namespace action_test
