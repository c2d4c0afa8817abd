// Walking and the alignment moves: the walk start's two endings, the first step's animation and step
// parity, the footsteps, the edge step's placement, the alignment move's window, walk-on and follow-up,
// and the move behind's two speeds.
#include <gtest/gtest.h>

#include "game/render/model/animated_model.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// The sound id that the step tests search their traces for; the edge step opens with a different
// one, 44.
constexpr int32_t kFootstep = 95;

class WalkingActionsTest : public ActionTest {
 protected:
  // Gives the action that has been requested but not yet entered, or -1 when there is none. A
  // request is taken up by the next update, so this must be read before that update runs.
  static int32_t Pending(const Character& c) { return c.registry->GetPendingStateId(); }
};

TEST_F(WalkingActionsTest, TheWalkStartRunsOnWhileAheadIsHeldAndElseTakesTheFirstStep) {
  struct Case {
    const char* what;
    // 1 faces the actor toward +1 and 0 toward -1. The facing also decides which command means
    // ahead: 1 when facing +1, 3 when facing -1.
    uint32_t facing_word;
    std::vector<std::vector<uint32_t>> commands;
    const char* animation;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"facing +1, ahead held", 1, Commands({{{1}, 40}}), "WalkStartB", {1, 20, 21}},
      {"facing -1, ahead held", 0, Commands({{{3}, 40}}), "WalkStart", {1, 20, 21}},
      {"facing +1, released", 1, Commands({{{1}, 2}}), "WalkStartB", {1, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(1, k.commands, k.facing_word);
    // Cleared first, so that a 1 found after the trace can only have been set while the walk start
    // ran and ended.
    c.edgeStepFlag = 0;
    c.Update();
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(k.animation));
    // Only as many actions as the case lists are compared, so whatever follows the run or the
    // first step does not matter.
    EXPECT_EQ(SequenceHead(Trace(c, 40), k.sequence.size()), k.sequence);
    EXPECT_EQ(c.edgeStepFlag, k.sequence.back() == 2 ? 1 : 0) << "the walk's first step starts a step";
  }
}

// The expected variant is 1 for facing +1 plus 2 for the gait, and the expected parity is 1 minus
// the variant: variant 3 gives -2, variant 0 gives 1. The runner without the animations fits too,
// as its variant -1 gives 2.
TEST_F(WalkingActionsTest, TheFirstStepPlaysTheFacingsAnimationAndSetsTheParityForTheOtherFoot) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    uint8_t gait;
    int32_t variant, parity;
    const char* animation;
  };
  const Case cases[] = {
      {"facing +1", 1, 0, 1, 0, "WalkFirstStepB"},
      {"facing -1", 0, 0, 0, 1, "WalkFirstStep"},
      {"facing +1 with the gait", 1, 1, 3, -2, "WalkFirstStepGaitB"},
      {"facing -1 with the gait", 0, 1, 2, -1, "WalkFirstStepGait"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(2, {}, k.facing_word);
    c.levelOneFlag = k.gait;
    c.Update();
    EXPECT_EQ(ActionOf(c, 2).variant, k.variant);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(k.animation));
    EXPECT_EQ(c.stepParity, k.parity);
  }
  // Without the animations there is no variant, and the parity is 2.
  Actor();
  Character& runner = *AddCharacterAt(*world_, 2 * kUnit, 0);
  runner.Update();
  // The request only leaves action 2 pending. The second update enters it, and only then can its
  // variant and parity be read.
  Request(runner, 2);
  runner.Update();
  EXPECT_EQ(ActionOf(runner, 2).variant, -1);
  EXPECT_EQ(runner.stepParity, 2);

  // The other foot: the second animation without the gait, the first with it.
  for (uint8_t gait : {0, 1}) {
    Character& other = ActorIn(4);
    other.levelOneFlag = gait;
    other.Update();
    EXPECT_EQ(ActionOf(other, 4).variant, gait != 0 ? 0 : 1);
  }
}

TEST_F(WalkingActionsTest, StepsSoundTheirFootstepHalfwayAndTheFirstStepMarksItsEnd) {
  // The first step's animation lasts 0.4 s: 20 steps at 1.2, half of it 10.
  Character& c = ActorIn(2);
  // At 60 steps a second, 0.4 s is 24 steps, and at speed 1.2 that shrinks to 20. Trace entries
  // count from 0, so the tenth step is entry 9.
  std::vector<StepTrace> trace = Trace(c, 20);
  EXPECT_EQ(StepsWithSound(trace, kFootstep), (std::vector<size_t>{9})) << "the tenth step";
  // The loop below reads entries 0 to 18, so the nineteenth step must still belong to action 2 for
  // the flags to be the first step's own.
  ASSERT_EQ(trace[18].action, 2);
  // The flag is expected clear in steps 1 to 7 and set from step 8 on, which is entry 7.
  for (size_t i = 0; i < 19; ++i) EXPECT_EQ((trace[i].flags & 0x20000) != 0, i + 1 > 7) << i;

  // A step sounds its footstep again when it ends in standing, and not when it goes on otherwise.
  for (int32_t next : {0, 14}) {
    SCOPED_TRACE(next);
    Character& s = ActorIn(3);
    // The step that takes the request is traced by itself afterwards, so the sounds counted come
    // from the ending and not from the three steps before it.
    trace = Trace(s, 3);
    Request(s, next);
    trace = Trace(s, 1);
    EXPECT_EQ(StepsWithSound(trace, kFootstep).size(), next == 0 ? 1u : 0u);
  }
}

TEST_F(WalkingActionsTest, TheEdgeStepStartsFromTheCellLessAFifthAndEndsTheStepStart) {
  for (uint32_t facing_word : {1u, 0u}) {
    SCOPED_TRACE(facing_word);
    Character& c = ActorIn(5, {}, facing_word, 0x24CCC);  // 2.3
    // Set as the walk start leaves it, so that the 0 checked at the end shows the edge step
    // cleared it.
    c.edgeStepFlag = 1;
    std::vector<StepTrace> trace = Trace(c, 1);
    EXPECT_EQ(trace[0].sounds, (std::vector<int32_t>{44}));
    // Positions are fixed point with 0x10000 as 1.0. From 2.3 the actor is put at its cell, 2.0,
    // less 0x3333 (0.2) against its facing: 1.8 when facing +1 and 2.2 when facing -1.
    EXPECT_EQ(c.x, facing_word == 1 ? 0x20000 - 0x3333 : 0x20000 + 0x3333);
    EXPECT_EQ(ActionOf(c, 5).variant, facing_word == 1 ? 1 : 0);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(facing_word == 1 ? "WalkEdgeStepRight" : "WalkEdgeStepLeft"));
    trace = Trace(c, 30);
    ASSERT_EQ(Sequence(trace).front(), 5);
    EXPECT_EQ(Sequence(trace).back(), 0);
    EXPECT_EQ(c.edgeStepFlag, 0);
    EXPECT_EQ(StepsWithSound(trace, kFootstep).size(), 1u) << "the footstep as it ends";
  }
}

TEST_F(WalkingActionsTest, TheAlignmentMoveSkipsWhatItNeedsNotCoverAndWalksOnOnlyWhileAheadStaysHeld) {
  // The window after the first step; one that starts at 0 is passed at once and ends the move.
  struct Window {
    // The distance is in fixed point, while from and to mark the skipped part of the animation in
    // 256ths.
    int32_t distance, from, to;
    bool ended;
  };
  // The full stride is 0xC51E, about 0.77. The share of it not needed is cut from the middle of
  // the animation, half on each side of 128, rounded down. For 0x6000 the stride is 49% used, so
  // 131 of 256 are skipped: 65 each way, from 63 to 193. Longer distances skip nothing, and zero
  // or negative ones skip everything.
  const Window windows[] = {
      {0, -1, 256, true},           {0xC51E, 128, 128, false},    {0x10000, 128, 128, false},
      {0x6000, 63, 193, false},     {-0x10000, -1, 256, true},    {0xC51D, 128, 128, false},
      {0xC51E - 395, 127, 129, false},  // 2.004 of 256: 2, one either side
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.distance);
    Character& c = ActorIn(16);
    c.stepDistance = w.distance;
    c.followAction = 14;
    c.actionVelocityX = 0x1234;  // left by an earlier move
    c.Update();
    EXPECT_EQ(c.skipFrom, w.from);
    EXPECT_EQ(c.skipTo, w.to);
    // A move with nothing to cover asks for its follow-up, 14, in its very first update; the
    // others have no request yet.
    EXPECT_EQ(c.registry->GetPendingStateId(), w.ended ? 14 : -1);
    if (!w.ended) {
      EXPECT_GT(c.actionVelocityX, 0) << "ahead, over what is not skipped";
    } else {
      // The earlier 0x1234 must be overwritten even when the move ends at once, or the actor would
      // drift away from the spot it is already aligned to.
      EXPECT_EQ(c.actionVelocityX, 0) << "nothing left to cover in";
      EXPECT_EQ(c.x, 2 * kUnit);
    }
  }

  // The move plays the first step's animations, by the facing.
  for (uint32_t facing_word : {1u, 0u}) {
    Character& c = ActorIn(16, {}, facing_word);
    c.stepDistance = 0xC51E;
    c.Update();
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(facing_word == 1 ? "WalkFirstStepB" : "WalkFirstStep"));
  }

  struct Case {
    const char* what;
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"ahead held: on into the run after 113 ms", Commands({{{1}, 60}}), {16, 20, 21}},
      {"ahead released for a step: the follow-up", Commands({{{1}, 2}, {{}, 1}, {{1}, 60}}), {16, 14, 0}},
      {"nothing held: the follow-up", {}, {16, 14, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // In the second case ahead is missing for just the third step and then held for 60 more. That
    // one gap is enough to lose the walk-on.
    Character& c = ActorIn(16, k.commands);
    Segments({{0, -1, 40}});
    c.stepDistance = 0xC51E;  // the whole animation: 40 steps
    c.followAction = 14;
    const std::vector<StepTrace> trace = Trace(c, 90);
    EXPECT_EQ(SequenceHead(trace, k.sequence.size()), k.sequence);
    if (k.sequence[1] == 20) {
      // The eighth update is the first after more than 113 ms (7 steps); its request is taken at the next.
      const std::vector<int32_t> ids = ActionsOf(trace);
      EXPECT_EQ(std::find(ids.begin(), ids.end(), 20) - ids.begin(), 8);
    } else {
      // The trace is cut to the 40 steps of the move, so that footsteps made after it are not
      // counted.
      const std::vector<StepTrace> move(trace.begin(), trace.begin() + 40);
      EXPECT_EQ(StepsWithSound(move, kFootstep), (std::vector<size_t>{19})) << "halfway through 40 steps";
    }
  }
}

TEST_F(WalkingActionsTest, TheAlignmentMovesAreCutShortByTheJumpsTheirFollowUpCallsFor) {
  constexpr int32_t kNone = -1;
  struct Case {
    const char* what;
    int32_t id;
    int32_t follow;
    std::vector<uint32_t> started;  // in the step after the entry (facing +1: 1 ahead, 3 behind)
    int32_t requested;
  };
  const Case cases[] = {
      {"ahead, toward a ledge, ahead started: the ledge jump", 16, 37, {1}, 56},
      {"ahead, toward a ledge, behind started: the turn jump", 16, 37, {3}, 60},
      {"behind, toward a ledge, ahead started: the ledge jump", 17, 37, {1}, 56},
      {"behind, toward a ledge, behind started: the turn jump", 17, 37, {3}, 60},
      {"ahead, toward a ledge, command 6: nothing", 16, 37, {6}, kNone},
      {"ahead with no follow-up, command 6: the ledge jump", 16, 0, {6}, 56},
      {"ahead with a follow-up, command 6: nothing", 16, 14, {6}, kNone},
      {"behind with no follow-up, command 6: nothing", 17, 0, {6}, kNone},
      {"ahead with a follow-up, behind started: nothing", 16, 14, {3}, kNone},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The first step holds nothing and lets the move begin; the second starts the command. This
    // makes it a fresh press during the move rather than one already held on entry.
    Character& c = ActorIn(k.id, Commands({{{}, 1}, {k.started, 1}}));
    Segments({{0, -1, 40}});
    // Half a unit, ahead for 16 and behind for 17. The sign has to match the move, since a
    // distance the wrong way leaves nothing to cover.
    c.stepDistance = k.id == 16 ? 0x8000 : -0x8000;
    c.followAction = k.follow;
    c.Update();
    ASSERT_EQ(c.GetCurrentActionId(), k.id);
    // With nothing pending before the second update, the request read after it must come from the
    // command just started.
    ASSERT_EQ(Pending(c), kNone);
    c.Update();
    EXPECT_EQ(Pending(c), k.requested);
  }
}

TEST_F(WalkingActionsTest, TheMoveBehindTakesTheLongStepAtSeventySevenHundredthsOrMore) {
  struct Case {
    int32_t distance;
    int32_t variant;
    float speed;
  };
  // 0xFFFF3AE2 read as a signed number is -0xC51E, about -0.77, so the second row sits exactly on
  // the limit and must already take the long step. At -0.5 the short one plays at the default
  // speed.
  const Case cases[] = {{-0x8000, 1, guest_data::kDefaultPlaybackSpeed},
                        {static_cast<int32_t>(0xFFFF3AE2), 0, guest_data::kLongBackMoveSpeed},
                        {-0x10000, 0, guest_data::kLongBackMoveSpeed}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.distance);
    Character& c = ActorIn(17);
    c.stepDistance = k.distance;
    c.Update();
    EXPECT_EQ(ActionOf(c, 17).variant, k.variant);
    EXPECT_FLOAT_EQ(ActionOf(c, 17).speed, k.speed);
    EXPECT_LT(c.actionVelocityX, 0) << "it moves against its facing";
  }
}

}  // namespace
}  // namespace action_test
