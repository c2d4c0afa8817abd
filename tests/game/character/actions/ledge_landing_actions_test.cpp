// Landings at the grab cell: the ledge landing by the ledge below, the turning catch's two ways on and
// its turn, and the catch from behind that swings when told to.
#include <gtest/gtest.h>

#include "game/render/model/animated_model.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// The turning catch must make this sound exactly once, on the step where its follow-up action (88
// or 89) begins.
constexpr int32_t kCatchSound = 93;

class LedgeLandingActionsTest : public ActionTest {};

TEST_F(LedgeLandingActionsTest, TheLedgeLandingPlaysAndFlagsByTheLedgeBelowAndHoldsOnThatSide) {
  struct Case {
    uint8_t ledge_below;
    int32_t variant;
    const char* animation;
    // Both cases share 0x100021 and differ in one high bit: 0x20000000 without a ledge below,
    // 0x40000000 with one.
    uint32_t flags;
    int32_t hold;
  };
  const Case cases[] = {{0, 0, "LedgeLand", 0x100021 | 0x20000000, 94},
                        {1, 1, "LedgeLandBelow", 0x100021 | 0x40000000, 99}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.ledge_below});
    Character& c = ActorIn(86);
    c.ledgeBelow = k.ledge_below;
    // One step is traced alone so that the variant and animation are read while 86 is still
    // current; the later steps are appended so that the sequence still begins with 86.
    std::vector<StepTrace> trace = Trace(c, 1);
    EXPECT_EQ(ActionOf(c, 86).variant, k.variant);
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation(k.animation));
    EXPECT_EQ(trace[0].flags, k.flags);
    const std::vector<StepTrace> more = Trace(c, 20);
    trace.insert(trace.end(), more.begin(), more.end());
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{86, k.hold}));
  }
}

TEST_F(LedgeLandingActionsTest, TheTurningCatchSwingsOnlyWhenTheDirectionBehindIsHeldThroughoutAndTurnsAsItEnds) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> prefix;
  };
  // Word 1 faces +1, so 3 is behind; word 0 faces -1, so 3 is ahead and 1 is behind. A 4-step hold
  // ends before the choice is made and gives 88, like no input.
  const Case cases[] = {
      {"nothing held", 1, {}, {87, 88, 94}},
      {"facing +1, 3 held", 1, Commands({{{3}, 30}}), {87, 89, 96}},
      {"facing +1, 3 let go of", 1, Commands({{{3}, 4}}), {87, 88, 94}},
      {"facing -1, 1 held", 0, Commands({{{1}, 30}}), {87, 89, 96}},
      {"facing -1, 3 is ahead", 0, Commands({{{3}, 30}}), {87, 88, 94}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(87, k.commands, k.facing_word);
    const int32_t facing = c.facing;
    const std::vector<StepTrace> trace = Trace(c, 40);
    EXPECT_EQ(SequenceHead(trace, 3), k.prefix);
    const std::vector<int32_t> ids = ActionsOf(trace);
    // Index of the follow-up's first step. If it never starts, this is ids.size(), which no step
    // has, so the sound check fails too.
    const size_t left = std::find(ids.begin(), ids.end(), k.prefix[1]) - ids.begin();
    EXPECT_EQ(StepsWithSound(trace, kCatchSound), std::vector<size_t>{left});
    EXPECT_EQ(c.facing, -facing);
  }
}

TEST_F(LedgeLandingActionsTest, TheCatchFromBehindSwingsWhenTheCharacterPushesOnWithoutLettingGo) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<uint32_t> held;
    std::vector<int32_t> prefix;
  };
  // Adding 8 to a held 12 changes the result from 92, 101 back to 91, 99, the same as holding
  // nothing.
  const Case cases[] = {
      {"nothing held", 1, {}, {90, 91, 99}},
      {"12 held", 1, {12}, {90, 92, 101}},
      {"12 and the letting go (8) held", 1, {12, 8}, {90, 91, 99}},
      {"facing +1, 3 held", 1, {3}, {90, 92, 101}},
      {"facing +1, 2 held", 1, {2}, {90, 92, 101}},
      {"facing -1, 1 held", 0, {1}, {90, 92, 101}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The 40-step hold outlasts the 32 steps traced, so the input stays constant throughout.
    Character& c = ActorIn(90, Commands({{k.held, 40}}), k.facing_word);
    EXPECT_EQ(SequenceHead(Trace(c, 32), 3), k.prefix);
  }
}

}  // namespace
}  // namespace action_test
