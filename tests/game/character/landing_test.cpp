// Falls and the ledges caught in them, the run-jump plan, the run's stop point, the standing jump, the
// step up to an edge and the ledge kept or dropped, over hand-made maps.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/data/fixed_point.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

// Puts one character on a map of a few straight floors and walls, calls a single decision method,
// and reads back which action it asked for. In the table-driven cases the map is swapped through
// SetSegments, Reset gives the character its current action, and the inputs are written straight
// into its fields before the call. The character and map live across the cases of a test, so a
// field that one case changes must be set again for the next. Positions are fixed point with 65536
// to one unit, which lets several limits be pinned to a single raw step.
class LandingTest : public DecisionTest {};

// A floor is its height, then its start and end in x: height 0 from -1 to 10. A wall in the blocks
// list reads the other way round, its x and then its bottom and top, so {3, 0, 2} stands at x 3
// from 0 up to 2.
const MapSegment kGround = {0, -1, 10};

TEST_F(LandingTest, AFallStartsWhereTheCharacterIsAndDriftsAlongItsFacing) {
  Character& c = Alone({kGround}, {});
  struct Case {
    int32_t facing;
    uint8_t straight;
    int32_t push;
    int32_t velocity, fall_action;
  };
  // The drift takes its sign from the facing, and a straight fall has none. A contact push leaves
  // the drift at 1092 but changes the fall action from 33 to 82.
  for (const Case& k : {Case{1, 0, 0, 1092, 33}, Case{-1, 0, 0, -1092, 33}, Case{1, 1, 0, 0, 33}, Case{1, 0, 5, 1092, 82}}) {
    Reset(c, 33);
    c.facing = k.facing;
    c.contactPush = k.push;
    c.y = U(3.5);
    c.BeginFall(k.straight);
    EXPECT_EQ(c.fallStartY, U(3.5));
    EXPECT_EQ(c.actionVelocityX, k.velocity);
    EXPECT_EQ(c.fallAction, k.fall_action);
  }
}

TEST_F(LandingTest, AFallingCharacterCatchesTheLedgeNearItsHandsUnlessTheFallIsTooLong) {
  // A ledge two up from 3: over a wall (the hang) or over nothing.
  Character& c = Alone({{2, 3, 6}}, {{3, 0, 2}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    uint8_t (Character::*check)();
    double px, py;
    int32_t facing, current;
    bool wall;
    double fall;
    int32_t fall_action, push, health;
    int32_t requested;  // -1: none
  };
  const auto a = &Character::CheckLandingA;
  const auto b = &Character::CheckLandingB;
  const auto cc = &Character::CheckLandingC;
  // The ledge starts at x 3, so A catches it from 0.2 away (2.8) but not from 0.6 (2.4), while B
  // still catches it from 0.8 (2.2) when the character is slightly higher. C works from the far
  // end at 6, half a unit behind a character at 6.5. For all of them a wall under the ledge
  // changes the requested hang: 94 becomes 99, and 87 becomes 90.
  const Case cases[] = {
      {"A: the ledge over its wall", a, 2.8, 1, 1, 74, true, 2, 0, 0, 3, 99},
      {"A: the ledge over nothing", a, 2.8, 1, 1, 74, false, 2, 0, 0, 3, 94},
      {"A: from 69", a, 2.8, 1, 1, 69, false, 2, 0, 0, 3, 96},
      {"A: out of reach", a, 2.4, 1, 1, 74, false, 2, 0, 0, 3, -1},
      {"A: after a fall of 5.0", a, 2.8, 1, 1, 74, false, 5, 0, 0, 3, -1},
      {"A: just under 5.0", a, 2.8, 1, 1, 74, false, 4.99, 0, 0, 3, 94},
      {"A: after an edge fall", a, 2.8, 1, 1, 74, false, 2, 84, 0, 3, -1},
      {"A: pushed by a contact", a, 2.8, 1, 1, 74, false, 2, 0, 1, 3, -1},
      {"A: down", a, 2.8, 1, 1, 74, false, 2, 0, 0, 0, -1},
      {"B: ahead and below the hands", b, 2.2, 1.2, 1, 74, false, 2, 0, 0, 3, 94},
      {"B: over its wall", b, 2.2, 1.2, 1, 74, true, 2, 0, 0, 3, 99},
      {"C: the ledge behind", cc, 6.5, 1.75, 1, 74, false, 2, 0, 0, 3, 87},
      {"C: the ledge behind over its wall", cc, 6.5, 1.75, 1, 74, true, 2, 0, 0, 3, 90},
      {"C: nothing behind", cc, 2.5, 1.75, 1, 74, false, 2, 0, 0, 3, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The walls stand at both ends of the ledge, x 3 and x 6, so the same map serves the checks
    // ahead and the check behind.
    SetSegments(map, {{2, 3, 6}}, k.wall ? std::vector<MapSegment>{{3, 0, 2}, {6, 0, 2}} : std::vector<MapSegment>{});
    Reset(c, k.current);
    c.x = U(k.px);
    c.y = U(k.py);
    c.facing = k.facing;
    // The length of the fall is the start height less the present one, so the start is placed
    // above the character. From y 1, a fall of 5 starts at 6 and is refused, while 4.99 is still
    // caught: the limit itself counts as too long.
    c.fallStartY = c.y + U(k.fall);
    c.fallAction = k.fall_action;
    c.contactPush = k.push;
    c.health = k.health;
    // The return value and the request must agree: 1 goes with a requested hang, 0 with nothing
    // pending.
    EXPECT_EQ((c.*k.check)(), k.requested != -1 ? 1 : 0);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.facing, k.facing) << "the facing is as before";
  }
}

TEST_F(LandingTest, TheRunJumpPlanIsCarriedOutAtTheEdge) {
  Character& c = Alone({kGround}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    int32_t px;
    int32_t plan;
    uint8_t result;
    int32_t requested, plan_after;
  };
  const std::vector<MapSegment> gap = {{0, -1, 3}, {0, 5, 10}};
  // The two kinds of ledge treat this distance differently. Over nothing, exactly 79298 is near
  // enough and one raw step more (jump_at - 1) is refused. Over a wall, exactly 79298 is still
  // refused and the jump comes one step closer, at jump_at + 1.
  const int32_t jump_at = WholeToFixed(4) - 79298;  // 1.21 from a ledge at 4
  const Case cases[] = {
      {"plan 1, the floor runs on", {kGround}, {}, U(1), 1, 0, -1, 1},
      {"plan 1 at the edge, a ledge across: on to plan 2 at once", {{0, -1, 3}, {2, 4, 6}}, {}, jump_at, 1, 1, 42, 2},
      {"plan 1 at the edge, a ledge over a wall: plan 3", {{0, -1, 3}, {2, 4, 6}}, {{4, 0, 2}}, jump_at + 1, 1, 1, 44, 3},
      {"plan 3 with the wall at the limit", {{0, -1, 3}, {2, 4, 6}}, {{4, 0, 2}}, jump_at, 3, 0, -1, 3},
      {"plan 1 at the edge of a gap with nothing across", gap, {}, U(2.8), 1, 1, 66, 1},
      {"plan 2 just out of reach", {{0, -1, 3}, {2, 4, 6}}, {}, jump_at - 1, 2, 0, -1, 2},
      {"plan 3 without a wall near", gap, {}, U(2.8), 3, 0, -1, 3},
      {"plan 4 at the edge", gap, {}, U(2.8), 4, 1, 24, 4},
      {"plan 4 short of it", gap, {}, U(2.5), 4, 0, -1, 4},
      {"no plan", gap, {}, U(2.8), 0, 0, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c, 21);
    c.x = k.px;
    // autoDirection holds the number of the plan. Plan 1 may replace it with 2 or 3 and carry out
    // the new plan in the same call, which is why both the request and the plan are checked
    // afterwards.
    c.autoDirection = k.plan;
    // Plan 2 measures to a ledge already chosen, so a case that starts there must be given its
    // column, x 4, by hand.
    if (k.plan == 2) c.grabCellX = 4;
    EXPECT_EQ(c.ChooseRunJumpAction(0, 0), k.result);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.autoDirection, k.plan_after);
  }
}

TEST_F(LandingTest, TheStandingJumpChoiceAndThePlanFromAStand) {
  Character& c = Alone({kGround}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Plan {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    int32_t px;
    int32_t requested, plan;
  };
  // This is x 180879 in raw units. Standing there the distance is 15729 and a run-up is planned;
  // at edge + 1 it is 15728 and action 67 is requested at once with no plan kept.
  const int32_t edge = WholeToFixed(3) - 15729;  // the floor's end 15,729 ahead
  const Plan plans[] = {
      {"exactly 15,729 from the edge: run up", {{0, -1, 3}}, {}, edge, -1, 1},
      {"one less: the jump from the edge", {{0, -1, 3}}, {}, edge + 1, 67, 0},
      {"floor on, a ledge within reach", {kGround, {2, 3, 6}}, {}, U(1.5), -1, 2},
      {"floor on, a ledge over its wall", {kGround, {2, 3, 6}}, {{3, 0, 2}}, U(1.5), -1, 3},
      {"floor on, a gap in a wall", {kGround, {2, -1, 1}}, {{3, 0, 4}}, U(1), -1, 3},
      {"floor on, nothing", {kGround}, {}, U(1), 5, 0},
  };
  for (const Plan& k : plans) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c);
    c.x = k.px;
    // A plan left by the previous case would hide whether this call made one: the first case ends
    // with plan 1 and the second expects 0.
    c.autoDirection = 0;
    // The call returns 1 whether it requests an action or only stores a plan, so the result alone
    // does not tell them apart. The 5 is the action requested when the floor runs on and there is
    // nothing to jump for.
    EXPECT_EQ(c.EngageOrPlanRunJump(5, 0), 1);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.autoDirection, k.plan);
  }

  struct Standing {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    double px;
    bool command;  // the direction command of the ledge's side held
    uint8_t result;
    int32_t requested;
  };
  // In the wall gap cases the upper floor ends short of the wall at x 3. An end at 2 leaves a gap
  // of one unit and gives 47, an end at 1 leaves two units and gives 48, and with no upper floor
  // the choice is 51.
  const Standing standings[] = {
      {"a ledge ahead", {kGround, {2, 3, 6}}, {}, 1.5, false, 1, 46},
      {"a ledge ahead with its command held, no wall", {kGround, {2, 3, 6}}, {}, 1.5, true, 1, 46},
      {"a ledge over a wall, its command held, nothing back", {kGround, {2, 3, 6}}, {{3, 0, 2}}, 1.5, true, 1, 51},
      {"a wall gap with the ledge near", {kGround, {2, -1, 2}}, {{3, 0, 4}}, 1, false, 1, 47},
      {"a wall gap with the ledge further", {kGround, {2, -1, 1}}, {{3, 0, 4}}, 1, false, 1, 48},
      {"a wall without a ledge back", {kGround}, {{3, 0, 4}}, 1, false, 1, 51},
      {"nothing", {kGround}, {}, 1, false, 0, -1},
  };
  for (const Standing& k : standings) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c, 43);
    c.x = U(k.px);
    c.LatchCommands();
    if (k.command) c.SetCommand(3);  // the raw command of the ledge side (-1 & 3) facing +1
    EXPECT_EQ(c.ChooseStandingJumpAction(0, 0), k.result);
    EXPECT_EQ(Pending(c), k.requested);
  }
}

TEST_F(LandingTest, TheRunStopsShortOfWhatItMeetsAndNeverBehindTheCharacter) {
  World& world = Begin();
  Character& c = Add(world, U(2), 0);
  auto* marker = new world_test::RecordingEntity(0, &world);
  // The marker's middle is 3.25 + 0.5 / 2 = 3.5. As the exit it is the stop point itself; as a use
  // candidate the run stops 0.2 before it, at 3.3.
  marker->x = U(3.25);
  marker->w = U(0.5);
  ASSERT_TRUE(world.level->AddEntity(marker));
  Finish(world, {kGround}, {});
  Boxes(c);
  CollisionMap& map = *world.collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    double px;
    bool candidate, exit;
    double stop;  // -1: unchanged
    int32_t requested;
  };
  // Floor ends and ledges also get the 0.2 margin: 5 gives 4.8 and 4 gives 3.8. The order is by
  // kind and not by distance, since the ledge's 3.8 wins over the candidate's nearer 3.3. From 4.9
  // the computed 4.8 would lie behind the character, so the stop becomes its own x.
  const Case cases[] = {
      {"the floor's end 3.0 ahead", {{0, -1, 5}}, {}, 2, false, false, 4.8, 22},
      {"a ledge before it", {{0, -1, 5}, {2, 4, 6}}, {}, 2, false, false, 3.8, 22},
      {"a use candidate", {{0, -1, 5}}, {}, 2, true, false, 3.3, 22},
      {"the exit, without a margin", {{0, -1, 5}}, {}, 2, false, true, 3.5, 22},
      {"the ledge first of all", {{0, -1, 5}, {2, 4, 6}}, {}, 2, true, true, 3.8, 22},
      {"the floor ends under the character", {{0, -1, 5}}, {}, 4.9, false, false, 4.9, 22},
      {"past its end", {{0, -1, 5}}, {}, 5.3, false, false, 5.3, 22},
      {"a wall within 1.0: the short stop", {kGround}, {{3, 0, 2}}, 2.2, false, false, -1, 14},
      {"a wall further, nothing else", {kGround}, {{6, 0, 2}}, 2, false, false, -1, 22},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c);
    c.x = U(k.px);
    // A value that no stop point here can take, so the wall cases can show that the field was left
    // alone.
    c.runStopX = -1;
    c.useCandidate = k.candidate ? marker : nullptr;
    c.exitObject = k.exit ? marker : nullptr;
    EXPECT_EQ(c.EngageOrRun(22, 14), 1);
    EXPECT_EQ(Pending(c), k.requested);
    if (k.stop < 0) {
      EXPECT_EQ(c.runStopX, -1);
    } else {
      EXPECT_NEAR(c.runStopX, U(k.stop), 1);
    }
  }
  // The marker must not supply a stop point or a target in the delayed calls that follow.
  c.useCandidate = c.exitObject = nullptr;

  // The delayed form goes to its target while the delay lasts.
  SetSegments(map, {{0, -1, 5}}, {});
  Reset(c);
  c.x = U(2);
  c.registry->CurrentAction()->stepCount = 5;  // 83 ms
  EXPECT_EQ(c.EngageOrRunAfterDelay(29, 100), 1);
  EXPECT_EQ(Pending(c), 29);
  Reset(c);
  c.registry->CurrentAction()->stepCount = 7;  // 117 ms
  // At 117 ms the delay of 100 is over and the call falls back to the ordinary run. Its action 22
  // is not among the arguments; the method supplies it.
  EXPECT_EQ(c.EngageOrRunAfterDelay(29, 100), 1);
  EXPECT_EQ(Pending(c), 22);
}

TEST_F(LandingTest, AnEdgeIsSteppedUpToAndALedgeKeptOrDropped) {
  Character& c = Alone({{0, -1, 3}}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors;
    int32_t px;
    uint8_t result;
    int32_t requested, distance;
  };
  // The step ends 13762 (0.21) before an edge ahead, or 6553 (0.1) past an edge behind. From 12451
  // before the edge that is -1311, a small step back; from 5242 past the rear edge it is +1311, a
  // small step forward. Both limits are inclusive, as one raw unit more gives no step.
  const Case cases[] = {
      {"the edge ahead at 0.19", {{0, -1, 3}}, WholeToFixed(3) - 12451, 1, 17, 12451 - 13762},
      {"the edge ahead beyond 0.19", {{0, -1, 3}}, WholeToFixed(3) - 12452, 0, -1, 0},
      {"on the edge", {{0, -1, 3}}, U(3), 1, 17, -13762},
      {"the edge behind within 0.08", {{0, 2, 10}}, WholeToFixed(2) + 5242, 1, 16, 6553 - 5242},
      {"the edge behind beyond 0.08", {{0, 2, 10}}, WholeToFixed(2) + 5243, 0, -1, 0},
      {"no edge", {{0, -1, 10}}, U(2), 0, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, {});
    Reset(c, 12);
    c.x = k.px;
    c.stepDistance = 0;
    // Cleared so that a 12 found afterwards can only come from the call, which stores the current
    // action there when it takes a step.
    c.followAction = 0;
    EXPECT_EQ(c.StepToEdge(), k.result);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.stepDistance, k.distance);
    EXPECT_EQ(c.followAction, k.result != 0 ? 12 : 0);
  }

  // The hang holds while the grab cell keeps facing the character; then the ledge's flag chooses.
  SetSegments(map, {{0, -1, 10}, {2, 3, 6}}, {{3, 0, 2}});
  // This cell matches the map just set: the ledge at height 2 begins at x 3, above its wall. It
  // stays in place for the hang checks and for the snap at the end.
  c.grabCellX = 3;
  c.grabCellY = 2;
  c.probeSide = -1;
  c.ledgeBelow = 1;
  Reset(c, 99);
  EXPECT_EQ(c.KeepLedgeOrDrop(94, 99), 1);
  EXPECT_EQ(Pending(c), 99);
  Reset(c, 99);
  // Only the facing differs from the check before, and that alone turns the kept hang 99 into the
  // drop 109.
  c.facing = -1;
  EXPECT_EQ(c.KeepLedgeOrDrop(94, 99), 1);
  EXPECT_EQ(Pending(c), 109) << "the cell faces the other way";
  Reset(c, 99);
  EXPECT_EQ(c.KeepLedgeBehindOrDrop(94, 99), 1);
  EXPECT_EQ(Pending(c), 99) << "behind the character it holds";
  EXPECT_EQ(c.facing, -1);

  // Onto the grab cell with the given offsets, at rest.
  c.facing = -1;
  // Both speeds start away from zero, so the later checks prove that the snap stops the character.
  c.velocityX = 50;
  c.velocityY = -50;
  // The x offset is taken off the cell's column and the y offset is added to its row: 3 - 0.1 =
  // 2.9 and 2 - 1.58 = 0.42.
  c.SnapToGrabCell(0x1999, -U(1.58));
  EXPECT_EQ(c.x, WholeToFixed(3) - 0x1999);
  EXPECT_EQ(c.y, WholeToFixed(2) - U(1.58));
  EXPECT_EQ(c.velocityX, 0);
  EXPECT_EQ(c.velocityY, 0);
}

TEST_F(LandingTest, AFallFromTheEdgeIsTakenOnlyWhereNoLedgeIsCaught) {
  Character& c = Alone({{0, -1, 3}}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors;
    double px, py;
    int32_t requested;
  };
  // From 0.9 ahead the ledge behind is the floor's own end: the hang (87) instead of the target.
  const Case cases[] = {
      {"no ground: the argument", {{0, -1, 3}}, 5, 0, 31},
      {"the floor runs on", {{0, -1, 10}}, 1, 0, 30},
      {"at the edge: the floor's end is caught", {{0, -1, 3}}, 2.8, 0, 87},
      {"at the edge of an object's floor nothing is caught", {{0, -1, 3, kObjectSegmentFlags}}, 2.8, 0, 30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, {});
    Reset(c, 53);
    c.x = U(k.px);
    c.y = U(k.py);
    // A character with no health catches no ledge, as the landing checks show, so the case that
    // expects 87 needs some.
    c.health = 3;
    EXPECT_EQ(c.FallUnlessGround(30, 31), 1);
    EXPECT_EQ(Pending(c), k.requested);
    // The search for a ledge is made from a shifted x, and leaving it there would move the
    // character 0.9 units.
    EXPECT_EQ(c.x, U(k.px)) << "the position is put back";
  }
}

}  // namespace
}  // namespace character_test
