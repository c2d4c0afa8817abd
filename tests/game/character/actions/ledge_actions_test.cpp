// Climbing to a ledge and the jump starts: the climb without a ledge, the hand-over from the climb up,
// the gap jump's placement, the turn jump's turn, and the jump up's two landings.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "game/character/actions/table_action.h"
#include "game/world/solid_block.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

constexpr int32_t kClimbSound = 57;

class LedgeActionsTest : public ActionTest {};

TEST_F(LedgeActionsTest, AClimbWithoutALedgeMovesFourTenthsAndMeetsTheWall) {
  Character& c = ActorIn(38);
  const std::vector<StepTrace> trace = Trace(c, 1);
  EXPECT_EQ(trace[0].sounds, (std::vector<int32_t>{kClimbSound}));
  EXPECT_EQ(ActionOf(c, 38).variant, 0);
  EXPECT_EQ(c.stepDistance, 0x6666);
  EXPECT_EQ(trace[0].flags, 0x800060u | 0x8u | 0x10000u);
  EXPECT_GT(c.actionVelocityX, 0);

  Character& onto = ActorIn(39);
  onto.Update();
  EXPECT_EQ(ActionOf(onto, 39).variant, 0);
  EXPECT_EQ(onto.actionFlags, 0x20u | 0x8u | 0x10000u);
}

// The milliseconds of an animation's steps, as the timed moves take them.
struct StepTime : TableAction {
  using TableAction::StepsToMs;
};

TEST(StepTimeTest, StepsBecomeMillisecondsTruncatedAndHeldAtTheLimits) {
  const struct {
    int32_t steps, ms;
  } cases[] = {
      {0, 0},           {1, 16},          {-1, -16},  // toward zero
      {60, 1000},       {59, 983},        {2147483, 35791383},
      {128849018, 2147483633},            {128849019, INT32_MAX},  // the first past the limit
      {INT32_MAX, INT32_MAX},             {-128849019, INT32_MIN},  {INT32_MIN, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(StepTime::StepsToMs(c.steps), c.ms) << c.steps;
}

TEST_F(LedgeActionsTest, OntoTheLedgeEasesInOverItsWholeAnimationHoweverLongItIs) {
  // The animation's steps are its time over the action's speed: one this small makes it longer than
  // the milliseconds can say, and the move is held at the most they can.
  for (float speed : {1.0f, 1e-9f}) {
    SCOPED_TRACE(speed);
    // Below the sample level's upper floor, whose cell at (10, 2) is the ledge a character facing +1
    // grabs (the second room only holds it here).
    Character& c = ActorIn(39, {}, 1, 9 * kUnit, 3, kUnit);
    auto* room_b = dynamic_cast<SolidBlock*>(world_->FindEntityByName("room_b"));
    ASSERT_NE(room_b, nullptr);
    room_b->flag = 0;
    c.grabCellX = 10;
    c.grabCellY = 2;
    c.probeSide = -1;
    ActionOf(c, 39).speed = speed;
    c.Update();
    ASSERT_EQ(c.GetCurrentActionId(), 39);
    ASSERT_EQ(c.actionFlags & kActionWallResponse, 0u) << "onto a ledge";
    const int32_t steps = c.GetAnimationStepLength();
    if (speed < 1.0f) {
      EXPECT_EQ(steps, INT32_MAX);
      EXPECT_EQ(c.timedMoveSteps, static_cast<int32_t>(int64_t{INT32_MAX} * 60 / 1000));
    } else {
      EXPECT_GT(steps, 1);
      EXPECT_GE(c.timedMoveSteps, steps - 1);  // less only by the truncation to milliseconds
      EXPECT_LE(c.timedMoveSteps, steps);
    }
  }
}

TEST_F(LedgeActionsTest, TheClimbsRunOnToTheLedgeAndTheJumpStartsIntoTheirLandings) {
  struct Case {
    int32_t first;
    std::vector<int32_t> sequence;
    int32_t sound;  // on the first step; -1 none
  };
  const Case cases[] = {
      {37, {37, 38, 39}, -1}, {40, {40, 41, 39}, -1}, {42, {42, 96}, kClimbSound},
      {44, {44, 46, 101}, -1}, {41, {41, 39}, kClimbSound},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    Character& c = ActorIn(k.first);
    const std::vector<StepTrace> trace = Trace(c, 60);
    EXPECT_EQ(SequenceHead(trace, k.sequence.size()), k.sequence);
    EXPECT_EQ(trace[0].sounds, k.sound == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{k.sound});
  }
}

TEST_F(LedgeActionsTest, TheJumpStartsLookAgainForAWallAheadAsTheyGoOnIntoTheJump) {
  // A wall at 3 up to 4 high with a ledge back from it within 1.0: the jump up the wall (47) replaces the
  // jump; in the open the jump goes on.
  struct Case {
    int32_t id;
    uint32_t facing_word;  // the turn jump (45) turns toward the wall first
    bool wall;
    int32_t next;
  };
  const Case cases[] = {{44, 1, true, 47}, {44, 1, false, 46}, {45, 0, true, 47}, {45, 0, false, 46}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.id << (k.wall ? " before the wall" : " in the open"));
    Character& c = ActorIn(k.id, {}, k.facing_word, kUnit);
    if (k.wall) {
      Segments({{0, -1, 10}, {2, -1, 2}}, {{3, 0, 4}});
    } else {
      Segments({{0, -1, 10}});
    }
    EXPECT_EQ(SequenceHead(Trace(c, 60), 2), (std::vector<int32_t>{k.id, k.next}));
  }
}

TEST_F(LedgeActionsTest, TheGapJumpStandsStillBeforeAGapOfHalfAUnitOrLess) {
  Character& c = ActorIn(43);
  const int32_t x = c.x;
  const std::vector<StepTrace> trace = Trace(c, 1);
  EXPECT_EQ(trace[0].sounds, (std::vector<int32_t>{kClimbSound}));
  EXPECT_EQ(c.x, x);
  EXPECT_NE(c.actionFlags & kActionWallResponse, 0u);
  EXPECT_FLOAT_EQ(ActionOf(c, 43).speed, static_cast<float>(0x2222) / 65536.0f);
}

TEST_F(LedgeActionsTest, TheTurnJumpTurnsOnlyWhenItGoesOnIntoTheJump) {
  Character& jumping = ActorIn(45);
  EXPECT_EQ(Sequence(Trace(jumping, 40)), (std::vector<int32_t>{45, 46, 101}));
  EXPECT_EQ(jumping.facing, -1);

  Character& stopped = ActorIn(45);
  Trace(stopped, 3);
  Request(stopped, 14);
  Trace(stopped, 2);
  EXPECT_EQ(stopped.GetCurrentActionId(), 14);
  EXPECT_EQ(stopped.facing, 1);
}

TEST_F(LedgeActionsTest, TheJumpUpLandsAheadUnlessTheDirectionBehindWasHeld) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<std::vector<uint32_t>> commands;
    int32_t landing;
  };
  const Case cases[] = {
      {"nothing held", 1, {}, 104},
      {"facing +1, 3 held", 1, Commands({{{3}, 2}}), 105},
      {"facing -1, 1 held", 0, Commands({{{1}, 2}}), 105},
      {"facing -1, 3 is ahead", 0, Commands({{{3}, 2}}), 104},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(47, k.commands, k.facing_word);
    const std::vector<StepTrace> trace = Trace(c, 40);
    EXPECT_EQ(trace[0].sounds, (std::vector<int32_t>{94}));
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{47, k.landing}));
  }
}

}  // namespace
}  // namespace action_test
