// Standing and turning: the turn from standing and its two endings, the standing action's animation by
// kind, its alternating flag and the marks it keeps or drops on leaving, the idle timer, the second
// standing action's flag, and the turn before an alignment move.
#include <gtest/gtest.h>

#include <set>

#include "game/character/actions/standing_actions.h"
#include "game/framework/game_rand.h"
#include "game/render/model/animated_model.h"
#include "platform/quor/kernel/kernel_control.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Two ways of driving the character are used here: a command script, which leaves the choice of
// action to the character's own choosers, and Request followed by one Update, which puts it in a
// named action whatever the choosers would do. Tests about what standing does on entry or exit use
// the second way, since they depend on exactly which action came before or after.
class StandingActionsTest : public ActionTest {
 protected:
  // Leaves `from` for Action0: the character is put in `from` first, then Action0 is requested.
  Character& StandAfter(int32_t from, int32_t kind, uint32_t facing_word) {
    // The first Update comes before any request, so the character has already run a step when
    // `from` is requested. Each request then gets its own Update to take effect; without the
    // middle one, Action0 would not be entered from `from`.
    Character& c = Actor({}, 2 * kUnit, 0, kind, facing_word);
    c.Update();
    Request(c, from);
    c.Update();
    Request(c, 0);
    c.Update();
    return c;
  }
};

// Behind is command 2 or 3 for a character facing +1, and 0 or 1 for one facing -1. One step of 2
// or 0 ends the turn through 7 in standing, while holding 3 or 1 takes it through 8 into the run.
// The last case holds 3 while facing -1, which is ahead, so 6 must not appear.
TEST_F(StandingActionsTest, ATurnFromStandingEndsInStandingOrRunsOnWhileTheDirectionBehindIsHeld) {
  struct Case {
    const char* what;
    uint32_t facing_word;  // 1 faces +1, 0 faces -1
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"facing +1, 2 pressed once: 7 is queued", 1, Commands({{{}, 1}, {{2}, 1}}), {0, 6, 7, 0}},
      {"facing +1, 3 held: 8, then the run", 1, Commands({{{}, 1}, {{3}, 60}}), {0, 6, 8, 21}},
      {"facing -1, 0 pressed once", 0, Commands({{{}, 1}, {{0}, 1}}), {0, 6, 7, 0}},
      {"facing -1, 1 held", 0, Commands({{{}, 1}, {{1}, 60}}), {0, 6, 8, 21}},
      {"facing -1, 3 is ahead: a walk, no turn", 0, Commands({{{}, 1}, {{3}, 60}}), {0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = Actor(k.commands, 2 * kUnit, 0, 3, k.facing_word);
    // Not an interaction initiator, so nothing but the turn changes its region tracking.
    c.flags = kEntityInteractionTarget | kEntityTrackRegion;
    const std::vector<StepTrace> trace = Trace(c, 60);
    // The flag has to be present on the first step, or finding it cleared during action 6 would
    // prove nothing.
    EXPECT_NE(trace[0].entityFlags & kEntityTrackRegion, 0u);
    EXPECT_EQ(SequenceHead(trace, k.sequence.size()), k.sequence);
    const int32_t facing = k.facing_word == 1 ? 1 : -1;
    const bool turns = k.sequence[1] == 6;
    for (const StepTrace& s : trace) {
      if (turns && (s.action == 7 || s.action == 8 || s.action == 21)) {
        EXPECT_EQ(s.facing, -facing) << "turned by the second half";
      }
      // The remaining checks hold for the first half of the turn only, where the character still
      // has its old facing.
      if (s.action != 6) continue;
      EXPECT_EQ(s.facing, facing);
      EXPECT_EQ(s.flags, 0x23u);
      EXPECT_EQ(s.entityFlags & kEntityTrackRegion, 0u) << "the turn clears the region tracking";
      EXPECT_TRUE(s.sounds.empty());
    }
    // The displacement is multiplied by the old facing, so one test serves both directions: from
    // +1 the run ends below the start, and from -1 above it, and either product is negative.
    if (turns && k.sequence.back() == 21) {
      EXPECT_LT(int64_t{c.x - 2 * kUnit} * facing, 0) << "the run goes the way asked for";
    }
  }
}

// After the first step or the turn, the expected index is 2 plus the facing: 2 - 1 = 1 is
// StandPlayerB and 2 + 1 = 3 is StandPlayerD. After the alignment move it is 0 for both facings,
// and after the edge step it is 0 as well.
TEST_F(StandingActionsTest, ThePlayersStandingAnimationFollowsWhereItCameFromAndItsFacing) {
  struct Case {
    const char* what;
    int32_t from;
    uint32_t facing_word;
    int32_t variant;
    const char* animation;
  };
  const Case cases[] = {
      {"from the alignment move, facing +1", 16, 1, 0, "StandPlayerA"},
      {"from the alignment move, facing -1", 16, 0, 0, "StandPlayerA"},
      {"from the edge step", 5, 0, 0, "StandPlayerA"},
      {"from the first step, facing -1", 2, 0, 1, "StandPlayerB"},
      {"from the first step, facing +1", 2, 1, 3, "StandPlayerD"},
      {"from the turn, facing +1", 7, 1, 3, "StandPlayerD"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = StandAfter(k.from, 4, k.facing_word);
    ASSERT_EQ(c.GetCurrentActionId(), 0);
    const CharacterAction& stand = ActionOf(c, 0);
    ASSERT_EQ(stand.extraAnimationCount, 5);
    EXPECT_EQ(stand.variant, k.variant);
    EXPECT_EQ(stand.mainAnimation, c.FindAnimation(k.animation));
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(k.animation));
  }

  // Standing on from standing: base 3, so facing +1 plays the main animation (index 4), -1 index 2; the
  // entry flag, once set, keeps index 0 through a re-entry.
  Character& again = StandAfter(1, 4, 1);
  // No entry leaves -1 here, so the 4 read after the next Update must have been written by the
  // re-entry and not left over from an earlier one.
  ActionOf(again, 0).variant = -1;
  Request(again, 0);
  again.Update();
  EXPECT_EQ(ActionOf(again, 0).variant, 4);
  EXPECT_EQ(ActionOf(again, 0).mainAnimation, again.FindAnimation("Stand"));
  again.facing = -1;
  Request(again, 0);
  again.Update();
  EXPECT_EQ(ActionOf(again, 0).variant, 2);
  // Action 17 is what sets the entry flag. Facing +1, an unmarked re-entry would give 3 + 1 = 4,
  // so the 0 shows that the flag overrides the facing.
  Character& marked = StandAfter(17, 4, 1);
  Request(marked, 0);
  marked.Update();
  EXPECT_EQ(ActionOf(marked, 0).variant, 0);
}

TEST_F(StandingActionsTest, OtherKindsStandWithTheirOwnAnimations) {
  // Kind 7 at a quarter of the speed, always its main animation.
  Character& slow = StandAfter(2, 7, 1);
  const CharacterAction& stand7 = ActionOf(slow, 0);
  EXPECT_FLOAT_EQ(stand7.speed, 0.25f);
  EXPECT_EQ(stand7.variant, 0);
  EXPECT_EQ(stand7.mainAnimation, slow.FindAnimation("Stand"));

  // Any other kind: its main animation and three more; one at random after anything but the first.
  Character& c = StandAfter(2, 3, 1);
  // A reference, not a copy: the loop below reads the variant that each re-entry writes into this
  // same action.
  CharacterAction& stand = ActionOf(c, 0);
  ASSERT_EQ(stand.extraAnimationCount, 4);
  EXPECT_EQ(stand.extraAnimations[0], c.FindAnimation("Stand"));
  EXPECT_EQ(stand.extraAnimations[3], c.FindAnimation("StandLookC"));
  EXPECT_FLOAT_EQ(stand.speed, static_cast<float>(0x13333) / 65536.0f);
  SeedGameRand(5);
  std::set<int32_t> seen;
  for (int i = 0; i < 12; ++i) {
    // The variant must be read before the request, because the previous choice decides the rule: 0
    // is followed by 1, and any other index by a draw from 0 to 3.
    const int32_t before = stand.variant;
    Request(c, 0);
    c.Update();
    if (before == 0) {
      EXPECT_EQ(stand.variant, 1) << "after the first the second";
    } else {
      EXPECT_GE(stand.variant, 0);
      EXPECT_LT(stand.variant, 4);
    }
    EXPECT_EQ(stand.mainAnimation, stand.extraAnimations[stand.variant]);
    seen.insert(stand.variant);
  }
  // Merely alternating between 0 and 1 would satisfy the checks in the loop but leave only two
  // values in the set.
  EXPECT_GE(seen.size(), 3u) << "chosen at random, not only the second";
}

// The exclusive or must equal the one bit, so the test also shows that no other action flag
// changes between standing steps.
TEST_F(StandingActionsTest, StandingAlternatesFlag800AndLeavingSetsTheStepStartUnlessItWalks) {
  Character& c = Actor();
  std::vector<StepTrace> trace = Trace(c, 4);
  for (size_t i = 1; i < trace.size(); ++i) EXPECT_EQ(trace[i].flags ^ trace[i - 1].flags, kActionBackwards) << i;

  struct Case {
    const char* what;
    int32_t next;
    uint8_t step_start, entry_flag;
  };
  const Case cases[] = {
      {"the turn keeps the entry flag", 6, 1, 1},
      {"the walk keeps the step-start byte as it was", 1, 0, 0},
      {"the low stance", 32, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& s = Actor();
    s.Update();
    auto& stand = static_cast<Action0&>(ActionOf(s, 0));
    // Both bytes are preset to the opposite of what a change would leave: the entry flag at 1
    // shows whether leaving drops it, and the step-start byte at 0 shows whether leaving sets it.
    stand.entryFlag = 1;
    s.edgeStepFlag = 0;
    Request(s, k.next);
    s.Update();
    EXPECT_EQ(s.GetCurrentActionId(), k.next);
    EXPECT_EQ(s.edgeStepFlag, k.step_start);
    EXPECT_EQ(stand.entryFlag, k.entry_flag);
  }
}

TEST_F(StandingActionsTest, StandingAgainKeepsTheEngageReadyByteAndStandingAfterAnotherActionSetsIt) {
  Character& c = Actor();
  c.Update();
  // Clearing the byte by hand makes both outcomes visible: it stays 0 when standing follows
  // standing, and returns to 1 once action 14 has come between.
  c.freshFlag = 0;
  Request(c, 0);
  c.Update();
  EXPECT_EQ(c.freshFlag, 0);
  Request(c, 14);
  c.Update();
  Request(c, 0);
  c.Update();
  EXPECT_EQ(c.freshFlag, 1);
}

TEST_F(StandingActionsTest, EnteringStandingFromAnotherActionRestartsTheIdleTimer) {
  // The press of 2 falls on step 71. The first trace takes 60 steps, so the turn starts early in
  // the 80-step trace, after the first clock advance, and leaves time to return to standing.
  Character& c = Actor(Commands({{{}, 70}, {{2}, 1}}));
  Trace(c, 60);
  quor::kernel::AdvanceVirtualClock(4000);
  std::vector<int32_t> turned = ActionsOf(Trace(c, 80));  // the turn, back to standing
  EXPECT_NE(std::find(turned.begin(), turned.end(), 7), turned.end());
  EXPECT_EQ(turned.back(), 0);
  quor::kernel::AdvanceVirtualClock(4000);  // 8 s since the start, 4 s since the turn
  std::vector<int32_t> standing = ActionsOf(Trace(c, 60));
  EXPECT_EQ(std::find(standing.begin(), standing.end(), 171), standing.end());
  // This brings the advances since the turn to 4000 + 1001 = 5001, the same wait that brings on
  // action 171 in the tests below.
  quor::kernel::AdvanceVirtualClock(1001);
  standing = ActionsOf(Trace(c, 60));
  EXPECT_NE(std::find(standing.begin(), standing.end(), 171), standing.end());
}

TEST_F(StandingActionsTest, TheIdleTimerStartsAtTheFirstStepNotWhenTheLevelWasBuilt) {
  Character& c = Actor();
  // This is longer than the 5001 that is enough for the idle, so a timer counting from the
  // character's creation would bring on 171 within the next 60 steps.
  quor::kernel::AdvanceVirtualClock(6000);  // the loading page waits for the player
  std::vector<int32_t> standing = ActionsOf(Trace(c, 60));
  EXPECT_EQ(std::find(standing.begin(), standing.end(), 171), standing.end());
  quor::kernel::AdvanceVirtualClock(5001);
  standing = ActionsOf(Trace(c, 60));
  EXPECT_NE(std::find(standing.begin(), standing.end(), 171), standing.end());
}

TEST_F(StandingActionsTest, AfterTheIdleThePlayerStandsAndMovesAgainWhileOthersWaitInTheHold) {
  struct Case {
    const char* what;
    int32_t kind;
    std::vector<int32_t> after_idle;  // the actions from the idle on
    bool moves;                       // the direction ahead then takes it away from where it stood
  };
  const Case cases[] = {
      {"the player's kind", 4, {171, 0}, true},
      {"any other kind", 3, {171, 190}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The 260 quiet steps are used up exactly by the traces of 60 and 200 below, so the direction
    // ahead is first held in the last trace, after the idle has played out.
    Character& c = Actor(Commands({{{}, 260}, {{1}, 60}}), 2 * kUnit, 0, k.kind);
    Trace(c, 60);
    quor::kernel::AdvanceVirtualClock(5001);
    const std::vector<int32_t> idle = Sequence(Trace(c, 200));
    const auto from = std::find(idle.begin(), idle.end(), 171);
    ASSERT_NE(from, idle.end());
    EXPECT_EQ(std::vector<int32_t>(from, idle.end()), k.after_idle);
    const int32_t stood = c.x;
    const std::vector<int32_t> moving = Sequence(Trace(c, 60));
    EXPECT_EQ(c.x > stood, k.moves) << "from " << stood << " to " << c.x;
    if (!k.moves) {
      EXPECT_EQ(moving, std::vector<int32_t>{190});
    }
  }
}

TEST_F(StandingActionsTest, TheSecondStandingActionDropsItsFlag10000000After17Steps) {
  Character& c = Actor();
  c.Update();
  Request(c, 9);
  // Step 1 is the one that enters action 9, so the flag is seen on steps 1 to 17 and gone on 18 to
  // 20. Asserting the action each time rules out a change of action as the cause.
  for (int step = 1; step <= 20; ++step) {
    c.Update();
    ASSERT_EQ(c.GetCurrentActionId(), 9);
    EXPECT_EQ((c.actionFlags & kActionForceObjectTest) != 0, step <= 17) << step;
  }
}

TEST_F(StandingActionsTest, TheTurnBeforeAnAlignmentTurnsOnceAndGoesToTheTurnFollowUp) {
  Character& c = Actor();
  c.Update();
  // The follow-up must be stored before action 18 is requested, since the turn goes there when it
  // ends. Action 14 then ends in standing by itself, which gives the final 0.
  c.followAction2 = 14;
  Request(c, 18);
  const std::vector<StepTrace> trace = Trace(c, 60);
  EXPECT_EQ(Sequence(trace), (std::vector<int32_t>{18, 19, 14, 0}));
  // The character starts facing +1, so -1 means an odd number of turns; a second turn in 19 would
  // have restored +1.
  EXPECT_EQ(c.facing, -1);
}

}  // namespace
}  // namespace action_test
