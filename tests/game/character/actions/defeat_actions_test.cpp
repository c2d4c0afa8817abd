// The defeat action and the falls it sends a lying character into by the floor under it, and the exit
// through a linked object that completes the level.
#include <gtest/gtest.h>

#include "game/character/actions/defeat_actions.h"
#include "game/world/camera.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Drives one character at a time through the defeat action, the falls beside it and the exit. A
// test puts the character into an action, lays floors and walls with Segments, then records steps
// and compares the head of the action sequence, the flags and the sounds. Segments are laid before
// the steps that are to see them, since the actions look at the floor or wall as they run. A
// single recorded step is the entry's step.
class DefeatActionsTest : public ActionTest {};

// The way is relative to the facing: floor under the right half gives 180 and then 182 when the
// character faces +1, but 181 and 183 when it faces -1. Floor under the left half mirrors this.
TEST_F(DefeatActionsTest, TheDefeatedCharacterFallsTheWayTheFloorUnderItCallsFor) {
  struct Case {
    const char* what;
    std::vector<character_test::MapSegment> floors;
    uint32_t facing_word;  // 1: facing +1
    // The sign tells the covered half: with the cell at 1.5 to 2.5, a floor from 2 to 10 holds its
    // right half and gives -1, a floor from -10 to 2 gives 1. A fully covered cell gives 2, an
    // empty one 0.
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
      {"floor under the left half, facing back", {{0, -10, 2}}, 0, 1, {178, 180, 182}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(178, {}, k.facing_word);
    Segments(k.floors);
    int32_t cx = 0, cy = 0;
    // Checked first, so that a wrong fall below can't come from a floor laid other than the case
    // means.
    ASSERT_EQ(world_->collisionMap->TestPoint(c.x, c.y, &cx, &cy, 3), k.code);
    const std::vector<StepTrace> trace = Trace(c, 150);
    // What follows the lying actions is up to the core's floor tests.
    EXPECT_EQ(SequenceHead(trace, k.actions.size()), k.actions);
  }
}

TEST_F(DefeatActionsTest, ACharacterStruckDownWhereItStoodStaysLyingOverHalfAFloor) {
  struct Case {
    int32_t before;  // the action that ended in the defeat action
    std::vector<int32_t> after;
  };
  // 169 is the contrast: on the same half floor it goes on to 180, as floor under the right half
  // does when facing ahead.
  for (const Case& k : {Case{164, {178}}, Case{165, {178}}, Case{179, {178}}, Case{169, {178, 180}}}) {
    SCOPED_TRACE(k.before);
    Character& c = ActorIn(k.before);
    // Whole floor until 178 is reached; only then is it cut to the right half, under a character
    // already lying.
    Segments({{0, -10, 10}});
    ASSERT_EQ(SequenceHead(Trace(c, 150), 2), (std::vector<int32_t>{k.before, 178}));
    Segments({{0, 2, 10}});
    // Two entries are asked for even where one is expected, so {178} passes only if no other
    // action shows in these five steps.
    EXPECT_EQ(SequenceHead(Trace(c, 5), 2), k.after);
  }
}

TEST_F(DefeatActionsTest, TheFollowedCharacterShakesTheCameraHardOnAGroundFallAndAKind10InContactOnDefeat) {
  struct Case {
    const char* what;
    int32_t id;
    int32_t kind;
    bool contact;
    bool shakes;
  };
  // The last two rows each lack one of the two conditions, the kind or the contact, so neither
  // alone may shake.
  const std::vector<Case> cases = {
      {"a ground fall", 184, 3, false, true},
      {"a ground fall backwards", 185, 3, false, true},
      {"a kind 10 in contact defeated", 178, 10, true, true},
      {"a kind 10 alone defeated", 178, 10, false, false},
      {"another kind in contact defeated", 178, 3, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& other = Actor({}, 6 * kUnit);
    Character& c = ActorIn(k.id, {}, 1, 2 * kUnit, k.kind);
    const Camera& camera = FollowWithCamera(c);
    c.contact = k.contact ? &other : nullptr;
    ASSERT_EQ(Trace(c, 1)[0].action, k.id);
    EXPECT_EQ(ShakeOf(camera), k.shakes ? (std::vector<int32_t>{-16000, 4, -18000, 8, 15})
                                        : (std::vector<int32_t>{0, 0, 0, 0, 0}));
  }
}

TEST_F(DefeatActionsTest, TheFallsTowardAndAwayFromAHalfFloorMarkTheirFlagsAtHalfTheirAnimation) {
  struct Case {
    int32_t id;
    uint32_t flags;
  };
  for (const Case& k : {Case{180, 0x808}, Case{181, 0x8}}) {
    SCOPED_TRACE(k.id);
    Character& c = ActorIn(k.id);
    c.Update();
    ASSERT_EQ(c.GetCurrentActionId(), k.id);
    const CharacterAction& action = ActionOf(c, k.id);
    const int32_t half = c.GetAnimationStepLength() / 2;
    ASSERT_GT(half, 1);
    int32_t marked_at = -1;
    for (int i = 0; i < 300 && c.GetCurrentActionId() == k.id && marked_at == -1; ++i) {
      // Looked at before the next update, while stepCount still belongs to the step that set the
      // flags. Both bits of 0x808 must be present; one alone does not count.
      if ((c.actionFlags & k.flags) == k.flags) marked_at = action.stepCount;
      c.Update();
    }
    EXPECT_EQ(marked_at, half);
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

TEST_F(DefeatActionsTest, AGroundFallWithAWallCloseAtItsSideTakesItsEdgeVariant) {
  struct Case {
    int32_t id;
    uint32_t facing_word;  // 184 looks ahead of the character, 185 behind it
  };
  for (const Case& k : {Case{184, 0}, Case{185, 1}}) {
    SCOPED_TRACE(k.id);
    // At x 2.2 the wall at 1.7 is within both searches, on the -x side.
    Character& c = Actor({}, 2 * kUnit + kUnit / 5, 0, 3, k.facing_word);
    c.Update();
    // Laid before the request, as the variant is chosen at entry. The wall lies 0.5 to the -x
    // side: ahead for 184, which faces -1, and behind for 185, which faces +1.
    Segments({{0, -10, 10}}, {{1.7, -1, 3}});
    Request(c, k.id);
    const std::vector<StepTrace> trace = Trace(c, 1);
    ASSERT_EQ(trace[0].action, k.id);
    EXPECT_EQ(ActionOf(c, k.id).variant, 1);
    EXPECT_EQ(StepsWithSound(trace, 82), (std::vector<size_t>{0}));
  }
}

TEST_F(DefeatActionsTest, TheExitPlacesTheCharacterAtItsObjectTurnsItAheadAndCompletesTheLevel) {
  // Starts facing -1, so the facing of 1 seen during 188 shows that it turned.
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
