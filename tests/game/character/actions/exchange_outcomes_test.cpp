// What follows an exchange: the counter contest both ways, the follow-ups, the hits and the outcomes, and
// a whole duel on the sample level that plays the same for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "game/character/actions/hit_outcome_actions.h"
#include "game/framework/game_rand.h"
#include "game/services/sound_manager.h"
#include "tests/game/character/actions/engaged_fixture.h"

namespace action_test {
namespace {

// Plays out what comes after a strike or parry: contests, reactions, falls, the closing move and a
// full duel. A test links a pair through Engaged, requests an action for one or both, adjusts
// health, opponent or variant at the moment the action will read it, and checks the traced
// sequence with its sounds and counters. A request lands at the receiver's next update, so the
// order in which the two are stepped is part of the cases. The duel runs last and compares two
// complete runs with each other.
class ExchangeOutcomesTest : public EngagedTest {
 protected:
  // Command 14 pressed on every other step.
  static std::vector<std::vector<uint32_t>> Presses(int steps) {
    std::vector<std::vector<uint32_t>> out;
    for (int i = 0; i < steps; ++i) out.push_back(i % 2 == 0 ? std::vector<uint32_t>{14} : std::vector<uint32_t>{});
    return out;
  }
  static bool Has(const StepTrace& s, int32_t sound) {
    return std::find(s.sounds.begin(), s.sounds.end(), sound) != s.sounds.end();
  }
};

TEST_F(ExchangeOutcomesTest, ThePauseMarksItselfBackwardsPastItsHalfKeepsItsCommandsAndEndsInTheStance) {
  Pair p = Engaged(kUnit, 158, -1, Commands({{{}, 1}, {{13}, 1}, {{}, 60}}));
  std::vector<StepTrace> trace = Trace(p.a, 1);
  ASSERT_EQ(trace[0].action, 158);
  const int32_t half = p.a.GetAnimationStepLength() / 2;
  // Leaves room for the step with command 13, the second one, to lie within the first half of the
  // pause.
  ASSERT_GT(half, 2);
  trace.push_back(Trace(p.a, 1).front());
  EXPECT_EQ(p.a.bufferedCommand, 13) << "kept for the action after the pause";
  for (StepTrace& s : Trace(p.a, 60)) trace.push_back(s);
  EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{158, 118}));
  for (size_t i = 0; i < trace.size() && trace[i].action == 158; ++i) {
    const int32_t step = static_cast<int32_t>(i) + 1;  // the entry's step is step 1
    // The mark comes strictly after the half: with a length of 21 the half is 10, so step 10 is
    // unmarked and step 11 is marked.
    EXPECT_EQ((trace[i].flags & kActionBackwards) != 0, step > half) << step;
    // Apart from the backwards mark, the flags must stay the same through the whole pause.
    EXPECT_EQ(trace[i].flags & ~kActionBackwards, 0x1000E9u) << step;
  }
}

TEST_F(ExchangeOutcomesTest, TheContestGoesToTheSideWithAtLeastAsManyPressesWhicheverSideLeadsIt) {
  struct Case {
    const char* what;
    int32_t other_presses;  // the leader has none
    int32_t leader_result, other_result;
  };
  // Without a contest limit (no AI side) the leader settles the contest at its first step.
  for (const Case& k : {Case{"level", 0, 151, 152}, Case{"the other ahead", 2, 152, 151}}) {
    SCOPED_TRACE(k.what);
    Pair p = Engaged(2 * kUnit, 150, 150);
    Character& other = p.a;
    // The leader is the second of the pair, so in each step the other character has already moved
    // when the leader settles the contest.
    Character& leader = p.b;
    leader.exchangeLeader = 1;
    // With 0 against 0 the leader takes 151, the winning action; with 2 on the other side the
    // leader gets 152, the losing one.
    other.opponentCounter = k.other_presses;
    const auto [o, l] = TraceBoth(p, 1);
    // A first entry: the leader starts behind and the other ahead, whatever the counters say; the
    // leader closes in and plays the contest's sound, let go of when the contest is settled.
    EXPECT_EQ(other.GetCurrentActionVariant(), 2);
    EXPECT_EQ(leader.GetCurrentActionVariant(), 0);
    // They were placed 2 units apart, so this fixed distance shows that the leader was moved up to
    // the other.
    EXPECT_EQ(leader.x, other.x + 0xDC28);
    EXPECT_TRUE(Has(l[0], 90));
    EXPECT_FALSE(Has(o[0], 90));
    EXPECT_EQ(leader.exchangeSound, nullptr);
    SoundManager* sounds = GetEngine()->sound_manager();
    // Clearing the character's pointer is not enough: a slot still holding sound 90 must have no
    // keeper left either.
    for (int32_t s = 0; s < sounds->sound_count(); ++s) {
      if (sounds->slots()[s].sound == 90) {
        EXPECT_EQ(sounds->slots()[s].keep_count, 0);
      }
    }

    // The results were requested as the contest settled, and both characters enter them in this
    // step.
    auto [o2, l2] = TraceBoth(p, 1);
    EXPECT_EQ(o2[0].action, k.other_result);
    EXPECT_EQ(l2[0].action, k.leader_result);
    // The loser's cry, a quarter into its animation (kind 3: sound 87); the entry's step is step 1.
    Character& loser = k.other_result == 152 ? other : leader;
    const int32_t quarter = loser.GetAnimationStepLength() / 4;
    const auto [o3, l3] = TraceBoth(p, 40);
    // Begins with the entry's step taken above and gets the 40 later steps appended, so index 0 is
    // step 1 of the losing action.
    std::vector<StepTrace> lost = k.other_result == 152 ? o2 : l2;
    for (const StepTrace& s : k.other_result == 152 ? o3 : l3) lost.push_back(s);
    const std::vector<size_t> cries = StepsWithSound(lost, 87);
    ASSERT_EQ(cries.size(), 1u);
    EXPECT_EQ(static_cast<int32_t>(cries[0]) + 1, quarter);
  }
}

TEST_F(ExchangeOutcomesTest, TheFollowUpHitsCostHealthAndTheFatalOneLeavesNone) {
  struct Case {
    int32_t id;
    std::vector<int32_t> sequence;
    // Out of 3 points, 153 takes none, 154 takes one and 156 takes all of them.
    int32_t health_after;
    int32_t sound;
  };
  const Case cases[] = {
      {153, {153, 118}, 3, -1},
      {154, {154, 155, 118}, 2, 98},
      {156, {156, 178}, 0, 43},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Pair p = Engaged(2 * kUnit, k.id, -1);
    p.a.health = 3;
    const std::vector<StepTrace> trace = Trace(p.a, 60);
    EXPECT_EQ(Sequence(trace), k.sequence);
    EXPECT_EQ(p.a.health, k.health_after);
    if (k.sound != -1) {
      EXPECT_TRUE(Has(trace[0], k.sound));
    }
  }
}

TEST_F(ExchangeOutcomesTest, TheKind5TauntKeepsItsSoundOnlyWhileItLasts) {
  Pair p = Engaged(2 * kUnit, 157, -1, {}, {}, 5);
  const std::vector<StepTrace> first = Trace(p.a, 1);
  EXPECT_TRUE(Has(first[0], 91));
  ASSERT_NE(p.a.exchangeSound, nullptr);
  // The character drops its own pointer when the taunt ends, so the slot is remembered here to
  // check that its keep count is given back.
  SoundSlot* kept = p.a.exchangeSound;
  EXPECT_EQ(kept->keep_count, 1);
  EXPECT_EQ(p.a.followUpEntries, 1);
  ASSERT_TRUE(StepUntil(p.a, 118));
  EXPECT_EQ(p.a.exchangeSound, nullptr);
  EXPECT_EQ(kept->keep_count, 0);
}

TEST_F(ExchangeOutcomesTest, AKind7HitAlternatesItsSpecialAnimationWithAChosenOne) {
  Pair p = Engaged(2 * kUnit, -1, 118, {}, {}, 7);
  // Enough for four hits without the health running out.
  p.a.health = 10;
  for (int entry = 0; entry < 4; ++entry) {
    SCOPED_TRACE(entry);
    // Requested again while 159 is still playing: every new entry counts as a hit and moves the
    // alternation on.
    Request(p.a, 159);
    const std::vector<StepTrace> trace = Trace(p.a, 1);
    EXPECT_EQ(trace[0].action, 159);
    // Entries 1 and 3 show the special animation, entries 0 and 2 a chosen one.
    EXPECT_EQ(Plays(p.a, "HitReactionSlowed"), entry % 2 == 1);
    EXPECT_TRUE(Has(trace[0], 10));
    EXPECT_TRUE(Has(trace[0], 89));
    EXPECT_EQ(p.a.health, 9 - entry);
    EXPECT_EQ(p.a.hitsTaken, entry + 1);
  }
}

TEST_F(ExchangeOutcomesTest, TheSpecialHitIsSlowedPastItsStartOnlyWithTheOpponentClose) {
  struct Case {
    const char* what;
    int32_t gap;  // 0: no opponent
    uint8_t slowed;
  };
  for (const Case& k : {Case{"close", kUnit, 1}, Case{"far", 5 * kUnit, 0}, Case{"alone", 0, 1}}) {
    SCOPED_TRACE(k.what);
    Character& c = k.gap != 0 ? Engaged(k.gap, -1, 118, {}, {}, 7).a : ActorIn(118, {}, 1, 2 * kUnit, 7);
    c.health = 10;
    auto& hit = static_cast<Action159&>(ActionOf(c, 159));
    hit.alternation = 0;  // the next entry is the special one
    Request(c, 159);
    c.Update();
    ASSERT_TRUE(Plays(c, "HitReactionSlowed"));
    // Turns a time into a step count, rounded down: at speed 0.75 a start time of 6 would give
    // step 8.
    const int32_t start = static_cast<int32_t>(guest_data::kHitSlowStartTime / hit.speed);
    while (hit.stepCount < start) {
      EXPECT_EQ(hit.slowed, 0);
      c.Update();
    }
    c.Update();
    // A character without an opponent is slowed like one whose opponent is close; only a far
    // opponent prevents it.
    EXPECT_EQ(hit.slowed, k.slowed);
    // The own speed is back after every step.
    EXPECT_EQ(c.GetCurrentActionSpeed(), 0.75f);
  }
}

TEST_F(ExchangeOutcomesTest, AHitEndsInTheStanceOrInTheClosingMoveWhenTheOpponentIsGone) {
  for (bool gone : {false, true}) {
    SCOPED_TRACE(gone);
    Pair p = Engaged(2 * kUnit, 159, 118);
    p.a.health = 3;
    p.a.Update();
    // Removed after the hit was entered, so the choice of the next action at the end of the hit is
    // what sees the missing opponent.
    if (gone) p.a.opponent = nullptr;
    const std::vector<int32_t> after = Sequence(Trace(p.a, 60));
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1], gone ? 163 : 118);
  }
}

TEST_F(ExchangeOutcomesTest, TheLastBlowGivesUpWhenTheOpponentClosesAndLeavesNoHealth) {
  Pair p = Engaged(2 * kUnit, 160, 118);
  p.a.health = 1;
  p.a.Update();
  p.b.Update();
  // The opponent enters 163 before the character's next step. That step still shows 160 while it
  // reacts, and the one after is 161.
  Request(p.b, 163);
  p.b.Update();
  EXPECT_EQ(Sequence(Trace(p.a, 2)), (std::vector<int32_t>{160, 161}));
  EXPECT_EQ(p.a.health, 0);
}

TEST_F(ExchangeOutcomesTest, TheFallPicksItsAnimationFromTheOpponentsActionAndWhereItCameFrom) {
  struct Case {
    const char* what;
    int32_t opponent_variant;  // -1: the opponent is not finishing
    int32_t from;              // the action before the fall
    int32_t kind;
    const char* animation;
    uint8_t effects, mark;
    int32_t next;
  };
  const Case cases[] = {
      {"finished, variant 0", 0, 118, 3, "DefeatFallFinished", 1, 1, 178},
      {"finished, variant 1", 1, 118, 3, "DefeatFallFinishedLong", 0, 1, 182},
      {"after the last blow", -1, 160, 3, "DefeatFall", 1, 0, 178},
      {"otherwise", -1, 118, 3, "DefeatFallB", 0, 0, 178},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Puts the character into the action before the fall, and the opponent into 135 only where the
    // fall is to find it finishing.
    Pair p = Engaged(2 * kUnit, k.from, k.opponent_variant != -1 ? 135 : 118, {}, {}, k.kind);
    p.a.Update();
    p.b.Update();
    // Set once the opponent is in 135, since the fall reads the variant from there as it is
    // entered.
    if (k.opponent_variant != -1) ActionOf(p.b, 135).variant = k.opponent_variant;
    p.a.health = 0;
    // Cleared so that a mark seen afterwards was set by this fall.
    p.a.defeatMark = 0;
    Request(p.a, 161);
    std::vector<StepTrace> trace = Trace(p.a, 1);
    auto& fall = static_cast<Action161&>(ActionOf(p.a, 161));
    EXPECT_EQ(ActionOf(p.a, 161).mainAnimation, p.a.FindAnimation(k.animation));
    EXPECT_EQ(fall.attachmentEffects, k.effects);
    EXPECT_EQ(p.a.defeatMark, k.mark);
    // The fall from the side (variant 1) has no cry.
    EXPECT_EQ(Has(trace[0], 42), k.opponent_variant != -1 || k.from == 160);
    EXPECT_EQ(p.a.timedSoundNumber, 18);
    for (StepTrace& s : Trace(p.a, 60)) trace.push_back(s);
    const std::vector<int32_t> sequence = Sequence(trace);
    ASSERT_GE(sequence.size(), 2u);
    EXPECT_EQ(sequence[0], 161);
    EXPECT_EQ(sequence[1], k.next);
  }
}

TEST_F(ExchangeOutcomesTest, ThePlayersFallFromTheSideSetsItsTimedSoundWithoutTheCry) {
  Pair p = Engaged(2 * kUnit, 118, 118, {}, {}, 4);
  p.a.Update();
  Request(p.a, 161);
  const std::vector<StepTrace> trace = Trace(p.a, 1);
  EXPECT_EQ(p.a.GetCurrentActionVariant(), 1);
  EXPECT_FALSE(Has(trace[0], 43));
  // The player's number is 26, where the kind 3 characters of the test before get 18.
  EXPECT_EQ(p.a.timedSoundNumber, 26);
}

TEST_F(ExchangeOutcomesTest, TheClosingMoveSoundsOnceAtStep39AndDropsTheOpponent) {
  Pair p = Engaged(2 * kUnit, 163, -1);
  const std::vector<StepTrace> trace = Trace(p.a, 200);
  const std::vector<size_t> at = StepsWithSound(trace, 47);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_EQ(at[0], 38u);  // the entry's step ends at step count 1
  EXPECT_NE(trace[37].flags & kActionSideMark, 0u);
  // The side mark is still set at index 37 and gone at index 38, the very step that sounds.
  EXPECT_EQ(trace[38].flags & kActionSideMark, 0u);
  EXPECT_EQ(Sequence(trace), (std::vector<int32_t>{163, 0}));
  EXPECT_EQ(p.a.opponent, nullptr);
}

TEST_F(ExchangeOutcomesTest, ADuelOnTheSampleLevelEndsInADefeatTheSameWayForTheSameSeed) {
  // The first strike is parried; every strike after it lands on a defender that only stands.
  auto duel = [this]() {
    // Seeded inside the lambda and before the pair is made, so both runs start from the same
    // random sequence.
    SeedGameRand(41);
    std::vector<std::vector<uint32_t>> striker = Commands({{{}, 1}});
    // Twelve rounds of 60 steps, 14 pressed in the first step of each, fill the 720 steps of the
    // loop below.
    for (int i = 0; i < 12; ++i) {
      for (const auto& set : Commands({{{14}, 1}, {{}, 59}})) striker.push_back(set);
    }
    // The striker's first 14 falls on the second traced step and the defender's only 13 on the
    // third, which is how just the first strike is parried.
    Pair p = Engaged(kUnit + kUnit / 4, 118, 118, std::move(striker), Commands({{{}, 2}, {{13}, 1}}));
    std::vector<int32_t> actions;
    std::vector<int32_t> sounds;
    for (int i = 0; i < 720 && p.b.health > 0; ++i) {
      const auto [a, b] = TraceBoth(p, 1);
      // Packs both actions into one number: 125 against 139 becomes 125139. This holds while
      // action numbers stay below 1000.
      actions.push_back(a[0].action * 1000 + b[0].action);
      for (int32_t s : a[0].sounds) sounds.push_back(s);
      // Negated to tell the defender's sounds from the striker's in the same list.
      for (int32_t s : b[0].sounds) sounds.push_back(-s);
    }
    // A few steps more show where the defeat leads.
    for (int i = 0; i < 40; ++i) {
      const auto [a, b] = TraceBoth(p, 1);
      actions.push_back(a[0].action * 1000 + b[0].action);
    }
    return std::tuple{actions, sounds, p.b.health, p.b.hitsTaken};
  };
  const auto [actions, sounds, health, hits] = duel();
  EXPECT_EQ(health, 0);
  EXPECT_GE(hits, 2);
  // A negative argument matches any action of that side.
  auto seen = [&](int32_t of_a, int32_t of_b) {
    return std::any_of(actions.begin(), actions.end(), [&](int32_t s) {
      return (of_a < 0 || s / 1000 == of_a) && (of_b < 0 || s % 1000 == of_b);
    });
  };
  EXPECT_TRUE(seen(-1, 139));  // the parry
  EXPECT_TRUE(seen(125, -1));  // the strikes
  EXPECT_TRUE(seen(-1, 159));  // the hits
  EXPECT_TRUE(seen(-1, 160) || seen(-1, 161));  // the defeat
  // Played again in the same fixture: anything carried over from the first duel, or drawn outside
  // the seeded sequence, would show as a difference in the lists.
  const auto [actions2, sounds2, health2, hits2] = duel();
  EXPECT_EQ(actions2, actions);
  EXPECT_EQ(sounds2, sounds);
  EXPECT_EQ(health2, health);
  EXPECT_EQ(hits2, hits);
}

}  // namespace
}  // namespace action_test
