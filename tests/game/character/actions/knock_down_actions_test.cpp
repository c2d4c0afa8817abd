// Hits and falls from outside an exchange: crushed by a falling block, a deadly fall, knocked back or
// down by an object, killed outright; each ends in the defeat action or back in the stance.
#include <gtest/gtest.h>

#include "game/character/actions/knock_down_actions.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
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
  // The player and its double cry as the player does.
  for (const Case& k : {Case{3, 98, -1, true}, Case{4, 99, 29, false}, Case{6, 99, 29, false}}) {
    SCOPED_TRACE(k.kind);
    Character& c = Actor({}, 2 * kUnit, 0, k.kind);
    c.kind = k.kind;  // a double's record without an AI row would make it kind 3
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
    EXPECT_FALSE(Has(trace[0], k.cry == 98 ? 99 : 98));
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

TEST_F(KnockDownActionsTest, AHitOnTheFollowedCharacterCriesOutAndShakesTheCameraByItsStrength) {
  struct Case {
    int32_t id;
    int32_t kind;
    int32_t sound;
    std::vector<int32_t> shake;  // sway amplitude, frequency, push amplitude, frequency, steps
  };
  const std::vector<Case> cases = {
      {166, 3, 37, {-12000, 4, 4000, 4, 15}},
      {168, 3, 42, {-16000, 4, -18000, 8, 15}},
      {168, 4, 41, {-16000, 4, -18000, 8, 15}},
      {170, 3, 99, {0, 0, 0, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.id << " kind " << k.kind);
    Character& c = ActorIn(k.id, {}, 1, 2 * kUnit, k.kind);
    const Camera& camera = FollowWithCamera(c);
    const std::vector<StepTrace> trace = Trace(c, 1);
    ASSERT_EQ(trace[0].action, k.id);
    EXPECT_TRUE(Has(trace[0], k.sound));
    EXPECT_EQ(ShakeOf(camera), k.shake);
  }
}

TEST_F(KnockDownActionsTest, APlayersFallSetsItsFallSoundAndAPlayerKnockedDownOutOfSightLiesDefeatedAtOnce) {
  struct Case {
    const char* what;
    int32_t id;
    int32_t kind;
    bool in_sight;
    int32_t cry;          // the sound of the first step; -1: none of 8, 41 and 42
    int32_t timed_sound;  // pending after three steps; -1: none
    std::vector<size_t> fall_sound_at;
    std::vector<int32_t> actions;
  };
  const std::vector<Case> cases = {
      {"a deadly fall", 165, 3, true, 8, -1, {}, {165}},
      {"the player's deadly fall", 165, 4, true, 8, 29, {}, {165}},
      {"a knock-down", 168, 3, true, 42, -1, {}, {168}},
      {"the player knocked down in sight", 168, 4, true, 41, 29, {}, {168}},
      // Its timed sound counts from step 0, on this world's step 30 just its delay ago: it plays at once.
      {"the player knocked down out of sight", 168, 4, false, -1, -1, {0}, {168, 178}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(k.id, {}, 1, 2 * kUnit, k.kind);
    if (k.in_sight) {
      FollowWithCamera(c);
    } else {
      delete world_->camera;
      world_->camera = nullptr;
    }
    world_->stepCount = 30;
    const std::vector<StepTrace> trace = Trace(c, 3);
    EXPECT_EQ(Sequence(trace), k.actions);
    for (int32_t cry : {8, 41, 42}) EXPECT_EQ(Has(trace[0], cry), cry == k.cry) << cry;
    EXPECT_EQ(c.timedSoundNumber, k.timed_sound);
    EXPECT_EQ(StepsWithSound(trace, 29), k.fall_sound_at);
  }
}

TEST_F(KnockDownActionsTest, AKnockDownWithAWallCloseBehindGoesOverTheEdge) {
  struct Case {
    const char* what;
    std::vector<character_test::MapSegment> blocks;
    uint32_t facing_word;  // 1: facing +1
    int32_t variant;
  };
  // The actor stands at x 2.2, so the wall at 1.7 is within the half cell looked at behind it.
  const std::vector<Case> cases = {
      {"no wall", {}, 1, 0},
      {"a wall close behind", {{1.7, -1, 3}}, 1, 1},
      {"an object's wall close behind", {{1.7, -1, 3, kObjectSegmentFlags}}, 1, 1},
      {"the same wall ahead", {{1.7, -1, 3}}, 0, 0},
      {"a wall farther behind", {{1.2, -1, 3}}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = Actor({}, 2 * kUnit + kUnit / 5, 0, 3, k.facing_word);
    c.Update();
    Segments({{0, -10, 10}}, k.blocks);
    Request(c, 168);
    const std::vector<StepTrace> trace = Trace(c, 1);
    ASSERT_EQ(trace[0].action, 168);
    EXPECT_EQ(c.GetCurrentActionVariant(), k.variant);
    EXPECT_EQ(trace[0].flags & 0x800u, k.variant == 1 ? 0x800u : 0u);
    EXPECT_EQ(trace[0].facing, k.facing_word == 1 ? 1 : -1) << "the facing is turned back after the look";
  }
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
