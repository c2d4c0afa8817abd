// Hits and falls from outside an exchange: crushed by a falling block, a deadly fall, knocked back or
// down by an object, killed outright; each ends in the defeat action or back in the stance.
#include <gtest/gtest.h>

#include "game/character/actions/knock_down_actions.h"
#include "game/world/world.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class KnockDownActionsTest : public ActionTest {
 protected:
  bool Awarded(int n) const { return (world_->achievementMask & (uint32_t{1} << n)) != 0; }
  static bool Has(const StepTrace& s, int32_t sound) {
    return std::find(s.sounds.begin(), s.sounds.end(), sound) != s.sounds.end();
  }
};

TEST_F(KnockDownActionsTest, AFallingBlockCrushesTheCharacterIntoTheDefeatActionAndAgainWhereItLies) {
  struct Case {
    int32_t kind;
    int32_t cry;
    int32_t timed_sound;  // -1: none set
    bool achievement;
  };
  for (const Case& k : {Case{3, 98, -1, true}, Case{4, 99, 29, false}}) {
    SCOPED_TRACE(k.kind);
    Character& c = Actor({}, 2 * kUnit, 0, k.kind);
    c.Update();
    world_->achievementMask = 0;
    Entity block(0, world_.get());
    block.x = 3 * kUnit;
    block.w = 0;
    c.StruckByObject(&block);
    const std::vector<StepTrace> trace = Trace(c, 80);
    EXPECT_EQ(c.health, 0);
    EXPECT_EQ(c.x, 3 * kUnit);
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{164, 178}));
    EXPECT_TRUE(Has(trace[0], 10));
    EXPECT_TRUE(Has(trace[0], k.cry));
    EXPECT_EQ(c.timedSoundNumber, k.timed_sound);
    EXPECT_EQ(Awarded(8), k.achievement);
    // Lying where it was crushed: no fall follows, even with floor only under half of its cell.
    Segments({{0, 2, 10}});
    EXPECT_EQ(Sequence(Trace(c, 5)), (std::vector<int32_t>{178}));
    Segments({{0, -10, 10}});
    // Struck again while lying: a fresh hit, back to lying.
    c.StruckByObject(&block);
    EXPECT_EQ(SequenceHead(Trace(c, 80), 2), (std::vector<int32_t>{179, 178}));
  }
}

TEST_F(KnockDownActionsTest, AKnockCostsAHealthPointUntilTheLastOneKnocksTheCharacterDown) {
  Character& c = Actor();
  c.Update();
  c.health = 2;
  c.KnockedByObject();
  std::vector<StepTrace> trace = Trace(c, 60);
  EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{167, 0}));
  EXPECT_EQ(c.health, 1);
  EXPECT_TRUE(Has(trace[0], 37));

  c.KnockedByObject();
  trace = Trace(c, 1);
  EXPECT_EQ(trace[0].action, 168);
  EXPECT_EQ(c.health, 0);
  // No edge behind on the sample floor: the plain knock-down, without the over-the-edge flag.
  EXPECT_EQ(c.GetCurrentActionVariant(), 0);
  EXPECT_EQ(c.actionFlags & 0x800u, 0u);
  EXPECT_TRUE(Has(trace[0], 42));
  // It lies still past its end and only then goes to the defeat action.
  trace = Trace(c, 400);
  EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{168, 178}));
}

TEST_F(KnockDownActionsTest, AKind7KnockDownIsSilentAndTheReverseKnockCostsNothing) {
  Character& seven = ActorIn(168, {}, 1, 2 * kUnit, 7);
  const std::vector<StepTrace> down = Trace(seven, 1);
  EXPECT_EQ(down[0].action, 168);
  EXPECT_FALSE(Has(down[0], 42));
  EXPECT_FALSE(Has(down[0], 41));

  Character& c = ActorIn(170);
  const int32_t health = c.health;
  const std::vector<StepTrace> back = Trace(c, 60);
  EXPECT_EQ(SequenceHead(back, 2), (std::vector<int32_t>{170, 0}));
  EXPECT_TRUE(Has(back[0], 99));
  EXPECT_EQ(c.health, health);
}

TEST_F(KnockDownActionsTest, AKilledCharacterFallsWithItsCryAndLiesDefeated) {
  Character& c = Actor();
  c.Update();
  c.Kill();
  const std::vector<StepTrace> trace = Trace(c, 80);
  EXPECT_EQ(c.health, 0);
  EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{169, 178}));
  EXPECT_TRUE(Has(trace[0], 43));
  EXPECT_EQ(c.timedSoundNumber, 26);
}

}  // namespace
}  // namespace action_test
