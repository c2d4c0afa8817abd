// The probes around the character (support, wall, ceiling, grab cells) and the scans ahead of it
// (clearance, edges, walls, ledges, wall gaps, objects), over hand-made collision maps.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "game/world/plate_switch.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

// A type-16 plate that is closed and whose target is engaged: the faced-object query counts it.
class Plate : public Entity, public PlateSwitch {
 public:
  using Entity::Entity;
  uint8_t IsClosedPlate() override { return 1; }
  uint8_t IsTargetEngaged() override { return 1; }
};

// Adds nothing to the decision fixture. The tests build a world once, then swap the map's segments
// in place and move the character, so each check must set again whatever state the previous one
// left behind.
class ProbesScansTest : public DecisionTest {};

TEST_F(ProbesScansTest, SupportComesFromTheCentreTheTrailingOrTheLeadingFoot) {
  // A floor is written as height, start x and end x, and a wall as x, bottom and top. This one is
  // a floor at height 0 from 0 to 3.
  Character& c = Alone({{0, 0, 3}}, {});
  struct Case {
    const char* what;
    double px, py;
    int32_t facing;
    uint8_t snap, keep, wall;
    double obstacle;
    int32_t action;
    uint8_t supported;
  };
  // The leading foot is 0.3 ahead of x and the trailing one about 0.2 behind. At 3.1 facing +1 the
  // trailing foot is at 2.9, still on the floor, while the centre and the leading foot (3.4) are
  // past its end. At 0.1 with the kept bit the centre is on but the trailing foot is at -0.1, so
  // support is lost unless a wall lets the leading foot, at 0.4, count.
  const Case cases[] = {
      {"the centre", 1.5, 0, 1, 0, 0, 0, 0, 0, 1},
      {"only the trailing foot", 3.1, 0, 1, 0, 0, 0, 0, 0, 1},
      {"only the leading foot", -0.1, 0, 1, 0, 0, 0, 0, 0, 1},
      {"only the leading foot, facing -1", 3.1, 0, -1, 0, 0, 0, 0, 0, 1},
      {"only the trailing foot, facing -1", -0.1, 0, -1, 0, 0, 0, 0, 0, 1},
      {"none", 3.4, 0, 1, 0, 0, 0, 0, 0, 0},
      {"kept: the centre and the trailing foot", 2.9, 0, 1, 0, 1, 0, 0, 0, 1},
      {"kept: the centre alone is not enough", 0.1, 0, 1, 0, 1, 0, 0, 0, 0},
      {"kept: a wall lets the leading foot count", 0.1, 0, 1, 0, 1, 1, 0.6, 0, 1},
      {"kept, the centre off: nothing", 3.1, 0, 1, 0, 1, 0, 0, 0, 0},
      {"0.4 above the floor without the snap", 1.5, 0.4, 1, 0, 0, 0, 0, 0, 0},
      {"0.4 above the floor with the snap", 1.5, 0.4, 1, 1, 0, 0, 0, 0, 1},
      {"0.49 below the floor it rises onto", 1.5, -0.48, 1, 0, 0, 0, 0, 0, 1},
      {"0.5 below it is gone", 1.5, -0.5, 1, 0, 0, 0, 0, 0, 0},
      {"the trailing foot just on the floor", 3.195, 0, 1, 0, 0, 0, 0, 0, 1},
      {"in 182 the trailing foot moves 0.01 ahead, off it", 3.195, 0, 1, 0, 0, 0, 0, 182, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(c, k.action);
    Place(c, k.px, k.py, k.facing);
    // 0x20000 makes the test stricter. Without it any one of the three points is enough; with it
    // the centre must be on the floor together with a foot.
    c.actionFlags = k.keep != 0 ? 0x20000 : 0;
    c.objectTestResult = k.wall;
    c.obstacleX = U(k.obstacle);
    // A value no floor here has, so the 0 expected below can only have been written by the probe.
    c.surfaceY = 12345;
    EXPECT_EQ(c.TestSupport(k.snap), k.supported);
    if (k.supported != 0 && k.wall == 0) {
      EXPECT_EQ(c.surfaceY, 0) << "the surface's height";
    }
  }
  // A leading foot past the wall is not probed: it gives the kept bit, surface or none.
  CollisionMap& map = *c.world->collisionMap;
  SetSegments(map, {{0, 1, 1.1}}, {});
  Reset(c, 0);
  Place(c, 1.05, 0, 1);  // the feet reach past both ends of the narrow floor
  // The centre at 1.05 is on the strip, the trailing foot near 0.85 is off it, and the leading
  // foot at 1.35 is beyond the wall at 1.2. The kept bit is therefore the only thing that can
  // supply the second point.
  c.actionFlags = 0x20000;
  c.objectTestResult = 1;
  c.obstacleX = U(1.2);
  EXPECT_EQ(c.TestSupport(0), 1);
  SetSegments(map, {{0, 1.2, 2}}, {});
  Place(c, 1.1, 0, 1);  // only the leading foot, at 1.4, is over a floor
  c.actionFlags = 0;
  // The wall at 1.3 now lies before the leading foot at 1.4. With the kept bit clear, a foot past
  // the wall gives no support even though there is floor under it.
  c.obstacleX = U(1.3);
  EXPECT_EQ(c.TestSupport(0), 0);
  // Once the wall result is cleared, the obstacleX of 1.3 left from before is ignored and the same
  // foot finds the floor.
  c.objectTestResult = 0;
  EXPECT_EQ(c.TestSupport(0), 1);
  // Surfaces of objects count; disabled ones do not.
  SetSegments(map, {{0, 0, 3, kObjectSegmentFlags}}, {});
  Place(c, 1.5, 0, 1);
  c.actionFlags = 0;
  EXPECT_EQ(c.TestSupport(0), 1);
  SetSegments(map, {{0, 0, 3, kSegmentMergeable}}, {});
  EXPECT_EQ(c.TestSupport(0), 0);
}

TEST_F(ProbesScansTest, AWallIsMetBetweenTheReferencePointAndTheLeadingBodyEdge) {
  Character& c = Alone({{0, -1, 6}}, {{2, 0, 2}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    double px;
    int32_t facing;
    uint32_t flags;
    double vy;
    uint8_t hit;
  };
  // The rows bracket the reach of the body's edge: 0.2 from x touches the wall at 2 and 0.4 does
  // not. Moving backwards swaps the edge that is tested, so at 2.1 facing +1 it is the rear edge
  // that meets the wall.
  const Case cases[] = {
      {"the leading edge crosses it", 1.8, 1, 0, 0, 1},
      {"short of it", 1.6, 1, 0, 0, 0},
      {"facing -1", 2.1, -1, 0, 0, 1},
      {"moving backwards meets it behind", 2.1, 1, kActionBackwards, 0, 1},
      {"moving backwards away from it", 1.8, 1, kActionBackwards, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Place(c, k.px, 0, k.facing);
    c.actionFlags = k.flags;
    c.velocityY = U(k.vy);
    // Cleared for each row because a miss must leave 0 here, while a hit must give the wall's own
    // x and not the character's or the edge's.
    c.obstacleX = 0;
    EXPECT_EQ(c.TestWallContact(), k.hit);
    EXPECT_EQ(c.obstacleX, k.hit != 0 ? U(2) : 0);
  }
  // A wall from 1.0 up is met by the high test, which 0x1000 leaves out; a low one from 0.3 to 0.9 only
  // while falling fast enough to pass its height.
  SetSegments(map, {{0, -1, 6}}, {{2, 1, 3}});
  Place(c, 1.8, 0, 1);
  c.velocityY = 0;
  c.actionFlags = 0;
  EXPECT_EQ(c.TestWallContact(), 1);
  c.actionFlags = 0x1000;
  EXPECT_EQ(c.TestWallContact(), 0);
  SetSegments(map, {{0, -1, 6}}, {{2, 0.3, 0.9}});
  c.actionFlags = 0;
  EXPECT_EQ(c.TestWallContact(), 0);
  // Only the velocity differs from the check before, so the speed of the fall alone decides
  // whether this low wall is met.
  c.velocityY = -U(0.5);
  EXPECT_EQ(c.TestWallContact(), 1);
}

TEST_F(ProbesScansTest, TheCeilingIsFoundOverTheBodysCentreUpToJustAboveItsTop) {
  Character& c = Alone({{0, -1, 6}, {1.4, -1, 6}}, {});
  Place(c, 1, 0, 1);
  int32_t height = 0;
  EXPECT_EQ(c.FindCeiling(&height), 1);
  // The height returned is the surface's less 0.05. In 16.16 that is 3276.8, cut down to 3276, and
  // the exact comparison holds the code to that rounding.
  EXPECT_EQ(height, U(1.4) - 3276);
  SetSegments(*c.world->collisionMap, {{0, -1, 6}, {1.46, -1, 6}}, {});
  EXPECT_EQ(c.FindCeiling(&height), 0) << "beyond the top's 0.05";
  SetSegments(*c.world->collisionMap, {{0, -1, 6}, {0.6, -1, 6}}, {});
  EXPECT_EQ(c.FindCeiling(&height), 0) << "a surface below the body's centre is no ceiling";
}

TEST_F(ProbesScansTest, AGrabCellIsTheNearEndOfASurfaceWithinTheRadius) {
  // A ledge two up from x 3 to 6 over a wall at x 3: cell (3, 2) faces +1, cell (6, 2) faces -1.
  Character& c = Alone({{0, -1, 10}, {2, 3, 6}}, {{3, 0, 2}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    double px;
    int32_t facing;
    int32_t dx, dy, radius;
    uint32_t flags;
    uint8_t found;
    int32_t cell_x, side;
    uint8_t below;
  };
  // The probe point is x plus dx along the facing and y plus dy. 655 is 0.01, 0x20000 is 2.0,
  // 0xE666 is about 0.9 and 0x4000 is 0.25. From 2.4 facing +1 the point is at 2.41, 0.59 from
  // cell 3 and so inside 0.9; from 3.25 with dx 0 the distance equals the radius of 0.25, which
  // the strict comparison refuses.
  const Case cases[] = {
      {"the neighbouring cell ahead", 2.4, 1, 655, 0x20000, 0xE666, 1, 1, 3, -1, 1},
      {"the far end, facing -1", 6.6, -1, 655, 0x20000, 0xE666, 1, 1, 6, 1, 0},
      {"nothing near", 1.0, 1, 655, 0x20000, 0xE666, 1, 0, 0, 0, 0},
      {"a cell facing the other way is no grab cell", 6.6, 1, 0, 0x20000, 0xE666, 1, 0, 0, 0, 0},
      {"exactly the radius away is too far", 3.25, 1, 0, 0x20000, 0x4000, 1, 0, 0, 0, 0},
      {"just inside the radius", 3.24, 1, 0, 0x20000, 0x4000, 1, 1, 3, -1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Place(c, k.px, 0, k.facing);
    c.grabCellX = c.grabCellY = 0;
    // Neither 0 nor 1, so a find that failed to write the flag would show up. It becomes 1 at cell
    // 3, which has the wall under it, and 0 at cell 6.
    c.ledgeBelow = 7;
    EXPECT_EQ(c.FindGrabCell(k.dx, k.dy, k.radius, k.flags), k.found);
    // Checked on misses as well: a failed search must clear the side to 0, while a find gives the
    // side opposite to the facing.
    EXPECT_EQ(c.probeSide, k.side);
    if (k.found != 0) {
      EXPECT_EQ(c.grabCellX, k.cell_x);
      EXPECT_EQ(c.grabCellY, 2);
      EXPECT_EQ(c.ledgeBelow, k.below);
      // The check works from the cell the search has just stored, so it has to follow a successful
      // find with the facing unchanged.
      EXPECT_EQ(c.IsLedgeAtGrabCell(1), 1);
      EXPECT_EQ(c.IsLedgeAtGrabCellMode1(), 1);
    }
  }
  // The remembered grab cell holds while its cell keeps its class, facing the character.
  Place(c, 2.4, 0, 1);
  // An assertion, because the checks after it read the remembered cell and mean nothing if none
  // was found.
  ASSERT_EQ(c.FindGrabCell(655, 0x20000, 0xE666, 1), 1);
  c.facing = -1;
  EXPECT_EQ(c.IsLedgeAtGrabCell(1), 0);
  c.facing = 1;
  SetSegments(map, {{0, -1, 10}, {2, 2, 6}}, {});
  EXPECT_EQ(c.IsLedgeAtGrabCell(1), 0) << "the surface now runs on through the cell";
  // An object's surface counts only with flags bit 0.
  SetSegments(map, {{0, -1, 10}, {2, 3, 6, kObjectSegmentFlags}}, {});
  EXPECT_EQ(c.FindGrabCell(655, 0x20000, 0xE666, 2), 0);
  EXPECT_EQ(c.FindGrabCell(655, 0x20000, 0xE666, 1), 1);
}

TEST_F(ProbesScansTest, LedgesAboveAndBelowMoveTheGrabCellTwoRows) {
  Character& c = Alone({{0, -1, 10}, {2, 2, 6}, {4, 2, 6}}, {{2, 3, 4}});
  Place(c, 1, 0, 1);
  // These searches start from the stored grab cell and not from the character's position, so the
  // test sets it by hand.
  c.grabCellX = 1;
  c.grabCellY = 0;
  EXPECT_EQ(c.FindLedgeAbove(), 1);
  EXPECT_EQ(c.grabCellX, 2) << "one cell along to the ledge";
  EXPECT_EQ(c.grabCellY, 2);
  EXPECT_EQ(c.probeSide, -1);
  // The second search starts at (2, 2), where the first one ended, and goes straight up to (2, 4)
  // with no step along.
  EXPECT_EQ(c.FindLedgeAbove(), 1);
  EXPECT_EQ(c.grabCellY, 4);
  EXPECT_EQ(c.ledgeBelow, 1) << "the wall under the upper ledge";
  EXPECT_EQ(c.FindLedgeBelow(), 1);
  EXPECT_EQ(c.grabCellY, 2);
  EXPECT_EQ(c.ledgeBelow, 0);
  // A miss still moves the cell, from row 2 to row 0, and clears probeSide. That cleared side is
  // what makes the next call leave the cell where it is.
  EXPECT_EQ(c.FindLedgeBelow(), 0) << "nothing two rows under the lower ledge";
  EXPECT_EQ(c.probeSide, 0);
  EXPECT_EQ(c.grabCellY, 0);
  EXPECT_EQ(c.FindLedgeBelow(), 0) << "without a ledge side the cell stays";
  EXPECT_EQ(c.grabCellY, 0);

  // Without a ledge the search still answers 1, the cell moved two up and two along.
  c.grabCellX = 6;
  c.grabCellY = 0;
  // The return value does not tell a ledge from none, so a caller has to look at probeSide, which
  // is 0 here.
  EXPECT_EQ(c.FindLedgeAbove(), 1);
  EXPECT_EQ(c.probeSide, 0);
  EXPECT_EQ(c.grabCellX, 8);
  EXPECT_EQ(c.grabCellY, 2);
}

TEST_F(ProbesScansTest, TheDistanceToALedgeAndTheMoveThereEndShortOfItsCentre) {
  // Action 5 needs an animation, since the move to the ledge is spread over the steps that
  // animation has left. The script is set before the character enters the action.
  Scripts()[5].setup = [](CharacterAction& a) { a.SetAnimation("Walk", 0x10000); };
  Character& c = Alone({{0, -1, 10}}, {});
  c.grabCellX = 3;
  struct Case {
    double px;
    int32_t facing;
    int32_t distance;
  };
  // The distance runs to a point 0.1 past the cell along the facing: 3.1 facing +1 and 2.9 facing
  // -1. It is signed, so from 3.5 facing +1, with that point already behind, it is -0.4.
  for (const Case& k : {Case{2.5, 1, U(3.1) - U(2.5)}, Case{3.5, -1, U(3.5) - U(2.9)}, Case{3.5, 1, U(3.1) - U(3.5)}}) {
    Place(c, k.px, 0, k.facing);
    EXPECT_NEAR(c.GetDistanceToLedge(), k.distance, 1) << k.px << " " << k.facing;
  }

  Place(c, 2.5, 0, 1);
  Enter(c, 5);
  // Set again after entering the action, so that the 0.4 expected below is measured from exactly
  // 2.5.
  c.x = U(2.5);
  c.actionFlags = kActionWallResponse;
  // The steps left in the animation. The velocity is a whole number of units per step, so its
  // product with this count only comes near the distance, hence the tolerance below.
  const int32_t remaining = c.GetAnimationStepLength() - c.GetAnimationStep();
  c.StartMoveToLedge();
  // 0.4 to 0.1 short of the cell's centre over the animation's rest.
  EXPECT_NEAR(static_cast<double>(c.actionVelocityX) * remaining, U(0.4), 0.02 * 65536);
  // Compared whole and not as a single bit: starting the move must also drop the wall response
  // that was set above.
  EXPECT_EQ(c.actionFlags, kActionUseVelocityX);
  // A marker value. The flag set by the first call is still there, so the second call must not
  // work out the velocity again.
  c.actionVelocityX = 5;
  c.StartMoveToLedge();
  EXPECT_EQ(c.actionVelocityX, 5) << "a move under way is left alone";

  // x goes to the nearest cell, a half going up: 2.5 becomes 3 and 2.49 becomes 2. y goes down in
  // both checks: -0.5 becomes -1 and 0.2 becomes 0.
  Place(c, 2.5, -0.5, 1);
  c.SnapToCell();
  EXPECT_EQ(c.x, U(3));
  EXPECT_EQ(c.y, U(-1));
  Place(c, 2.49, 0.2, 1);
  c.SnapToCell();
  EXPECT_EQ(c.x, U(2));
  EXPECT_EQ(c.y, 0);
}

TEST_F(ProbesScansTest, TheClearanceAheadIsWhereTheFloorEnds) {
  // A floor from 0 to 5 (cells 1 to 4 floored across); a second one far right reaching the end of 16.16.
  Character& c = Alone({{0, 0, 5}, {0, 32760, 32767.99}}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    double px;
    int32_t facing;
    double maximum;  // negative: no limit
    int32_t clearance;
  };
  // Two results are easy to confuse: 0 means there is no floor ahead at all, while -1 means no end
  // was met within the limit. From 4.6 with a limit of 0.5 the end at 5 is 0.4 away and is
  // reported; from 1 with a limit of 2 the floor goes on past 3, giving -1.
  const Case cases[] = {
      {"to the floor's end", 1, 1, -1, U(4)},
      {"to the floor's start, facing -1", 4, -1, -1, U(4)},
      {"within the limit", 1, 1, 4.5, U(4)},
      {"the floor runs past the limit", 1, 1, 2, -1},
      {"a short limit with floor beyond it", 1, 1, 0.5, -1},
      {"a short limit reaching the end", 4.6, 1, 0.5, U(0.4)},
      {"past the end", 5.3, 1, -1, 0},
      {"a short limit, the next cell empty", 5.3, 1, 0.2, 0},
      {"a limit of 0 stops before the first cell", 1, 1, 0, -1},
      {"the floor runs to the edge of the cells", 32761, 1, -1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Place(c, k.px, 0, k.facing);
    // No limit is the raw value -1, which is why it is not passed through U: that would scale it
    // to -65536.
    EXPECT_EQ(c.GetClearanceAhead(k.maximum < 0 ? -1 : U(k.maximum), 3), k.clearance);
  }

  // A wall ahead: no clearance, as with a floor running on; the edge distance tells the two apart.
  SetSegments(map, {{0, 0, 5}}, {{3, 0, 2}});
  Place(c, 1, 0, 1);
  EXPECT_EQ(c.GetClearanceAhead(-1, 3), -1);
  // The wall at 3 is 2.0 ahead of x 1. Together with the clearance of -1 this tells a caller that
  // the way is blocked and not open.
  EXPECT_EQ(c.GetDistanceToEdgeAhead(-1, 3), U(2));
  EXPECT_EQ(c.GetDistanceToEdgeAhead(U(1.5), 3), -1) << "beyond the limit";
  SetSegments(map, {{0, 0, 5}}, {});
  EXPECT_EQ(c.GetDistanceToEdgeAhead(-1, 3), -1) << "a floor's end is no edge";
  // An object's wall counts only with flags bit 1.
  SetSegments(map, {{0, 0, 5}}, {{3, 0, 2, kObjectSegmentFlags}});
  EXPECT_EQ(c.GetDistanceToEdgeAhead(-1, 1), -1);
  EXPECT_EQ(c.GetDistanceToEdgeAhead(-1, 2), U(2));
}

TEST_F(ProbesScansTest, TheWallAheadAndTheCellInFrontOfIt) {
  Character& c = Alone({{0, -1, 10}}, {{3, 0, 4}});
  CollisionMap& map = *c.world->collisionMap;
  // A value to be overwritten; a scan that stops at its limit also writes it, with kScanLimit in
  // place of a cell class.
  int32_t before = 99;
  Place(c, 1, 0, 1);
  EXPECT_EQ(c.GetDistanceToWallAhead(-1, &before, 1), U(2));
  EXPECT_EQ(before, kCellFloorBoth);
  EXPECT_EQ(c.GetDistanceToWallAhead(U(1.5), &before, 1), -1);
  EXPECT_EQ(before, kScanLimit);
  Place(c, 5, 0, -1);
  EXPECT_EQ(c.GetDistanceToWallAhead(-1, &before, 1), U(2));
  SetSegments(map, {{0, -1, 2}}, {{3, 0, 4}});
  Place(c, 1, 0, 1);
  EXPECT_EQ(c.GetDistanceToWallAhead(-1, &before, 1), U(2));
  EXPECT_EQ(before, kCellFloorLeft) << "the floor ends in the cell before the wall";
  // The floor ends 1.0 ahead and the wall stands 2.0 ahead, so the result shows which of the two
  // is measured.
  EXPECT_EQ(c.GetGapDistanceAhead(U(2.5), 1), U(2)) << "the gap jump measures to the wall";
}

TEST_F(ProbesScansTest, ALedgeAheadIsTheNearEndOfAFloorTwoUpOrTheTopOfAWall) {
  Character& c = Alone({{0, -1, 10}, {2, 3, 6}}, {{3, 0, 2}});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    double px;
    int32_t facing;
    double maximum;
    uint32_t flags;
    int32_t distance;
    int32_t cell_x, side;
    uint8_t below;
  };
  // A failed scan still leaves grabCellX at the cell where it stopped: 3 with a limit of 1.5, and
  // 2, the first cell ahead, with a limit of 0. The cell is a ledge only if the distance is not
  // -1.
  const Case cases[] = {
      {"ahead over its wall", 1, 1, -1, 1, U(2), 3, -1, 1},
      {"facing -1, the floor's other end", 8, -1, -1, 1, U(2), 6, 1, 0},
      {"beyond the limit", 1, 1, 1.5, 1, -1, 3, kScanLimit, 0},
      {"a limit of 0", 1, 1, 0, 1, -1, 2, kScanLimit, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Place(c, k.px, 0, k.facing);
    c.ledgeBelow = 0;
    EXPECT_EQ(c.FindLedgeAhead(k.maximum < 0 ? -1 : U(k.maximum), k.flags), k.distance);
    EXPECT_EQ(c.grabCellX, k.cell_x);
    EXPECT_EQ(c.grabCellY, 2);
    EXPECT_EQ(c.probeSide, k.side);
    EXPECT_EQ(c.ledgeBelow, k.below);
  }
  // A wall top with nothing on it stops the scan, which then finds no ledge.
  SetSegments(map, {{0, -1, 10}}, {{3, 0, 2}});
  Place(c, 1, 0, 1);
  // The distance is -1, as when the limit is reached; probeSide tells the two apart, holding
  // kCellEmpty here and kScanLimit there.
  EXPECT_EQ(c.FindLedgeAhead(-1, 1), -1);
  EXPECT_EQ(c.grabCellX, 3);
  EXPECT_EQ(c.probeSide, kCellEmpty);
}

TEST_F(ProbesScansTest, ALedgeIsReachableWhenTheFloorEndsNoMoreThanOneUnitBeforeIt) {
  Character& c = Alone({{0, -1, 10}}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    double floor_end;
    uint8_t reachable;
  };
  // The ledge's cell is 2.4 ahead of x 0.6.
  const Case cases[] = {
      {"the floor runs under the ledge", 10, 1},
      {"it ends 1.0 before the ledge", 2, 1},
      {"it ends 2.0 before the ledge", 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, {{0, -1, k.floor_end}, {2, 3, 6}}, {});
    Place(c, 0.6, 0, 1);
    int32_t d = 0;
    EXPECT_EQ(c.CanReachLedgeAhead(&d), k.reachable);
    // The distance is written even when the ledge is out of reach because of the gap. It is a
    // difference of two converted values, since converting 2.4 directly could be a unit off.
    EXPECT_EQ(d, U(3) - U(0.6));
  }
  SetSegments(map, {{0, -1, 10}, {2, 4, 6}}, {});
  int32_t d = 0;
  EXPECT_EQ(c.CanReachLedgeAhead(&d), 0) << "3.4 away is beyond 2.5";
  // With no ledge inside the range the distance is -1, unlike the row above where a ledge was
  // found but the floor ended too early.
  EXPECT_EQ(d, -1);
}

TEST_F(ProbesScansTest, AWallGapIsALedgeLookedForBackFromTheWall) {
  Character& c = Alone({}, {});
  CollisionMap& map = *c.world->collisionMap;
  struct Case {
    const char* what;
    std::vector<MapSegment> floors;
    uint8_t check;
    uint8_t result;
    int32_t side;         // probeSide after
    int32_t ledge_distance;
  };
  // A wall at 3; the ledge back from it is the end of a floor two up at 1 (cell 1 ends it going right).
  const Case cases[] = {
      {"floor to the wall, ledge behind", {{0, -1, 10}, {2, -1, 1}}, 1, 1, 1, U(2.99) - U(1)},
      {"no ledge back from the wall", {{0, -1, 10}}, 1, 1, 0, -1},
      {"the class check: a gap before the wall", {{0, -1, 1}, {2, -1, 1}}, 1, 0, 0, 0},
      {"without the check the gap is no matter", {{0, -1, 1}, {2, -1, 1}}, 0, 1, 1, U(2.99) - U(1)},
      {"the class check: a floor starting before the wall", {{0, 2.5, 10}, {2, -1, 1}}, 1, 0, 0, 0},
      {"the class check: a floor ending toward the facing", {{0, -1, 2}, {2, -1, 1}}, 1, 1, 1, U(2.99) - U(1)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetSegments(map, k.floors, {{3, 0, 4}});
    Place(c, 1, 0, 1);
    c.probeSide = 0;
    int32_t wall = 0, ledge = 0;
    EXPECT_EQ(c.FindWallGap(&wall, &ledge, k.check), k.result);
    // The distance to the wall, 3 less 1, is written even when the class check then refuses the
    // gap.
    EXPECT_EQ(wall, U(2));
    // The look back is done by moving and turning the character itself, so both must be restored,
    // on the refused rows too.
    EXPECT_EQ(c.x, U(1)) << "the position is put back";
    EXPECT_EQ(c.facing, 1) << "so is the facing";
    if (k.result != 0) {
      EXPECT_EQ(c.probeSide, k.side);
      EXPECT_NEAR(ledge, k.ledge_distance, 1);
    }
  }
  SetSegments(map, {{0, -1, 10}}, {{4, 0, 4}});
  int32_t wall = 0, ledge = 0;
  EXPECT_EQ(c.FindWallGap(&wall, &ledge, 0), 0) << "a wall 3.0 ahead is beyond 2.5";
}

TEST_F(ProbesScansTest, ObjectsAheadTheUseCandidateAndTheExit) {
  // Built step by step and not with Alone, because the trap and the plate have to be in the level
  // before Finish.
  World& world = Begin();
  Character& c = Add(world, U(1), 0);
  auto* trap = new world_test::RecordingEntity(21, &world);
  trap->x = U(3);
  trap->w = U(0.5);
  trap->h = U(1);
  auto* plate = new Plate(16, &world);
  plate->x = U(2);
  plate->w = U(0.5);
  plate->h = U(0.1);
  plate->visible = 1;
  ASSERT_TRUE(world.level->AddEntity(trap));
  ASSERT_TRUE(world.level->AddEntity(plate));
  Finish(world, {{0, -1, 10}}, {});
  Place(c, 1, 0, 1);

  Entity* found = nullptr;
  // Measured to the object's x, 2 less 1, and not to its centre, unlike the use candidate and the
  // exit further down.
  EXPECT_EQ(c.FindObjectAhead(&found), U(1));
  EXPECT_EQ(found, plate) << "the nearer of the two";
  // Only the nearest object is looked at, so a nearer one of another type hides the trap at 3.
  EXPECT_EQ(c.GetDistanceToType21ObjectAhead(), -1) << "the nearest is the plate";
  EXPECT_EQ(c.GetClearanceWithObjects(U(5)), -1) << "the plate does not block the way";
  plate->x = U(4);
  EXPECT_EQ(c.GetDistanceToType21ObjectAhead(), U(2));
  EXPECT_EQ(c.GetClearanceWithObjects(U(5)), U(2)) << "the trap within the limit blocks the way";
  // The limit is exclusive: the trap is exactly 2.0 ahead and is not counted.
  EXPECT_EQ(c.GetClearanceWithObjects(U(2)), -1) << "the trap at the limit does not";
  SetSegments(*world.collisionMap, {{0, -1, 2}}, {});
  // The nearer obstacle wins: the floor's end is 1.0 ahead and the trap 2.0.
  EXPECT_EQ(c.GetClearanceWithObjects(U(5)), U(1)) << "the floor ends before the trap";
  c.facing = -1;
  // Also shows that the output pointer may be null when only the distance is wanted.
  EXPECT_EQ(c.FindObjectAhead(nullptr), -1);

  c.facing = 1;
  EXPECT_EQ(c.GetDistanceToUseCandidateAhead(), -1) << "none";
  c.useCandidate = trap;  // centre 3.25
  c.exitObject = trap;
  EXPECT_EQ(c.GetDistanceToUseCandidateAhead(), U(2.25));
  EXPECT_EQ(c.GetDistanceToExitAhead(), U(2.25));
  // The centre must be strictly ahead; at equal x the answer is -1 and not 0.
  c.x = U(3.25);
  EXPECT_EQ(c.GetDistanceToExitAhead(), -1) << "its centre at x is not ahead";
  c.facing = -1;
  // Facing -1 the distance is still positive: 4 less the centre at 3.25 is 0.75.
  c.x = U(4);
  EXPECT_EQ(c.GetDistanceToUseCandidateAhead(), U(0.75));
}

}  // namespace
}  // namespace character_test
