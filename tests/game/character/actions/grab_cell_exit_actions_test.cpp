// Ways out of the grab cell: each exit's way on, the drops and the push off without ground, and the way
// onto the ledge that answers walls once its centre is past the grab cell.
#include <gtest/gtest.h>

#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class GrabCellExitActionsTest : public ActionTest {};

TEST_F(GrabCellExitActionsTest, TheExitsRunOnToTheirEndsAndTheDropsFallWithoutGround) {
  struct Case {
    int32_t first;
    int32_t y;  // 3: in the air
    std::vector<int32_t> prefix;
  };
  const Case cases[] = {
      {104, 0, {104, 0}},  {105, 0, {105, 21}}, {106, 0, {106, 107, 0}}, {107, 0, {107, 0}},
      {108, 0, {108, 38}}, {109, 3, {109, 74}}, {110, 3, {110, 74}},     {111, 3, {111, 30}},
      {112, 0, {112, 21}}, {113, 0, {113, 25}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    Character& c = ActorIn(k.first, {}, 1, 2 * kUnit, 3, k.y * kUnit);
    EXPECT_EQ(SequenceHead(Trace(c, 40), k.prefix.size()), k.prefix);
  }
}

TEST_F(GrabCellExitActionsTest, TheDropLandsOnTheLedgeBelowItsGrabCellOnlyWhileLettingGo) {
  // Hanging two cells above the sample level's ledge (cell 10, 2).
  for (bool letting_go : {false, true}) {
    SCOPED_TRACE(letting_go);
    Character& c = ActorIn(109, letting_go ? Commands({{{8}, 40}}) : Commands({}));
    c.grabCellX = 10;
    c.grabCellY = 4;
    c.probeSide = -1;
    EXPECT_EQ(SequenceHead(Trace(c, 40), 2), (std::vector<int32_t>{109, letting_go ? 55 : 54}));
  }
}

TEST_F(GrabCellExitActionsTest, TheWayOntoTheLedgeAnswersWallsOnceItsCentreIsPastTheGrabCell) {
  struct Case {
    uint32_t facing_word;
    int32_t past;  // of the centre beyond the grab cell's x, along the facing
    bool flagged;
  };
  const Case cases[] = {{1, 0, false}, {1, 1, true}, {1, -1, false}, {0, 0, false}, {0, 1, true}, {0, -1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "facing word " << k.facing_word << ", past " << k.past);
    Character& c = ActorIn(105, {}, k.facing_word);
    Trace(c, 1);
    int32_t cx = 0, cy = 0;
    c.GetCenter(&cx, &cy);
    // The grab cell one unit from the centre; the character then moved to put its centre `past` beyond.
    c.grabCellX = (cx >> 16) + 1;
    c.grabCellY = 1;
    c.x += c.grabCellX * kUnit - cx + c.facing * k.past;
    c.actionFlags = 0x2021;
    Trace(c, 1);
    c.GetCenter(&cx, &cy);
    ASSERT_EQ(cx - c.grabCellX * kUnit, c.facing * k.past) << "the centre did not move in the step";
    EXPECT_EQ(c.actionFlags, k.flagged ? 0x2021u | 0x1008u : 0x2021u);
  }
}

}  // namespace
}  // namespace action_test
