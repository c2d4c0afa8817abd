// The defeat action and the falls it sends a lying character into by the floor under it, and the exit
// through a linked object that completes the level.
#include <gtest/gtest.h>

#include "game/character/actions/defeat_actions.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class DefeatActionsTest : public ActionTest {};

TEST_F(DefeatActionsTest, TheDefeatedCharacterFallsTheWayTheFloorUnderItCallsFor) {
  struct Case {
    const char* what;
    std::vector<character_test::MapSegment> floors;
    uint32_t facing_word;  // 1: facing +1
    int32_t code;          // the cell under the character
    std::vector<int32_t> actions;
  };
  // The actor stands at x 2: its cell spans 1.5 to 2.5.
  const std::vector<Case> cases = {
      {"floor under the whole cell", {{0, -10, 10}}, 1, 2, {178}},
      {"no floor", {}, 1, 0, {178, 182}},
      {"floor under the right half, facing ahead", {{0, 2, 10}}, 1, -1, {178, 180, 182}},
      {"floor under the right half, facing back", {{0, 2, 10}}, 0, -1, {178, 181, 183}},
      {"floor under the left half, facing ahead", {{0, -10, 2}}, 1, 1, {178, 181, 183}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(178, {}, k.facing_word);
    Segments(k.floors);
    int32_t cx = 0, cy = 0;
    ASSERT_EQ(world_->collisionMap->TestPoint(c.x, c.y, &cx, &cy, 3), k.code);
    const std::vector<StepTrace> trace = Trace(c, 150);
    // What follows the lying actions is up to the core's floor tests.
    EXPECT_EQ(SequenceHead(trace, k.actions.size()), k.actions);
  }
}

TEST_F(DefeatActionsTest, TheDropFromTheDefeatActionMarksItsFlagOnlyFromItsThirdStep) {
  Character& c = ActorIn(178);
  Segments({});
  const std::vector<StepTrace> trace = Trace(c, 6);
  ASSERT_EQ(Sequence(trace), (std::vector<int32_t>{178, 182}));
  // 182's first step (its step count 1) is at index 1; flag 0x4 first shows at its step 3.
  EXPECT_EQ(trace[2].flags & 0x4u, 0u);
  EXPECT_NE(trace[3].flags & 0x4u, 0u);
}

TEST_F(DefeatActionsTest, AGroundFallWithoutAnEdgePlaysItsPlainAnimationWithItsSoundAndLiesDefeated) {
  for (int32_t id : {184, 185}) {
    SCOPED_TRACE(id);
    Character& c = ActorIn(id);
    const std::vector<StepTrace> trace = Trace(c, 60);
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{id, 178}));
    EXPECT_EQ(ActionOf(c, id).variant, 0);
    EXPECT_EQ(ActionOf(c, id).mainAnimation, AnimationIndex(c, AnimationName(Anim(static_cast<int16_t>(id)))));
    EXPECT_EQ(StepsWithSound(trace, 82), (std::vector<size_t>{0}));
  }
}

TEST_F(DefeatActionsTest, TheExitPlacesTheCharacterAtItsObjectTurnsItAheadAndCompletesTheLevel) {
  Character& c = ActorIn(187, {}, 0);
  Entity door(0, world_.get());
  door.x = 5 * kUnit;
  c.exitObject = &door;
  const std::vector<StepTrace> trace = Trace(c, 200);
  EXPECT_EQ(SequenceHead(trace, 3), (std::vector<int32_t>{187, 188, 189}));
  for (const StepTrace& s : trace) {
    if (s.action == 188) {
      EXPECT_EQ(s.facing, 1);
    }
  }

  Character& ahead = ActorIn(186);
  ahead.exitObject = &door;
  const std::vector<StepTrace> forward = Trace(ahead, 1);
  EXPECT_EQ(forward[0].action, 186);
  EXPECT_TRUE(std::find(forward[0].sounds.begin(), forward[0].sounds.end(), 14) != forward[0].sounds.end());
  EXPECT_EQ(ahead.x, 5 * kUnit + 0x970A);
}

}  // namespace
}  // namespace action_test
