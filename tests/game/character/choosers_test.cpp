// The choosers: each one's choice per situation around the character, over hand-made maps.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/data/fixed_point.h"
#include "game/framework/game_rand.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

// Checks which action a character requests for the ledges, walls, gaps, floor ends, objects,
// headroom and opponent around it. A typical case draws the floors and blocks, resets the
// character to a current action with nothing pending, sets its position and state, calls the
// chooser, and reads the return value and the pending action. A pending -1 means nothing was
// requested; the return value is checked separately because a chooser may return 1 without a
// request. One character serves a whole test and Reset touches just its current, pending and
// queued action, so other state a case depends on must be set anew.
class ChoosersTest : public DecisionTest {};

// The ground floor, x -1 to 10.
const MapSegment kGround = {0, -1, 10};

// 56 is the target passed in, requested when no ledge or wall gap calls for something else. Near
// enough, a ledge or gap gives 42 or 43; farther off, 20 is requested and a plan, 2 or 3, is left
// in autoDirection.
TEST_F(ChoosersTest, TheLedgeJumpFitsTheLedgeOrTheWallGapAhead) {
  Character& c = Alone({kGround}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    int32_t px;  // 16.16
    int32_t current, auto_direction;
    uint8_t result;
    int32_t requested, auto_after;
  };
  // 3.0 less 0x14CCC / 65536 is about 1.7, or 111412 in 16.16. The rows with near_wall and
  // near_wall - 1 pin the limit as inclusive: 43 at this spot, a run-up one 16.16 unit farther
  // away.
  const int32_t near_wall = WholeToFixed(3) - 0x14CCC;  // exactly 1.3 from the ledge over the wall
  // In action 20 already, the ledge at 1.5 gets plan 2 without a second request and the call
  // returns 0, while the far wall gap requests 20 again. The last row starts with plan 4 set: the
  // call returns 0 and keeps the plan, though the same spot gives 42 in the first row.
  const Case cases[] = {
      {"a ledge 1.0 ahead", {kGround, {2, 3, 6}}, {}, U(2), 0, 0, 1, 42, 0},
      {"a ledge 1.5 ahead: run up", {kGround, {2, 3, 6}}, {}, U(1.5), 0, 0, 1, 20, 2},
      {"a ledge 1.5 ahead while running up already", {kGround, {2, 3, 6}}, {}, U(1.5), 20, 0, 0, -1, 2},
      {"a ledge over a wall exactly 1.3 ahead", {kGround, {2, 3, 6}}, {{3, 0, 2}}, near_wall, 0, 0, 1, 43, 0},
      {"a ledge over a wall further", {kGround, {2, 3, 6}}, {{3, 0, 2}}, near_wall - 1, 0, 0, 1, 20, 3},
      {"a wall gap 1.3 ahead", {kGround, {2, -1, 1}}, {{3, 0, 4}}, near_wall, 0, 0, 1, 43, 0},
      {"a wall gap further, even while running up", {kGround, {2, -1, 1}}, {{3, 0, 4}}, U(1), 20, 0, 1, 20, 3},
      {"nothing: the target", {kGround}, {}, U(1), 0, 0, 1, 56, 0},
      {"a plan under way", {kGround, {2, 3, 6}}, {}, U(2), 0, 4, 0, -1, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c, k.current);
    c.x = k.px;
    c.autoDirection = k.auto_direction;
    EXPECT_EQ(c.ChooseLedgeJumpAction(56, 0), k.result);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.autoDirection, k.auto_after);
  }
  // The window: an argument of 10 ms closes once the action has run past it.
  SetSegments(map, {kGround}, {});
  Reset(c);
  c.x = U(1);
  c.autoDirection = 0;
  // One step lasts about 16.7 ms at 60 steps a second, which is past the 10 ms window, so nothing
  // is requested. With the count at 0 the same call goes through.
  c.registry->CurrentAction()->stepCount = 1;
  EXPECT_EQ(c.ChooseLedgeJumpAction(56, 10), 0);
  EXPECT_EQ(Pending(c), -1);
  c.registry->CurrentAction()->stepCount = 0;
  EXPECT_EQ(c.ChooseLedgeJumpAction(56, 10), 1);
}

// The ledge at 3 lies behind a character that faces +1. A distance of 4.5 - 3 = 1.5 still gives
// the turn jump 45, while 4.6 - 3 = 1.6 falls back to the target 56. The third row repeats 4.5 one
// step into a 10 ms window and gets nothing.
TEST_F(ChoosersTest, TheTurnJumpLooksBehindAndLeavesTheFacingAsItWas) {
  // A ledge over a wall behind the character: the right end of a floor two up at 3.
  Character& c = Alone({kGround, {2, -1, 3}}, {{3, 0, 2}});
  struct Case {
    double px;
    int32_t argument, steps;
    uint8_t result;
    int32_t requested;
  };
  for (const Case& k : {Case{4.5, 0, 0, 1, 45}, Case{4.6, 0, 0, 1, 56}, Case{4.5, 10, 1, 0, -1}}) {
    Reset(c);
    c.x = U(k.px);
    c.facing = 1;
    c.registry->CurrentAction()->stepCount = k.steps;
    EXPECT_EQ(c.ChooseTurnJumpAction(56, k.argument), k.result) << k.px;
    EXPECT_EQ(Pending(c), k.requested) << k.px;
    // The facing must read the same whether the call requested 45, fell back to 56 or returned 0:
    // the request is still pending and no action has been entered.
    EXPECT_EQ(c.facing, 1);
  }
  // A wall 1.4 behind: a turn jump over it when the floor runs up to it, none across a gap before it.
  CollisionMap& map = *c.world->collisionMap;
  // With the floor reaching past the wall at 3 the request is 45. With the floor ending at 1
  // nothing is floored from there to the wall, and the target 56 is requested instead.
  for (const auto& [floors, requested] : {std::pair{std::vector<MapSegment>{{0, -1, 10}}, 45},
                                          std::pair{std::vector<MapSegment>{{0, -1, 1}}, 56}}) {
    SetSegments(map, floors, {{3, 0, 4}});
    Reset(c);
    // Place is used rather than a bare facing because the feet and body boxes are not symmetrical:
    // facing -1 they run from -0.3 to 0.2, facing +1 from -0.2 to 0.3.
    Place(c, 1.6, 0, -1);
    EXPECT_EQ(c.ChooseTurnJumpAction(56, 0), 1);
    EXPECT_EQ(Pending(c), requested);
    EXPECT_EQ(c.facing, -1);
  }
}

// Action 16 goes with a measured stepDistance, set by the floor's end, the trap or the plate; 4
// and 5 come up when no distance fits. An object that is not under test is parked at 20 or 30, far
// from the step.
TEST_F(ChoosersTest, AStepGoesUpToTheFloorsEndOrAnObjectElseAlternatesItsFeet) {
  World& world = Begin();
  Character& c = Add(world, U(1), 0);
  auto* trap = new world_test::RecordingEntity(21, &world);
  trap->x = U(2);  // in the character's region
  trap->w = U(0.5);
  trap->h = U(1);
  ASSERT_TRUE(world.level->AddEntity(trap));
  auto* plate = new Plate(16, &world);
  plate->w = U(0.5);
  plate->h = U(0.1);
  plate->visible = 1;
  ASSERT_TRUE(world.level->AddEntity(plate));
  // The trap and the plate go in before Finish, which ends the loading and then replaces the map's
  // segments. The boxes are set by hand afterwards because Alone, which does it in other tests, is
  // not used here.
  Finish(world, {{0, -1, 3}}, {});
  Boxes(c);
  struct Case {
    const char* what;
    int32_t px, trap_x;
    uint8_t edge_flag;
    int32_t requested, distance;
    int32_t plate_x = U(30);
  };
  // 27525 / 65536 is about 0.42, and it is taken off before the distance is judged. A trap at 1.0
  // + a + 1310 leaves 1310, the least distance accepted; 50461 is accepted and 50462 is not. The
  // range is therefore about 0.02 up to 0.77.
  const int32_t a = 27525;  // the margin before a type-21 object
  // From 2.4 the floor has 0.6 left, and the step stops 13107 (0.2) short of its end, so it is 0.4
  // long. The plate row keeps the same gap: 0.3 - 0.2 = 0.1.
  const Case cases[] = {
      {"the floor ends 0.6 ahead", U(2.4), U(20), 1, 16, U(0.6) - 13107},
      {"it ends 0.2 ahead: the short step", U(2.8), U(20), 1, 5, 0},
      {"it ends 0.2 ahead without the short step", U(2.8), U(20), 0, 4, 0},
      {"a trap exactly the least distance ahead", U(1), U(1) + a + 1310, 1, 16, 1310},
      {"a trap just under it", U(1), U(1) + a + 1309, 1, 4, 0},
      {"a trap exactly the greatest distance ahead", U(1), U(1) + a + 50462, 1, 4, 0},
      {"a trap just under that", U(1), U(1) + a + 50461, 1, 16, 50461},
      {"a plate 0.3 ahead: 0.2 short of it", U(1), U(20), 1, 16, U(0.1), U(1.3)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(c);
    c.x = k.px;
    trap->x = k.trap_x;
    plate->x = k.plate_x;
    c.edgeStepFlag = k.edge_flag;
    // Parity 0 makes 4 the fallback. A fallback flips the parity, so without this line a later row
    // that expects 4 could get 3.
    c.stepParity = 0;
    c.stepDistance = 0;
    EXPECT_EQ(c.ChooseStepAction(0), 1);
    EXPECT_EQ(Pending(c), k.requested);
    if (k.requested == 16) {
      EXPECT_EQ(c.stepDistance, k.distance);
      EXPECT_EQ(c.followAction, 0);
    }
  }
  // With the check, the forward command must be held.
  Reset(c);
  c.x = U(1);
  c.LatchCommands();
  // Latching without a SetCommand after it leaves no command held. With the check on, the call
  // then requests action 0 instead of a step and still returns 1.
  EXPECT_EQ(c.ChooseStepAction(1), 1);
  EXPECT_EQ(Pending(c), 0);
  // A character on a command list steps 3, 4, 3, 4 ... whatever the floor.
  c.x = U(2.4);
  c.stepParity = 1;
  c.commandList = reinterpret_cast<CommandList*>(&c);  // only tested against null here
  std::vector<int32_t> steps;
  // Reset leaves stepParity alone, so the alternation comes from the calls themselves. At 2.4 the
  // first row above got a measured 16 from the floor's end; with a command list set that measuring
  // is passed over.
  for (int i = 0; i < 4; ++i) {
    Reset(c);
    c.ChooseStepAction(0);
    steps.push_back(Pending(c));
  }
  // The pointer really holds the character's address, so it is cleared before anything can read it
  // as a command list.
  c.commandList = nullptr;
  EXPECT_EQ(steps, (std::vector<int32_t>{3, 4, 3, 4}));
}

// 77 is the action to arrive at. It is requested at once when no step is needed; when the step 16
// has to come first, 77 waits in followAction. A spot behind the character gives the turn 40.
TEST_F(ChoosersTest, TheLedgeApproachStepsToTheSpotBelowTheLedgeOrTurnsToOneBehind) {
  // A ledge two up from 3 over a wall at 3.
  Character& c = Alone({kGround, {2, 3, 6}}, {{3, 0, 2}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    int32_t px;
    int32_t facing;
    bool wall;
    int32_t requested, distance;
    bool side_cleared;
  };
  // From 2.0 the ledge is exactly 1.0 ahead and the spot below it is 3 - 0.4 = 2.6, hence a step
  // of 0.6. One 16.16 unit nearer, the character goes straight to 77. Without the wall the spot is
  // 3.1, hence 1.1.
  const Case cases[] = {
      {"the ledge just under 1.0 ahead: no step", WholeToFixed(3) - 65535, 1, true, 77, 0, false},
      {"1.0 ahead: back off 0.4 from below it", U(2), 1, true, 16, U(0.6), false},
      {"right at the ledge over its wall: no step, the probe kept", U(3), 1, true, 77, 0, false},
      {"beyond the ledge over its wall", U(3.2), 1, true, 77, 0, true},
      {"without the wall, a grab cell below too: onto it", U(2), 1, false, 16, U(1.1), false},
      {"behind, facing away over its wall", U(2.4), -1, true, 40, 0, false},
      // Found behind but lying on the side faced: over its wall nothing is done, without one it is turned to.
      {"beyond the ledge facing back over its wall", U(3.2), -1, true, 77, 0, true},
      {"beyond the ledge facing back without a wall", U(3.2), -1, false, 40, 0, false},
      {"nothing near", U(0.5), 1, true, 77, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Without the wall the lower floor starts at 3 instead of -1, so its left end lies right below
    // the ledge's and offers the second grab cell.
    SetSegments(map, k.wall ? std::vector<MapSegment>{kGround, {2, 3, 6}} : std::vector<MapSegment>{{0, 3, 10}, {2, 3, 6}},
                k.wall ? std::vector<MapSegment>{{3, 0, 2}} : std::vector<MapSegment>{});
    Reset(c);
    c.x = k.px;
    c.facing = k.facing;
    c.stepDistance = 0;
    EXPECT_EQ(c.ChooseLedgeApproachAction(77), 1);
    EXPECT_EQ(Pending(c), k.requested);
    // A request of 77 does not tell these rows apart. probeSide stays nonzero where a ledge was
    // found but needs no step, and is 0 where the ledge was passed over or none was near.
    EXPECT_EQ(c.probeSide == 0, k.side_cleared);
    if (k.requested == 16) {
      // The spot and the expected distance are rounded to 16.16 separately, so they may differ by
      // one unit.
      EXPECT_NEAR(c.stepDistance, k.distance, 1);
      EXPECT_EQ(c.followAction, 77);
    }
  }
}

// Within the tolerance 88 is requested directly. Otherwise a correction comes first: 16 when the
// spot is ahead, 17 when it is behind, 18 when the character faces away. With the turn, 88 waits
// in followAction2; the two moves put their own number there.
TEST_F(ChoosersTest, TheGrabChoiceLinesUpWithTheLedgeAtTheFeetOrTurnsToIt) {
  // The left end of a floor at 3: the grab cell (3, 0) for facing +1.
  Character& c = Alone({{0, 3, 10}}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors;
    int32_t px;
    int32_t facing;
    uint8_t result;
    int32_t requested, follow2;
  };
  // 3.0 + 11141 / 65536 is about 3.17. The tolerance is just under 0.1: being 6552 off still
  // counts as lined up, 6553 does not.
  const int32_t grab = WholeToFixed(3) + 11141;  // where the character lines up with the grab cell
  // 3.5 is about 0.33 past the line-up spot. On the floor from 3 to 4 that still gives the move
  // back, 17; on the floor from 3 to 5 the call returns 0 and followAction2 keeps its 0.
  const Case cases[] = {
      {"lined up within the tolerance", {{0, 3, 10}}, grab - 6552, 1, 1, 88, 88},
      {"just beyond it ahead", {{0, 3, 10}}, grab - 6553, 1, 1, 16, 16},
      {"beyond it behind", {{0, 3, 10}}, grab + 6553, 1, 1, 17, 17},
      {"facing away: turn first", {{0, 3, 10}}, grab, -1, 1, 18, 88},
      {"on a floor one cell wide the grab reaches further", {{0, 3, 4}}, U(3.5), 1, 1, 17, 17},
      {"on a wider one it does not", {{0, 3, 5}}, U(3.5), 1, 0, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, {});
    Reset(c);
    c.x = k.px;
    c.facing = k.facing;
    c.followAction2 = 0;
    EXPECT_EQ(c.ChooseGrabAction(88), k.result);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.followAction2, k.follow2);
    EXPECT_EQ(c.facing, k.facing);
  }
}

// The wall at 3 is compared with the end of the floor two up. An end at 1 is 2.0 back from the
// wall and gives 71; an end at 2 is exactly 1.0 back, which counts as within, and gives 70. With
// no such floor the wall alone gives 72.
TEST_F(ChoosersTest, AWallGapLeadsUpOrAcross) {
  Character& c = Alone({kGround}, {{3, 0, 4}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors;
    std::vector<MapSegment> blocks;
    uint8_t result;
    int32_t requested;
  };
  const Case cases[] = {
      {"the ledge back from the wall beyond 1.0", {kGround, {2, -1, 1}}, {{3, 0, 4}}, 1, 71},
      {"the ledge back from the wall within 1.0", {kGround, {2, -1, 2}}, {{3, 0, 4}}, 1, 70},
      {"no ledge back from the wall", {kGround}, {{3, 0, 4}}, 1, 72},
      {"no wall", {kGround}, {}, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c);
    c.x = U(1);
    EXPECT_EQ(c.ChooseWallGapAction(), k.result);
    EXPECT_EQ(Pending(c), k.requested);
  }
}

TEST_F(ChoosersTest, ThePathAheadTheEdgeAndTheHeadroom) {
  Character& c = Alone({kGround}, {});
  CollisionMap& map = *c.world->collisionMap;
  // This object is never added to the level. It takes part through type31Object alone, which is
  // cleared after the path cases so the later ones run without it.
  Entity object(31, c.world);
  struct PathCase {
    const char* what;
    std::vector<MapSegment> blocks;
    bool type31;
    uint8_t result;
    int32_t requested;
  };
  // From 1.0 a wall at 1.4 is 0.4 ahead and counts, while one at 1.6 is 0.6 ahead and does not. A
  // wall that starts at the feet rules out both actions; one that starts a unit up rules out 7 and
  // leaves 8.
  const PathCase paths[] = {
      {"clear", {}, false, 1, 7},
      {"a wall at the feet", {{1.4, 0, 2}}, false, 0, -1},
      {"a wall at head height", {{1.4, 1, 2}}, false, 1, 8},
      {"an object's wall at head height", {{1.4, 1, 2, kObjectSegmentFlags}}, false, 1, 8},
      {"beside a type-31 object its walls do not count", {{1.4, 1, 2, kObjectSegmentFlags}}, true, 1, 7},
      {"a wall beyond half a unit", {{1.6, 0, 2}}, false, 1, 7},
  };
  for (const PathCase& k : paths) {
    SCOPED_TRACE(k.what);
    SetSegments(map, {kGround}, k.blocks);
    Reset(c);
    c.x = U(1);
    c.type31Object = k.type31 ? &object : nullptr;
    EXPECT_EQ(c.GoToActionIfPathClear(7, 8), k.result);
    EXPECT_EQ(Pending(c), k.requested);
  }
  c.type31Object = nullptr;

  struct EdgeCase {
    double floor_end, px;
    int32_t requested, auto_after;
  };
  // The floor's end 0.5 ahead is run up to (plan 4); 0.2 ahead nothing is done; none within 0.75: on.
  for (const EdgeCase& k : {EdgeCase{10, 1, 7, 0}, EdgeCase{2.5, 1.5, -1, 4}, EdgeCase{2.5, 1.8, -1, 0}}) {
    SetSegments(map, {{0, -1, k.floor_end}}, {});
    Reset(c);
    c.x = U(k.px);
    c.autoDirection = 0;
    // Near an edge the call returns 1 although nothing is requested, so the return value cannot
    // show what was decided. autoDirection does: 4 for the run-up, 0 for doing nothing.
    EXPECT_EQ(c.GoToActionUnlessEdgeNear(7), 1) << "the command is used up either way";
    EXPECT_EQ(Pending(c), k.requested) << k.px;
    EXPECT_EQ(c.autoDirection, k.auto_after) << k.px;
  }

  struct HeadCase {
    const char* what;
    std::vector<MapSegment> floors, blocks;
    int32_t requested;
  };
  // Of these rows just the plain floor one unit up selects 7. A wall at that height, a floor with
  // an object's flags, or open space gives 8, so the kind of segment matters as well as its
  // height.
  const HeadCase heads[] = {
      {"a wall over the head", {kGround}, {{1, 1, 2}}, 8},
      {"a floor over the head", {kGround, {1, -1, 10}}, {}, 7},
      {"an object's floor is no floor there", {kGround, {1, -1, 10, kObjectSegmentFlags}}, {}, 8},
      {"open", {kGround}, {}, 8},
  };
  for (const HeadCase& k : heads) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, k.blocks);
    Reset(c);
    c.x = U(1);
    EXPECT_EQ(c.ChooseActionByHeadroom(7, 8), 1);
    EXPECT_EQ(Pending(c), k.requested);
  }
  // A ledge landing or hold come to from a fall or a jump waits its first 200 ms.
  SetSegments(map, {kGround, {1, -1, 10}}, {});
  struct WaitCase {
    int32_t action, previous, steps;
    bool waits;
  };
  // The nested loops pair three actions with six previous ones, on both sides of the 12-step
  // limit. The extra rows change one half of a pair and expect no wait even at step 1.
  std::vector<WaitCase> waits;
  for (int32_t action : {94, 99, 101}) {
    for (int32_t previous : {74, 30, 59, 65, 69, 88}) {
      waits.push_back({action, previous, 11, true});   // 183 ms
      waits.push_back({action, previous, 12, false});  // 200 ms
    }
    waits.push_back({action, 75, 1, false});  // not after every action
  }
  waits.push_back({100, 74, 1, false});  // nor in every action
  waits.push_back({98, 30, 1, false});
  for (const WaitCase& k : waits) {
    SCOPED_TRACE(testing::Message() << k.action << " after " << k.previous << " at step " << k.steps);
    Reset(c, k.action);
    c.previousAction = k.previous;
    // Reset has to come first: CurrentAction returns the action just switched to, and an earlier
    // write would land in the previous row's action. The floor one unit up makes 7 the answer once
    // the wait is over.
    c.registry->CurrentAction()->stepCount = k.steps;
    EXPECT_EQ(c.ChooseActionByHeadroom(7, 8), k.waits ? 0 : 1);
    EXPECT_EQ(Pending(c), k.waits ? -1 : 7);
  }
}

// Distances are taken from the character at 1.0. An opponent at 2.2 is in reach, one at 3 or 4 is
// not, and one at 5 is beyond the range for approaching too.
TEST_F(ChoosersTest, EngageAndStrikeChoicesFollowTheOpponent) {
  World& world = Begin();
  Character& c = Add(world, U(1), 0);
  CharacterRecord r = PlainRecord();
  r.side = 1;
  Character& o = Add(world, U(2.2), 0, r);
  Finish(world, {kGround}, {});
  c.opponent = &o;
  struct EngageCase {
    const char* what;
    int32_t current, opponent_action;
    double opponent_x, opponent_y;
    int32_t opponent_health;
    uint8_t result;
    int32_t requested, auto_after;
  };
  // In reach the argument 148 is taken, or 134 against an opponent in 160. Out of reach 125 is
  // requested, unless the character is already in 122: then nothing is requested and autoDirection
  // becomes 5, or 6 when out of range.
  const EngageCase engages[] = {
      {"in reach", 0, 0, 2.2, 0, 3, 1, 148, 0},
      {"the opponent in 160", 0, 160, 2.2, 0, 3, 1, 134, 0},
      {"out of reach", 0, 0, 3, 0, 3, 1, 125, 0},
      {"out of reach while approaching", 122, 0, 3, 0, 3, 1, -1, 5},
      {"out of range while approaching", 122, 0, 5, 0, 3, 1, -1, 6},
      {"down", 0, 0, 2.2, 0, 0, 0, -1, 0},
      {"on another floor", 0, 0, 2.2, 2, 3, 0, -1, 0},
  };
  for (const EngageCase& k : engages) {
    SCOPED_TRACE(k.what);
    Reset(c, k.current);
    Reset(o, k.opponent_action);
    o.x = U(k.opponent_x);
    o.y = U(k.opponent_y);
    o.health = k.opponent_health;
    c.autoDirection = 0;
    EXPECT_EQ(c.ChooseEngageAction(148), k.result);
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.autoDirection, k.auto_after);
  }
  c.opponent = nullptr;
  EXPECT_EQ(c.ChooseEngageAction(148), 0) << "no opponent";

  // Strikes: in reach the opponent's state decides; out of reach a special model may roll for 132.
  c.opponent = &o;
  o.y = 0;
  o.health = 3;
  struct StrikeCase {
    const char* what;
    int32_t kind, opponent_action;
    double opponent_x;
    int32_t requested;
  };
  // Kind 8 meets an opponent in 160 here, where 132 does not depend on chance; its random choice
  // is checked by the seeded loop below. Health is 1 of 3 in all rows, so the 130 of kind 9 is not
  // owed to full health.
  const StrikeCase strikes[] = {
      {"in reach", 3, 0, 2.2, 125},
      {"in reach of an opponent in 160", 3, 160, 2.2, 134},
      {"a special model in reach of one in 160", 8, 160, 2.2, 132},
      {"out of reach", 3, 0, 4, 125},
      {"a special model out of reach of one in 160", 8, 160, 4, 132},
      {"kind 9 never rolls", 9, 0, 4, 130},
  };
  for (const StrikeCase& k : strikes) {
    SCOPED_TRACE(k.what);
    Reset(c);
    Reset(o, k.opponent_action);
    o.x = U(k.opponent_x);
    c.kind = k.kind;
    c.health = 1;
    c.maxHealth = 3;
    EXPECT_EQ(c.ChooseStrikeAction(125, 130), 1);
    EXPECT_EQ(Pending(c), k.requested);
  }
  // The roll: the game's rand modulo 255 below 100, only while the special model has lost health.
  c.kind = 8;
  Reset(o);
  o.x = U(4);
  int specials = 0;
  for (uint32_t seed = 1; seed <= 1101; seed += 100) {
    SeedGameRand(seed);
    // The expected action comes from the first number after the seed. The same seed is then set
    // again so the chooser draws that number too; a draw in between would part the two. 100 of 255
    // remainders, about 39 percent, give 132.
    const int32_t expected = GameRand() % 255 < 100 ? 132 : 130;
    specials += expected == 132 ? 1 : 0;
    SeedGameRand(seed);
    Reset(c);
    c.health = 1;
    c.ChooseStrikeAction(125, 130);
    EXPECT_EQ(Pending(c), expected) << seed;
  }
  // Twelve seeds are tried, and both outcomes must occur among them, or the loop would have
  // checked a single branch.
  EXPECT_GT(specials, 0);
  EXPECT_LT(specials, 12);
  SeedGameRand(5);
  const uint32_t before = GameRandState();
  Reset(c);
  // maxHealth is still 3 from the strike rows, so this is full health. Comparing the generator's
  // state shows that the roll is skipped, not merely lost; an extra draw would shift the random
  // numbers that follow.
  c.health = 3;
  c.ChooseStrikeAction(125, 130);
  EXPECT_EQ(Pending(c), 130);
  EXPECT_EQ(GameRandState(), before) << "at full health nothing is drawn";
}

}  // namespace
}  // namespace character_test
