// The engaged stance and its footwork, the strikes and finishers, and the defender's answers, with two
// characters facing each other.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/framework/game_rand.h"
#include "tests/game/character/actions/engaged_fixture.h"

namespace action_test {
namespace {

// Steps engaged characters through the stance, footwork, strikes, parries and finishers. Most
// tests let Engaged place and link a pair, which takes one standing update each, so the first step
// traced afterwards is the entry of the requested action. Values an action reads when it is
// entered, such as an earlier variant, are written between an update and the request; values it
// reads later are written after its entry. Where only one of the pair is stepped, the other
// changes only through what the first does to it. World state such as the time scale or the
// achievement mask is set just before the steps that are judged by it.
class EngagedActionsTest : public EngagedTest {};

TEST_F(EngagedActionsTest, TheStanceTakesItsContactAsOpponentResetsTheStrikeCountAndBlendsAfterTheTaunt) {
  Character& other = Actor({}, 6 * kUnit);
  Character& with_contact = ActorIn(118);
  with_contact.contact = &other;
  // Any value but 0, so that the reset by the stance can be seen.
  with_contact.exchangeReadiness = 3;
  with_contact.Update();
  EXPECT_EQ(with_contact.opponent, &other);
  EXPECT_EQ(with_contact.exchangeReadiness, 0);

  Character& alone = ActorIn(118);
  alone.Update();
  EXPECT_EQ(alone.opponent, nullptr);
  EXPECT_EQ(ActionOf(alone, 118).blendTime, guest_data::kDefaultBlendTime);

  Character& taunted = ActorIn(157);
  // The taunt has to run out into 118 by itself, because the stance picks its blend time by the
  // action it came from.
  ASSERT_TRUE(StepUntil(taunted, 118));
  EXPECT_EQ(ActionOf(taunted, 118).blendTime, guest_data::kBlendTimeB);
}

TEST_F(EngagedActionsTest, TheFootworkShowsItsOwnAnimationNearAndItsSecondFarOrWithoutOpponent) {
  struct Case {
    int32_t id;
    // 2 units count as near and 3 as far. Without an opponent the far animation and speed are
    // expected, as the third row shows.
    int32_t gap;  // 0: no opponent
    const char* animation;
    float speed;
  };
  const Case cases[] = {
      {119, 2 * kUnit, "EngagedStepIn", guest_data::kKind10SpeedFactor},
      {119, 3 * kUnit, "EngagedStepInFar", guest_data::kEngageFarSpeed},
      {119, 0, "EngagedStepInFar", guest_data::kEngageFarSpeed},
      {124, 2 * kUnit, "EngagedStepBack", guest_data::kKind10SpeedFactor},
      {124, 3 * kUnit, "EngagedStepBackFar", guest_data::kEngageFarSpeed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.id << " at " << k.gap);
    // Pair holds references, so the character outlives the temporary Pair that Engaged returns,
    // and neither branch copies it.
    Character& c = k.gap != 0 ? Engaged(k.gap, k.id, -1).a : ActorIn(k.id);
    const std::vector<StepTrace> trace = Trace(c, 1);
    EXPECT_EQ(trace[0].action, k.id);
    EXPECT_TRUE(Plays(c, k.animation));
    EXPECT_EQ(trace[0].speed, k.speed);
  }
}

TEST_F(EngagedActionsTest, TheStepInSoundsOnItsWayBackToTheStanceByKind) {
  struct Case {
    int32_t kind;
    int32_t heard, not_heard;
  };
  for (const Case& k : {Case{3, 95, 81}, Case{10, 81, 95}}) {
    SCOPED_TRACE(k.kind);
    Pair p = Engaged(2 * kUnit, 119, -1, {}, {}, k.kind);
    std::vector<StepTrace> trace = Trace(p.a, 1);
    // Read while 119 is still playing; after the remaining 59 steps the length would be that of
    // the stance's animation.
    const size_t half = static_cast<size_t>(p.a.GetAnimationStepLength() / 2);
    for (StepTrace& s : Trace(p.a, 59)) trace.push_back(s);
    ASSERT_EQ(Sequence(trace), (std::vector<int32_t>{119, 118}));
    // The sequence asserted above contains 118, so the search ends inside the trace.
    size_t back = 0;
    while (trace[back].action != 118) ++back;
    const std::vector<size_t> heard = StepsWithSound(trace, k.heard);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), back);
    // The other kind's sound may occur elsewhere in the trace; it is ruled out only at the step
    // that returns to the stance.
    for (size_t at : StepsWithSound(trace, k.not_heard)) EXPECT_NE(at, back);
    // Everyone but kind 10 also steps halfway (the entry's step is step 1).
    if (k.kind != 10) {
      ASSERT_EQ(heard.size(), 2u);
      // Indexes count from 0 and steps from 1: with a length of 30 the half is 15, and the sound
      // is found at index 14.
      EXPECT_EQ(heard[0] + 1, half);
    }
  }
}

TEST_F(EngagedActionsTest, TheApproachStrikesWhereItsRangeClassIsReachedAndEndsWhileTheOpponentIsNotFar) {
  struct Case {
    // Written into autoDirection, which the approach reads as its range class. Class 5 strikes at
    // 2 units but not at 3, class 6 at 3 but not at 5.
    int32_t range_class;
    int32_t gap;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      // The end of the approach replaces the strike, and then strikes from near.
      {5, 2 * kUnit, {122, 123, 125}},
      {6, 3 * kUnit, {122, 125}},
      {6, 5 * kUnit, {122}},
      // Near is 2.13: at 3 class 5 does not strike, and the far opponent lets the approach go on.
      {5, 3 * kUnit, {122}},
      // Another class makes no test, though the opponent is within 3.75 and not far.
      {0, 3 * kUnit, {122}},
      {7, 3 * kUnit, {122}},
      {4, 3 * kUnit, {122}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gap);
    Pair p = Engaged(k.gap, 122, -1, Commands({{{1}, 10}}));
    std::vector<StepTrace> trace = Trace(p.a, 1);
    // Set after the entry's step, so the three steps that follow are the ones that test the range.
    p.a.autoDirection = k.range_class;
    for (StepTrace& s : Trace(p.a, 3)) trace.push_back(s);
    EXPECT_EQ(Sequence(trace), k.sequence);
  }
}

TEST_F(EngagedActionsTest, OnlyAKind7sTauntSoundsAndAwardsItsAchievement) {
  for (int32_t kind : {7, 3, 4}) {
    SCOPED_TRACE(kind);
    Character& c = ActorIn(117, {}, 1, 2 * kUnit, kind);
    // Cleared once the character is made and before its step, so the mask read below holds only
    // what this step awarded: bit 2, value 4, for kind 7.
    world_->achievementMask = 0;
    const std::vector<StepTrace> trace = Trace(c, 1);
    ASSERT_EQ(trace[0].action, 117);
    EXPECT_EQ(trace[0].sounds, kind == 7 ? std::vector<int32_t>{12} : std::vector<int32_t>{});
    EXPECT_EQ(world_->achievementMask, kind == 7 ? 1u << 2 : 0u);
  }
}

TEST_F(EngagedActionsTest, OnlyThePlayerIsShownTheEngageHintWhenItEngagesOrRunsIn) {
  for (int32_t id : {115, 121}) {
    for (int32_t kind : {4, 3}) {
      SCOPED_TRACE(testing::Message() << id << " kind " << kind);
      // A hint is shown once a level: the table is read afresh for each case.
      Actor();
      ASSERT_TRUE(world_->LoadHints());
      // Emptied before the pair is made, so the comparison covers this case's hints alone.
      display_.hints.clear();
      Pair p = Engaged(4 * kUnit, id, -1, {}, {}, kind);
      ASSERT_EQ(Trace(p.a, 1)[0].action, id);
      EXPECT_EQ(display_.hints, kind == 4 ? std::vector<int32_t>{0x0102} : std::vector<int32_t>{});
    }
  }
}

TEST_F(EngagedActionsTest, AKind10sStepInJoltsItsContactAtStep23AndAgainOnItsWayBackToTheStance) {
  const std::vector<int32_t> jolt = {-12000, 4, 4000, 4, 15};
  const std::vector<int32_t> none = {0, 0, 0, 0, 0};
  Pair p = Engaged(2 * kUnit, 119, -1, {}, {}, 10);
  // The camera follows the contact and not the character stepping in, so the shake is the one
  // given for the character that is jolted.
  Camera& camera = FollowWithCamera(p.b);
  std::vector<StepTrace> trace;
  // Runs through the first step that is no longer 119, which is the step back to the stance. The
  // limit of 80 ends the loop should the step in never finish.
  while (trace.size() < 80 && (trace.empty() || trace.back().action == 119)) {
    // Given again before each step, so the contact is there at whichever step looks for it.
    p.a.contact = &p.b;
    trace.push_back(Trace(p.a, 1).front());
    const size_t step = trace.size();  // the entry's step is step 1
    // Slower than its own speed, the step in lasts past step 23.
    if (step == 1) ActionOf(p.a, 119).speed = 0.5f;
    // Refers into the trace's last element and is valid only until the next push_back, which comes
    // in the next round.
    const std::vector<int32_t>& sounds = trace.back().sounds;
    if (trace.back().action != 119) {
      EXPECT_EQ(ShakeOf(camera), jolt) << "on the way back";
      EXPECT_NE(std::find(sounds.begin(), sounds.end(), 81), sounds.end());
    } else if (step == 23) {
      EXPECT_EQ(ShakeOf(camera), jolt);
      EXPECT_NE(std::find(sounds.begin(), sounds.end(), 80), sounds.end());
    } else {
      EXPECT_EQ(ShakeOf(camera), none) << step;
    }
    // Each shake is looked at in the step that starts it.
    camera.shakeLength = camera.swayAmplitude = camera.swayFrequency = camera.pushAmplitude = camera.pushFrequency = 0;
  }
  // The last entry is the return to the stance, so more than 23 entries mean that step 23 was
  // played within 119 and its jolt was really checked.
  ASSERT_GT(trace.size(), 23u);
  EXPECT_EQ(trace.back().action, 118);
  // Without a contact the sounds alone.
  Pair alone = Engaged(2 * kUnit, 119, -1, {}, {}, 10);
  Camera& other = FollowWithCamera(alone.b);
  alone.a.contact = nullptr;
  const std::vector<StepTrace> quiet = Trace(alone.a, 40);
  EXPECT_EQ(Sequence(quiet), (std::vector<int32_t>{119, 118}));
  EXPECT_EQ(ShakeOf(other), none);
}

TEST_F(EngagedActionsTest, TheStanceRunsUpToAFarOpponentIntoTheApproachAndKeepsAStrikeForIt) {
  struct Case {
    int32_t gap;
    std::vector<int32_t> sequence;
  };
  // Past 2.62 the run-up (120), nearer the step in (119).
  for (const Case& k : {Case{3 * kUnit, {118, 120, 122}}, Case{2 * kUnit, {118, 119}}}) {
    SCOPED_TRACE(k.gap);
    // Engaged puts an empty set in front for its standing update. The empty set here then covers
    // the entry's step, and command 1 is held from the second traced step on.
    Pair p = Engaged(k.gap, 118, -1, Commands({{{}, 1}, {{1}, 60}}));
    EXPECT_EQ(SequenceHead(Trace(p.a, 40), k.sequence.size()), k.sequence);
  }
  // Command 14 during the run-up is kept for the approach.
  Pair p = Engaged(3 * kUnit, 120, -1, Commands({{{}, 1}, {{1, 14}, 1}, {{1}, 60}}));
  // The entry's step has no command; the second step carries 1 and 14 together. The character must
  // still be in 120 then, or the buffered command would not come from the run-up.
  Trace(p.a, 2);
  ASSERT_EQ(p.a.GetCurrentActionId(), 120);
  EXPECT_EQ(p.a.bufferedCommand, 14);
}

TEST_F(EngagedActionsTest, TheRunInMarksTheCharacterReadyAtItsThirteenthStep) {
  Pair p = Engaged(4 * kUnit, 121, -1, Commands({{{1}, 20}}));
  const std::vector<StepTrace> trace = Trace(p.a, 16);
  const std::vector<size_t> ready = StepsWithSound(trace, 34);
  ASSERT_EQ(ready.size(), 1u);
  // Index 12 is step 13. The side mark is checked on both sides of it: still clear at index 11 and
  // set at index 12, the step that sounds.
  EXPECT_EQ(ready[0], 12u);  // the entry's step ends at step count 1
  EXPECT_EQ(trace[11].flags & kActionSideMark, 0u);
  EXPECT_NE(trace[12].flags & kActionSideMark, 0u);
}

TEST_F(EngagedActionsTest, TheStrikeTakesItsVariantAndDistanceFromWhereItStarted) {
  struct Case {
    const char* what;
    int32_t gap;
    int32_t before;  // the action the strike is started from
    int32_t variant;
    int32_t distance;
  };
  // Both rows have the same gap, so the differing variant and distance come only from the action
  // the strike was started from.
  const Case cases[] = {
      {"from the stance at 3", 3 * kUnit, 118, 4, 0x22147},
      {"from the run-in at 3", 3 * kUnit, 121, 5, 0x3C000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(k.gap, k.before, -1, Commands({{{1}, 5}}));
    // Enters the starting action first; the strike requested next then finds it as the action it
    // came from.
    p.a.Update();
    Request(p.a, 125);
    p.a.Update();
    EXPECT_EQ(p.a.GetCurrentActionId(), 125);
    EXPECT_EQ(p.a.GetCurrentActionVariant(), k.variant);
    EXPECT_EQ(p.a.exchangeArg, k.distance);
    // One strike entered, one attempt counted, even though it has not reached the opponent yet.
    EXPECT_EQ(p.a.strikeAttempts, 1);
  }
}

TEST_F(EngagedActionsTest, ACloseStrikeNeverRepeatsItsLastCloseVariant) {
  // 5 is the variant a strike from the run-in takes, outside the close range of 0 to 3. It shows
  // that the range holds after a strike that was not close.
  for (int32_t last : {0, 1, 2, 3, 5}) {
    // The variant is drawn at random, so one seed could miss the last variant by chance; twelve
    // seeds are tried for each.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << "last " << last << " seed " << seed);
      SeedGameRand(seed);
      Pair p = Engaged(kUnit, 118, -1);
      p.a.Update();
      // Written before the request, because the entry reads the action's old variant as the one to
      // avoid.
      ActionOf(p.a, 125).variant = last;
      Request(p.a, 125);
      p.a.Update();
      const int32_t v = p.a.GetCurrentActionVariant();
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 3);
      EXPECT_NE(v, last);
      EXPECT_EQ(p.a.exchangeArg, 0x19999);
    }
  }
}

TEST_F(EngagedActionsTest, TheEngagingStrikeNeverRepeatsItsVariantAndRaisesTheStrikeCount) {
  for (int32_t last : {0, 1, 2, 3}) {
    SCOPED_TRACE(last);
    SeedGameRand(static_cast<uint32_t>(last) + 3);
    Pair p = Engaged(kUnit, 118, -1);
    p.a.Update();
    ActionOf(p.a, 148).variant = last;
    Request(p.a, 148);
    p.a.Update();
    EXPECT_NE(p.a.GetCurrentActionVariant(), last);
    // The stance has reset the count to 0, so a single engaging strike brings it to 1.
    EXPECT_EQ(p.a.exchangeReadiness, 1);
  }
}

TEST_F(EngagedActionsTest, AStrikeThatLandsCostsTheStandingOpponentAHealthPointWithItsSounds) {
  Pair p = Engaged(kUnit, 125, 118);
  const int32_t health = p.b.health;
  const auto [a, b] = TraceBoth(p, 60);
  EXPECT_EQ(Sequence(a), (std::vector<int32_t>{125, 126, 118}));
  EXPECT_EQ(Sequence(b), (std::vector<int32_t>{118, 159, 118}));
  EXPECT_EQ(p.b.health, health - 1);
  EXPECT_EQ(p.b.hitsTaken, 1);
  EXPECT_EQ(p.a.strikeHits, 1);
  // Both sounds are expected in the first step of 159, the entry of the hit.
  size_t hit = 0;
  while (b[hit].action != 159) ++hit;
  EXPECT_NE(std::find(b[hit].sounds.begin(), b[hit].sounds.end(), 10), b[hit].sounds.end());
  EXPECT_NE(std::find(b[hit].sounds.begin(), b[hit].sounds.end(), 98), b[hit].sounds.end());
}

TEST_F(EngagedActionsTest, AParriedStrikeDoesNotHitAndTheAnswerFollowsTheStrikersState) {
  for (int32_t gap : {kUnit, 2 * kUnit}) {
    SCOPED_TRACE(gap);
    // The defender presses 13 in the second traced step, just after the entry of the strike, which
    // leaves three steps to reach the parry.
    Pair p = Engaged(gap, 125, 118, {}, Commands({{{}, 1}, {{13}, 1}}));
    const int32_t health = p.b.health;
    const auto [a, b] = TraceBoth(p, 3);
    ASSERT_EQ(p.b.GetCurrentActionId(), 139);
    const int32_t mask = p.a.GetVariantFollowUp();
    const int32_t parry = p.b.GetCurrentActionVariant();
    // Ruled out before the shift below, since shifting by a negative count is undefined.
    ASSERT_GE(parry, 0);
    // The striker's mask holds one bit for each parry variant that may answer it: with a mask of
    // 6, variants 1 and 2 fit and variant 0 does not.
    EXPECT_NE(static_cast<uint32_t>(mask) & (uint32_t{1} << parry), 0u);
    // Taken here, while strike and parry are in progress, because the branch below needs the state
    // that decided the answer and not what the later steps leave.
    const int32_t state = p.a.exchangeState;
    EXPECT_TRUE(state == 1 || state == 3);
    const auto [a2, b2] = TraceBoth(p, 80);
    const std::vector<int32_t> strike = Sequence(a2), answer = Sequence(b2);
    ASSERT_GE(strike.size(), 2u);
    // The branches read up to answer[2], so three actions must exist before they are looked at.
    ASSERT_GE(answer.size(), 3u);
    EXPECT_EQ(answer[0], 139);
    EXPECT_EQ(answer[1], 140);
    // The pushed strike and the push answer go together; any other parried strike ends in the
    // counter or the second follow-up, answered by the riposte.
    if (state == 3) {
      EXPECT_EQ(strike[1], 129);
      EXPECT_EQ(answer[2], 142);
    } else {
      EXPECT_TRUE(strike[1] == 127 || strike[1] == 128);
      EXPECT_EQ(answer[2], 141);
    }
    EXPECT_EQ(p.b.health, health);
  }
}

TEST_F(EngagedActionsTest, TheParryBlendsAtOnceOnlyFromTheStance) {
  for (int32_t before : {118, 0}) {
    SCOPED_TRACE(before);
    Pair p = Engaged(kUnit, before, -1);
    p.a.Update();
    Request(p.a, 139);
    p.a.Update();
    EXPECT_EQ(ActionOf(p.a, 139).blendTime, before == 118 ? 0.0f : 100.0f * guest_data::kBlendUnit);
  }
}

TEST_F(EngagedActionsTest, TheLongParryShowsItsSecondAnimationOnlyAgainstTheLongStrike) {
  for (int32_t strike : {130, 125}) {
    SCOPED_TRACE(strike);
    Pair p = Engaged(kUnit, -1, strike);
    // The striker is stepped first, against the usual order: the long parry looks at the
    // opponent's current action as it is entered, and a strike only requested would not be current
    // yet.
    p.b.Update();
    Request(p.a, 149);
    p.a.Update();
    EXPECT_TRUE(Plays(p.a, strike == 130 ? "ParryLongAgainst" : "ParryLong"));
  }
}

TEST_F(EngagedActionsTest, TheGuardShiftWithNothingHeldGoesBackToTheGuardAndThenItsRelease) {
  Pair p = Engaged(2 * kUnit, 145, -1);
  // Three steps give three different actions, so each lasts one step. No commands are passed,
  // which is what leaves nothing held.
  EXPECT_EQ(Sequence(Trace(p.a, 3)), (std::vector<int32_t>{145, 144, 147}));
}

TEST_F(EngagedActionsTest, TheHeavyStrikeSendsItsOpponentToTheReactionItsStateAndHealthCallFor) {
  struct Case {
    int32_t own_state;
    int32_t opponent_health;
    int32_t reaction;
  };
  // With own state 0 the health decides: 1 point leads to 156, 2 points to 154. With state 1 the
  // reaction is 153 at either health.
  for (const Case& k : {Case{0, 1, 156}, Case{0, 2, 154}, Case{1, 2, 153}, Case{1, 1, 153}}) {
    SCOPED_TRACE(testing::Message() << k.own_state << " " << k.opponent_health);
    Pair p = Engaged(kUnit, 132, -1);
    p.a.Update();
    EXPECT_EQ(p.b.exchangeState, 1);
    // Both values are changed after the entry of 132, which has its own effect on the states, and
    // before 133, where the reaction is chosen.
    p.a.exchangeState = k.own_state;
    p.b.health = k.opponent_health;
    ASSERT_TRUE(StepUntil(p.a, 133));
    // The reaction was only requested so far; it becomes the opponent's action at its own next
    // update.
    p.b.Update();
    EXPECT_EQ(p.b.GetCurrentActionId(), k.reaction);
  }
}

TEST_F(EngagedActionsTest, TheFinishingBlowDefeatsTheOpponentAndOnlyThePlayerLetsGoOfIt) {
  struct Case {
    int32_t kind;
    std::vector<int32_t> sequence;
  };
  for (const Case& k : {Case{3, {134, 135, 118}}, Case{4, {134, 135, 136, 0}}}) {
    SCOPED_TRACE(k.kind);
    Pair p = Engaged(kUnit, 134, -1, {}, {}, k.kind);
    const std::vector<StepTrace> trace = Trace(p.a, 120);
    EXPECT_EQ(Sequence(trace), k.sequence);
    // The opponent is not stepped during the trace, so the blow itself takes its health down to 0.
    EXPECT_EQ(p.b.health, 0);
    EXPECT_EQ(p.a.opponent, k.kind == 4 ? nullptr : &p.b);
  }
}


TEST_F(EngagedActionsTest, TheReleaseShowsTheAnimationOfTheFinishingVariantOnTheFacedSide) {
  struct Case {
    int32_t finishing_variant;
    uint32_t facing_word;  // 0: facing -1
    const char* animation;
  };
  const Case cases[] = {
      {0, 0, "FinishRelease"},
      {0, 1, "FinishReleaseRight"},
      {1, 0, "FinishReleaseLongLeft"},
      {1, 1, "FinishReleaseLongRight"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.finishing_variant << " " << k.facing_word);
    Character& c = ActorIn(135, {}, k.facing_word);
    c.Update();
    // The release takes its animation from the variant left in 135, so this is set while 135 is
    // current and before 136 is requested.
    ActionOf(c, 135).variant = k.finishing_variant;
    Request(c, 136);
    c.Update();
    EXPECT_EQ(c.GetCurrentActionId(), 136);
    EXPECT_TRUE(Plays(c, k.animation));
  }
}

TEST_F(EngagedActionsTest, TheEngagingStrikeOfACharacterOtherThanThePlayerEndsTheSlowMotion) {
  Pair p = Engaged(kUnit, 148, 118);
  p.a.Update();
  // The slow motion is started after the entry of 148, so that its end can only come from the
  // steps up to the follow-up. The scale 0x4000 reads back as 0.25.
  world_->ResetTimeScale();
  world_->UpdateTimeScale(0x4000);
  ASSERT_EQ(world_->actionTimeScale(), 0.25f);
  ASSERT_TRUE(StepUntil(p.a, 126));
  EXPECT_EQ(world_->actionTimeScale(), 1.0f);
}

TEST_F(EngagedActionsTest, TheFollowUpKeepsTheStrikesVariantExceptAKind10sAfterTheEngagingStrike) {
  for (int32_t kind : {3, 10}) {
    SCOPED_TRACE(kind);
    Pair p = Engaged(kUnit, 148, 118, {}, {}, kind);
    p.a.Update();
    // The strike's variant is a random pick, so it is read here to be compared with that of the
    // follow-up.
    const int32_t strike = p.a.GetCurrentActionVariant();
    ASSERT_TRUE(StepUntil(p.a, 126));
    EXPECT_EQ(p.a.GetCurrentActionVariant(), kind == 10 ? 5 : strike);
    if (kind == 10) {
      EXPECT_TRUE(Plays(p.a, "StrikeFollowGreatFar"));
    }
  }
}

TEST_F(EngagedActionsTest, TheApproachsEndStepsOnceAtTheSecondStepOfItsCycle) {
  Pair p = Engaged(2 * kUnit, 123, -1);
  const std::vector<StepTrace> trace = Trace(p.a, 4);
  EXPECT_EQ(StepsWithSound(trace, 94), (std::vector<size_t>{1}));  // the entry's step is step 1
}

}  // namespace
}  // namespace action_test
