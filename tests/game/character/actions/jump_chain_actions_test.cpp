// The jump chains: each link's way on and its sounds, the distances the leaps and their falls cover, the
// landing's flag 0x10 and the run leap's inherited variant.
#include <gtest/gtest.h>

#include "game/render/model/animated_model.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Checks the linked jump actions 54 to 69 one link at a time: an actor is started in a link,
// stepped with Trace, and its following actions, first-step sounds, speed or flags are compared
// with tables. Links that depend on their predecessor are reached by running that action for a
// step and then requesting the next.
constexpr int32_t kTakeOffSound = 57;
constexpr int32_t kLandingSound = 55;

class JumpChainActionsTest : public ActionTest {};

TEST_F(JumpChainActionsTest, TheLinksOfTheChainsRunOnThroughTheirEndsWithTheirSounds) {
  struct Case {
    int32_t first;
    std::vector<int32_t> prefix;
    std::vector<int32_t> sounds;  // on the first step
  };
  const Case cases[] = {
      {54, {54, 0}, {}},
      {55, {55, 86}, {}},
      {56, {56, 57}, {}},
      {57, {57}, {kTakeOffSound}},
      {58, {58, 0}, {kLandingSound}},
      {59, {59, 74}, {}},
      {60, {60, 61, 62}, {}},
      {63, {63, 0}, {}},
      {64, {64, 25}, {}},
      {65, {65, 74}, {}},
      {66, {66, 67}, {}},
      {67, {67}, {kTakeOffSound}},
      {68, {68, 21}, {kLandingSound}},
      {69, {69, 74}, {}},
  };
  // The sound lists are compared whole, so an empty list requires a silent first step. A one-entry
  // prefix such as {57} checks the entry and its sound but not the way on.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    Character& c = ActorIn(k.first);
    const std::vector<StepTrace> trace = Trace(c, 50);
    EXPECT_EQ(SequenceHead(trace, k.prefix.size()), k.prefix);
    EXPECT_EQ(trace[0].sounds, k.sounds);
  }
}

// Speed times fifteen steps must give the distance, mirrored by the facing. For 57, 0x23851 is
// 2.22 units, or 9699 fixed-point steps per update; that multiplies back to 145485 instead of
// 145489, and the tolerance of 15 absorbs such rounding. Action 65 covers no distance but must
// still set the velocity flag.
TEST_F(JumpChainActionsTest, TheLeapsAndTheirFallsCoverTheirDistancesOverTheirAnimation) {
  struct Case {
    int32_t id;
    int32_t distance;
  };
  // Fifteen steps of animation at 1.2.
  const Case cases[] = {{57, 0x23851}, {59, 0x9EB8}, {65, 0}, {69, 0xB333}};
  for (const Case& k : cases) {
    for (uint32_t facing_word : {1u, 0u}) {
      SCOPED_TRACE(testing::Message() << k.id << " facing word " << facing_word);
      Character& c = ActorIn(k.id, {}, facing_word);
      Trace(c, 1);
      EXPECT_NEAR(static_cast<double>(c.actionVelocityX) * 15, static_cast<double>(c.facing) * k.distance, 15.0);
      EXPECT_NE(c.actionFlags & kActionUseVelocityX, 0u);
    }
  }
}

TEST_F(JumpChainActionsTest, TheLeapsLandingDropsFlag10AtItsNinthStepOnly) {
  Character& c = ActorIn(58);
  const std::vector<StepTrace> trace = Trace(c, 10);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(trace[i].flags, 0x4023Bu) << i;
  EXPECT_EQ(trace[8].flags, 0x4023Bu & ~0x10u);
  EXPECT_EQ(trace[9].flags, 0x4023Bu & ~0x10u);
  // Setting the bit again by hand tells a single clearing at the ninth step from one repeated on
  // each later step, which would remove it again here.
  c.actionFlags |= 0x10;
  EXPECT_NE(Trace(c, 1)[0].flags & 0x10u, 0u) << "set again after that step, it stays";
}

// Variants -1, 0 and 1 carry over, while 2 becomes -1. Variant 1 alone picks the animation ending
// in B.
TEST_F(JumpChainActionsTest, TheRunLeapsAirAndLandingTakeOverTheVariantBefore) {
  struct Case {
    int32_t from, id;
    int32_t variant;  // of the action before
    int32_t expected;
    const char* animation;
  };
  const Case cases[] = {
      {66, 67, 1, 1, "RunLeapAirB"}, {66, 67, 0, 0, "RunLeapAir"}, {66, 67, -1, -1, "RunLeapAir"},
      {66, 67, 2, -1, "RunLeapAir"}, {67, 68, 1, 1, "RunLeapLandB"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " variant " << k.variant);
    Character& c = ActorIn(k.from);
    Trace(c, 1);
    // The variant is written after the first step, once the entry of the earlier action has run,
    // so that entry can't replace the value under test.
    ActionOf(c, k.from).variant = k.variant;
    Request(c, k.id);
    Trace(c, 1);
    EXPECT_EQ(c.GetCurrentActionId(), k.id);
    EXPECT_EQ(ActionOf(c, k.id).variant, k.expected);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(k.animation));
  }
}

}  // namespace
}  // namespace action_test
