// Turns, falls and object frames: the sounds on entry, the turn and drop's wall flag, the alert settling's
// flags, the fall's long fall and the safe fall, the long fall's held sound, the landing's ways on, and
// the drops against a frame when there is no frame to reach.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/data/fixed_point.h"
#include "game/render/model/animated_model.h"
#include "game/services/sound_manager.h"
#include "game/world/world.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Puts a character into one of the actions 70 to 85 with ActorIn, runs it step by step with Trace,
// and compares the recorded actions, flags and sounds with tables of expected values. The action
// is entered in the first traced step, so index 0 shows what entry does. Tests that need a
// particular fall height, countdown or held sound write or read those fields on the character
// between steps. Positions are fixed point with 0x10000 to a unit, and a facing word of 1 means
// facing +1, 0 means -1.
constexpr int32_t kFallSound = 40;

class FallActionsTest : public ActionTest {};

// Each prefix lists the leading actions of the run and whatever follows is left unchecked, so {71}
// merely shows that 71 was entered. Action 70 appears twice because its way on depends on the held
// command: 104 with nothing held, 105 with 3 held.
TEST_F(FallActionsTest, TheReachesSettlingLandingsAndDropsRunOnWithTheirSoundsOnEntry) {
  struct Case {
    int32_t id;
    std::vector<uint32_t> held;
    std::vector<int32_t> prefix;
    std::vector<int32_t> sounds;
  };
  const Case cases[] = {
      {70, {}, {70, 104}, {}},      {70, {3}, {70, 105}, {}},     {71, {}, {71}, {57}},
      {72, {}, {72}, {57}},         {73, {}, {73, 0}, {0}},       {77, {}, {77, 0}, {}},
      {78, {}, {78, 21}, {}},       {79, {}, {79, 25}, {}},       {80, {}, {80, 0}, {36}},
      {81, {}, {81, 0}, {28, 36}},  {82, {}, {82, 74}, {}},       {83, {}, {83, 74}, {}},
      {84, {}, {84, 74}, {}},       {85, {}, {85, 86}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    // The drops in the air, away from any frame.
    const int32_t y = k.id >= 82 && k.id <= 84 ? 3 * kUnit : 0;
    Character& c = ActorIn(k.id, Commands({{k.held, 60}}), 1, 2 * kUnit, 3, y);
    const std::vector<StepTrace> trace = Trace(c, 50);
    EXPECT_EQ(SequenceHead(trace, k.prefix.size()), k.prefix);
    // Sorting makes the comparison independent of the order in which one step starts its sounds,
    // which matters for 81 with both 28 and 36.
    std::vector<int32_t> sounds = trace[0].sounds;
    std::sort(sounds.begin(), sounds.end());
    EXPECT_EQ(sounds, k.sounds);
  }
}

// A third of fifteen steps is five, so indices 0 to 4 show 0x20 and bit 0x8 joins from index 5,
// giving 0x28. Fourteen steps are traced to stay inside the animation, which is why the sequence
// holds 72 alone.
TEST_F(FallActionsTest, TheTurnAndDropTurnsOnEntryAndTakesTheWallFlagAfterAThirdOfItsAnimation) {
  Character& c = ActorIn(72);
  const std::vector<StepTrace> trace = Trace(c, 14);
  EXPECT_EQ(c.facing, -1);
  // Fifteen steps long at its speed: from the sixth update on.
  EXPECT_EQ(Sequence(trace), std::vector<int32_t>{72});
  for (size_t i = 0; i < trace.size(); ++i) EXPECT_EQ(trace[i].flags, i < 5 ? 0x20u : 0x28u) << i;
}

// Indices are one less than the step number: the 15th step, index 14, adds the low bits 0x3 and
// gives 0x1080002B, and the 18th, index 17, removes 0x10000000 and leaves 0x0080002B.
TEST_F(FallActionsTest, TheAlertSettlingTakesItsSupportFlagsOnceItsBlendHasPlayedAndDropsItsObjectFlagAt18) {
  Character& c = ActorIn(73);
  const std::vector<StepTrace> trace = Trace(c, 20);
  constexpr uint32_t kFlags = 0x10800028;
  // The blend is 0.25 s: 15 steps.
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(trace[i].flags, kFlags) << i;
  for (size_t i = 14; i < 17; ++i) EXPECT_EQ(trace[i].flags, kFlags | 0x3u) << i;
  for (size_t i = 17; i < 20; ++i) EXPECT_EQ(trace[i].flags, (kFlags | 0x3u) & ~0x10000000u) << i;
}

// The distance fallen is fallStartY minus the current y, so it is positive below the start and
// negative above it. Each case runs two falls: one to record the heights, one to place the start
// at an exact distance from them.
TEST_F(FallActionsTest, TheFallBecomesTheLongFallFiveUnitsBelowWhereItStarted) {
  struct Case {
    const char* what;
    int32_t fallen;
    std::vector<uint32_t> held;
    bool long_fall;
  };
  const Case cases[] = {
      {"just short of 5.0", 0x4FFFF, {}, false},
      {"exactly 5.0", 0x50000, {}, true},
      {"5.0 with command 12 held", 0x50000, {12}, true},
      {"above the start", -0x10000, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The fall's animation drops the character, and the test looks at the height after this step's drop:
    // a first fall, started far below so that it stays short, gives the height of each step.
    std::vector<int32_t> heights;
    Character& first = ActorIn(74, Commands({{k.held, 3}}), 1, 2 * kUnit, 3, 3 * kUnit);
    for (int i = 0; i < 3; ++i) {
      // Rewritten before each step, this keeps the start 100 units below the character, so the
      // distance counts as negative and the limit can't be reached while heights are recorded.
      first.fallStartY = first.y - 100 * kUnit;
      Trace(first, 1);
      ASSERT_EQ(first.GetCurrentActionId(), 74);
      heights.push_back(first.y);
    }
    ASSERT_LT(heights[2], heights[1]) << "the fall drops";
    Character& c = ActorIn(74, Commands({{k.held, 3}}), 1, 2 * kUnit, 3, 3 * kUnit);
    for (int i = 0; i < 3; ++i) {
      // Adding the wanted distance to the height this step will end at makes the comparison exact:
      // 0x4FFFF is one fixed-point step short of 5.0 and 0x50000 just reaches it.
      c.fallStartY = heights[static_cast<size_t>(i)] + k.fallen;
      Trace(c, 1);
      // The entry step stays in 74 even at the full distance. The change shows at i = 1, and the
      // character is still in 75 at i = 2.
      EXPECT_EQ(c.GetCurrentActionId(), i == 0 || !k.long_fall ? 74 : 75) << i;
    }
  }
}

// With 100 on the countdown, the fall sets achievement bit 5 while the countdown keeps running, 97
// after three steps; leaving for action 0 then clears it at once. With 0 there is no award, and
// the count stays at 0 instead of going negative.
TEST_F(FallActionsTest, AFallDuringTheSafeFallCountdownEarnsItsAchievementAndEndsTheCountdown) {
  for (int32_t countdown : {0, 100}) {
    SCOPED_TRACE(countdown);
    // In the air: on the floor the fall would land at once.
    Character& c = ActorIn(74, {}, 1, 2 * kUnit, 3, 4 * kUnit);
    world_->achievementMask = 0;
    c.effectSteps = countdown;
    Trace(c, 3);
    EXPECT_EQ(world_->achievementMask, countdown != 0 ? 1u << 5 : 0u);
    EXPECT_EQ(c.effectSteps, countdown != 0 ? countdown - 3 : 0);
    Request(c, 0);
    Trace(c, 1);
    EXPECT_EQ(c.effectSteps, 0);
  }
}

TEST_F(FallActionsTest, TheLongFallHoldsItsSoundForThePlayerAndMovesItWithThePlayer) {
  // (The player's double without a side index is built as kind 3.)
  for (int32_t kind : {4, 3}) {
    SCOPED_TRACE(kind);
    Character& c = ActorIn(75, {}, 1, 2 * kUnit, kind, 4 * kUnit);
    const std::vector<StepTrace> trace = Trace(c, 3);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation("FallLong"));
    // Kind 3 enters the same action and animation but must neither hold a slot nor start the
    // sound.
    if (kind == 3) {
      EXPECT_EQ(c.extraSound, nullptr);
      EXPECT_TRUE(StepsWithSound(trace, kFallSound).empty());
      continue;
    }
    ASSERT_NE(c.extraSound, nullptr);
    EXPECT_EQ(c.extraSound->sound, kFallSound);
    EXPECT_EQ(c.extraSound->keep_count, 1);
    c.x += kUnit / 2;
    c.y -= kUnit;
    Trace(c, 1);
    // The character also falls during the traced step, so the sound has to match the position
    // after that step, not the one set by hand above.
    EXPECT_FLOAT_EQ(c.extraSound->position[0], FixedToFloat(c.x));
    EXPECT_FLOAT_EQ(c.extraSound->position[1], FixedToFloat(c.y));
  }
}

TEST_F(FallActionsTest, ALongFallEnteredAgainLetsGoOfTheSoundItStillHeld) {
  Character& c = ActorIn(75, {}, 1, 2 * kUnit, 4, 4 * kUnit);
  Trace(c, 2);
  SoundSlot* first = c.extraSound;
  ASSERT_NE(first, nullptr);
  // The generation is saved now because the slot may be reused for the new sound, and the pointer
  // alone could not tell the two uses apart.
  const uint32_t generation = first->generation;
  Request(c, 74);
  Trace(c, 1);
  Request(c, 75);
  Trace(c, 1);
  ASSERT_NE(c.extraSound, nullptr);
  // A count of 1, not 2, shows that the second entry does not pile its hold on top of the first.
  EXPECT_EQ(c.extraSound->keep_count, 1);
  if (c.extraSound == first) {
    EXPECT_NE(first->generation, generation) << "the slot was handed out again";
  } else {
    EXPECT_EQ(first->keep_count, 0);
  }
}

// Ahead depends on the facing: command 1 when facing +1, command 3 when facing -1. Holding it
// leads through 78 to 21, or through 79 to 25 with 10 held as well; otherwise the landing goes to
// 77, and the held command decides what follows that.
TEST_F(FallActionsTest, TheLandingStandsOrRunsOnWhenTheDirectionAheadIsHeld) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<uint32_t> held;
    std::vector<int32_t> prefix;
  };
  const Case cases[] = {
      {"nothing held", 1, {}, {76, 77, 0}},
      {"ahead held", 1, {1}, {76, 78, 21}},
      {"ahead and 10 held", 1, {1, 10}, {76, 79, 25}},
      {"facing -1, 3 is ahead", 0, {3}, {76, 78, 21}},
      {"facing -1, 1 is behind: the stand turns", 0, {1}, {76, 77, 6}},
      {"10 held: the stand goes low", 1, {10}, {76, 77, 32}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(76, Commands({{k.held, 60}}), k.facing_word);
    const std::vector<StepTrace> trace = Trace(c, 40);
    EXPECT_EQ(ActionOf(c, 76).mainAnimation, c.FindAnimation("LandOnFeet"));
    EXPECT_EQ(SequenceHead(trace, k.prefix.size()), k.prefix);
  }
}

TEST_F(FallActionsTest, TheDropsAgainstAFrameWithNoFrameToReachStartOffTheirCellInOppositeDirections) {
  struct Case {
    int32_t id;
    int32_t offset;  // along the facing
    bool moves;      // its own speed
  };
  const Case cases[] = {{82, 0, true}, {83, -0x6147, false}, {84, 0x6147, true}};
  for (const Case& k : cases) {
    for (uint32_t facing_word : {1u, 0u}) {
      SCOPED_TRACE(testing::Message() << k.id << " facing word " << facing_word);
      Character& c = ActorIn(k.id, {}, facing_word, 3 * kUnit, 3, 2 * kUnit);
      const int32_t x = c.x;
      const std::vector<StepTrace> trace = Trace(c, 1);
      // Taking the step's velocity off the new x leaves just the shift made on entry. For 83
      // facing -1 that is -1 * -0x6147, about 0.38 units toward +x; 84 shifts the other way.
      EXPECT_EQ(c.x - c.velocityX, x + c.facing * k.offset);
      EXPECT_EQ((trace[0].flags & kActionUseVelocityX) != 0, k.moves);
      if (k.id == 84) {
        EXPECT_LT(c.actionVelocityX * c.facing, 0) << "it drops back";
      }
      // Action 82 has the velocity flag set yet a speed of zero, so the flag alone does not mean
      // that it moves.
      if (k.id == 82) {
        EXPECT_EQ(c.actionVelocityX, 0);
      }
    }
  }
}

}  // namespace
}  // namespace action_test
