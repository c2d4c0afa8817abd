// What the motion step's probes lead to: landings and falls, the teeter at a floor's edge, the bump
// against a ceiling and the answers to a wall.
#include <gtest/gtest.h>

#include "game/character/action_registry.h"
#include "tests/game/character/decision_fixture.h"

namespace character_test {
namespace {

class ResponsesTest : public DecisionTest {};

// Tells a landing from a knock-down. The knock-down rows leave open which action follows and only
// require that it is none of these four.
bool IsLanding(int32_t id) { return id == 76 || id == 80 || id == 81 || id == 166; }

TEST_F(ResponsesTest, ALandingFollowsTheHeightOfTheFall) {
  Character& c = Alone({{0, -1, 10}}, {});
  struct Case {
    const char* what;
    double fall;
    int32_t fall_action, health;
    uint8_t wall, level_one;
    int32_t requested;  // 0: a knock-down (no landing action)
  };
  // The height is the start of the fall less the surface, here 0, so 2.9 gives 76 and exactly 3.0
  // already gives the hard landing 166. At 3.0 the last health point is enough to turn the landing
  // into a knock-down, as is an earlier edge fall (83). A start below the surface (-1) still
  // counts as a short fall.
  const Case cases[] = {
      {"a short fall", 2.9, 0, 3, 0, 0, 76},
      {"a short fall against a wall", 2.9, 0, 3, 1, 0, 80},
      {"onto a higher floor", -1, 0, 3, 0, 0, 76},
      {"the first landing on level one", 1, 0, 3, 0, 1, 81},
      {"exactly 3.0 is a hard landing", 3, 0, 3, 0, 0, 166},
      {"a hard landing on the last point knocks down", 3, 0, 1, 0, 0, 0},
      {"a hard landing after an edge fall knocks down", 4, 83, 3, 0, 0, 0},
      {"5.0 knocks down", 5, 0, 3, 0, 0, 0},
      {"down already", 1, 0, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(c);
    c.actionFlags = kActionGroundResponseB;
    c.supported = 1;
    c.surfaceY = 0;
    // Starting 0.1 above the surface and still moving down makes the two checks after the call
    // mean something: both values must be changed to reach 0.
    c.y = U(0.1);
    c.velocityY = -U(0.2);
    c.fallStartY = U(k.fall);
    c.fallAction = k.fall_action;
    c.health = k.health;
    c.objectTestResult = k.wall;
    c.levelOneFlag = k.level_one;
    c.RespondToGround();
    EXPECT_EQ(c.y, 0) << "on the surface";
    EXPECT_EQ(c.velocityY, 0);
    if (k.requested != 0) {
      EXPECT_EQ(Pending(c), k.requested);
    } else {
      EXPECT_FALSE(IsLanding(Pending(c)));
    }
    // Only the level-one row sets this flag, so that row shows it is used up by the landing that
    // answers 81.
    EXPECT_EQ(c.levelOneFlag, 0);
  }
  // Without the landing bit the character is only put on the surface.
  Reset(c);
  c.actionFlags = kActionGroundResponseA;
  c.y = U(0.1);
  c.RespondToGround();
  EXPECT_EQ(c.y, 0);
  EXPECT_EQ(Pending(c), -1);
}

TEST_F(ResponsesTest, LosingTheGroundFallsTeetersOrKeepsTheJump) {
  Character& c = Alone({{0, 0, 3}}, {});
  struct Case {
    const char* what;
    int32_t action, health;
    double px, py, feet_width;
    int32_t facing;
    int32_t requested;
  };
  // The floor ends at 3 and starts at 0. At x = 3 the drop lies on the positive side, so facing 1
  // looks at it (83) and facing -1 has it behind (84); at x = 0 the two swap. Only the engaged
  // action 118 teeters. With feet 0.1 wide, a height of 0.01 still counts as standing on the whole
  // unit, while 0.03 falls.
  const Case cases[] = {
      {"falls", 0, 3, 5, 0.1, 0.5, 1, 30},
      {"down: the fall of the defeated", 0, 0, 5, 0.1, 0.5, 1, 182},
      {"the jump goes on", 25, 3, 5, 0.1, 0.5, 1, -1},
      {"narrow feet on a whole unit stay", 0, 3, 5, 0.01, 0.1, 1, -1},
      {"narrow feet off a whole unit fall", 0, 3, 5, 0.03, 0.1, 1, 30},
      {"engaged over the floor's end, the drop ahead", 118, 3, 3, 0.1, 0.5, 1, 83},
      {"engaged over the floor's end, the drop behind", 118, 3, 3, 0.1, 0.5, -1, 84},
      {"engaged over the floor's start, the drop ahead", 118, 3, 0, 0.1, 0.5, -1, 83},
      {"engaged over the floor's start, the drop behind", 118, 3, 0, 0.1, 0.5, 1, 84},
      {"engaged over nothing", 118, 3, 5, 0.1, 0.5, 1, 82},
      {"engaged over the floor", 118, 3, 1, 0.1, 0.5, 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(c, k.action);
    c.actionFlags = kActionGroundResponseA;
    c.supported = 0;
    c.health = k.health;
    c.x = U(k.px);
    c.y = U(k.py);
    c.facing = k.facing;
    // The feet lie evenly about x: a width of 0.5 reaches from -0.25 to 0.25.
    c.feetBoxLeft = -U(k.feet_width / 2);
    c.feetBoxRight = U(k.feet_width / 2);
    c.RespondToGround();
    EXPECT_EQ(Pending(c), k.requested);
  }
  // A wall cell is no support either.
  SetSegments(*c.world->collisionMap, {{0, 0, 3}}, {{1, 0, 2}});
  Reset(c, 118);
  // The same place and action as the last row of the table, which kept its footing there. Only the
  // wall segment differs, and the answer becomes 82, as over nothing.
  c.x = U(1);
  c.y = 0;
  EXPECT_EQ(c.CheckEdgeSupport(), 1);
  EXPECT_EQ(Pending(c), 82);
}

TEST_F(ResponsesTest, ACeilingStopsTheRiseWithTheBodysTopAgainstIt) {
  Character& c = Alone({{0, -1, 10}, {1.5, -1, 10}}, {});
  Reset(c);
  c.y = U(0.2);
  c.velocityY = U(0.3);
  c.BumpCeiling();
  EXPECT_EQ(c.velocityY, 0);
  // The body is 1.4 high and its top is held 0.05 under the ceiling; 3276 is 0.05 * 65536 cut to a
  // whole number. From y = 0.2 the top stood at 1.6, so the character is moved down to about 0.05.
  EXPECT_EQ(c.y, U(1.5) - 3276 - U(1.4));
  EXPECT_EQ(Pending(c), 109);
  Reset(c);
  // Here the top is at 1.4, 0.1 below the ceiling, which is outside the 0.05 reach, so the rise
  // goes on.
  c.y = 0;
  c.velocityY = U(0.3);
  c.BumpCeiling();
  EXPECT_EQ(c.velocityY, U(0.3)) << "no ceiling within 0.05 of the top";
  EXPECT_EQ(Pending(c), -1);
}

TEST_F(ResponsesTest, AWallStopsTheCharacterAgainstItAndTheActionsFlagsAnswer) {
  // A wall at 2 with a ledge two up behind it, over a floor; the climb test looks for that gap.
  Character& c = Alone({{0, -1, 10}, {2, -1, 1}}, {{2, 0, 4}});
  struct Case {
    const char* what;
    uint32_t flags;
    int32_t action;
    double obstacle;
    bool climb_command;
    bool type31;
    int32_t requested;
    double x_after;
  };
  // Facing the wall, x ends 0.3 short of the obstacle: 2 gives 1.7 and 2.1 gives 1.8, even in rows
  // that request no action. With the back against it the distance is 0.2 on the other side, so 1.2
  // gives 1.4. Backwards in 33 or standing leaves x at 1.5. The climb (43) needs both its command
  // and a wall on a whole unit; otherwise the answer is 73.
  const Case cases[] = {
      {"answer 11", 0x200000, 0, 2, false, false, 11, 1.7},
      {"answer 9", 0x2000, 0, 2, false, false, 9, 1.7},
      {"no 9 beside a type-31 object", 0x2000, 0, 2, false, true, -1, 1.7},
      {"answer 10", 0x1000000, 0, 2, false, false, 10, 1.7},
      {"answer 0", 0x4000, 5, 2, false, false, 0, 1.7},
      {"the climb without its command", 0x8000, 0, 2, false, false, 73, 1.7},
      {"the climb into the gap", 0x8000, 0, 2, true, false, 43, 1.7},
      {"the climb off a whole unit", 0x8000, 0, 2.1, true, false, 73, 1.8},
      {"no answer", 0, 0, 2, false, false, -1, 1.7},
      {"backwards in 33", kActionBackwards, 33, 2, false, false, 34, 1.5},
      {"backwards standing", kActionBackwards, 0, 2, false, false, 35, 1.5},
      {"backwards elsewhere: the back against it", kActionBackwards | 0x200000, 5, 1.2, false, false, 11, 1.4},
  };
  Entity other(31, c.world);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Reset(c, k.action);
    c.x = U(1.5);
    c.facing = 1;
    c.velocityX = 77;
    c.actionFlags = k.flags;
    c.objectTestResult = 1;
    c.obstacleX = U(k.obstacle);
    c.type31Object = k.type31 ? &other : nullptr;
    c.LatchCommands();
    if (k.climb_command) c.SetCommand(6);
    c.RespondToWall();
    EXPECT_EQ(Pending(c), k.requested);
    EXPECT_EQ(c.x, U(k.x_after));
  }
  // Without a wall contact nothing happens.
  Reset(c);
  c.x = U(1.5);
  c.objectTestResult = 0;
  // With a wall contact this flag alone would request 11, so the missing contact is what keeps the
  // character still.
  c.actionFlags = 0x200000;
  c.RespondToWall();
  EXPECT_EQ(Pending(c), -1);
  EXPECT_EQ(c.x, U(1.5));
}

}  // namespace
}  // namespace character_test
