// A character on the sample level driven by commands alone, through the built action classes and the
// character's own choosers: the walk and run along the first floor, the stops, the turns from standing,
// the run off the floor's edge, and the climb onto the upper floor of the second room.
#include <gtest/gtest.h>

#include "game/character/actions/action_setup_table.h"
#include "game/framework/game_rand.h"
#include "game/world/solid_block.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class SampleLevelChainTest : public ActionTest {
 protected:
  // From x = 1 facing +1: ahead, released, behind pressed, then (turned) ahead, released, behind pressed,
  // and ahead held to the edge of the floor at x = 5.
  std::vector<StepTrace> RunTheFirstFloor(uint32_t seed) {
    SeedGameRand(seed);
    Character& c = Actor(Commands({{{}, 5}, {{1}, 40}, {{}, 40}, {{3}, 3}, {{}, 40}, {{3}, 60}, {{}, 40},
                                   {{1}, 3}, {{}, 30}, {{1}, 120}}),
                         1 * kUnit);
    std::vector<StepTrace> trace = Trace(c, 420);
    c.x = 40 * kUnit;  // out of the way of the next run
    return trace;
  }
  static bool SameSteps(const std::vector<StepTrace>& a, const std::vector<StepTrace>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].action != b[i].action || a[i].flags != b[i].flags || a[i].speed != b[i].speed || a[i].x != b[i].x ||
          a[i].y != b[i].y || a[i].facing != b[i].facing || a[i].sounds != b[i].sounds)
        return false;
    }
    return true;
  }
};

TEST_F(SampleLevelChainTest, CommandsWalkRunStopTurnAndRunOffTheFloorsEdgeTheSameForOneSeed) {
  const std::vector<StepTrace> trace = RunTheFirstFloor(7);
  EXPECT_EQ(SequenceHead(trace, 25),
            (std::vector<int32_t>{0, 1, 20, 21, 22, 23, 0, 6, 7, 0, 1, 20, 21, 22, 23, 0, 6, 7, 0, 1, 20, 21, 22,
                                  30, 74}));

  // Each action starts with its own flags (standing flips its backwards bit on every step).
  for (size_t i = 1; i < trace.size(); ++i) {
    const int32_t id = trace[i].action;
    if (id == trace[i - 1].action || id == 74) continue;
    const uint32_t own = kActionSetups[static_cast<size_t>(id)].flags;
    EXPECT_EQ(trace[i].flags, id == 0 ? own ^ kActionBackwards : id == 30 ? own & ~0x3u : own) << i << ": " << id;
    EXPECT_EQ(trace[i].speed, static_cast<float>(0x13333) / 65536.0f) << id;
  }

  // The turns face the other way from their second half; the walks go the way the character faces.
  std::vector<int32_t> facings;
  for (size_t i = 1; i < trace.size(); ++i) {
    if (trace[i].action == 7 && trace[i - 1].action == 6) facings.push_back(trace[i].facing);
  }
  EXPECT_EQ(facings, (std::vector<int32_t>{-1, 1}));
  for (size_t i = 1; i < trace.size(); ++i) {
    if (trace[i].action == 21) {
      EXPECT_GT(int64_t{trace[i].x - trace[i - 1].x} * trace[i].facing, 0) << i;
    }
  }
  // The stop that faces the wall halts short of it; the last run leaves the floor at its edge.
  size_t fall = 0;
  while (fall < trace.size() && trace[fall].action != 30) ++fall;
  ASSERT_LT(fall, trace.size());
  EXPECT_GT(trace[fall].x, 5 * kUnit);
  EXPECT_LT(trace[fall - 1].x, 5 * kUnit + kUnit / 4);
  for (const StepTrace& s : trace) EXPECT_GT(s.x, -kUnit / 2) << "clear of the wall at -1";

  EXPECT_TRUE(SameSteps(RunTheFirstFloor(7), trace)) << "one seed, one run";
}

TEST_F(SampleLevelChainTest, TheClimbCommandUnderTheUpperFloorsEndClimbsOntoIt) {
  Actor({}, 1 * kUnit);
  // The second room ends the level for whoever enters it; here the character stays to climb.
  auto* room_b = dynamic_cast<SolidBlock*>(world_->FindEntityByName("room_b"));
  ASSERT_NE(room_b, nullptr);
  room_b->flag = 0;
  struct Case {
    double x;
    uint32_t facing_word;
    int32_t on_x;  // where the climb leaves the character: 0.1 past the floor's end
  };
  const Case cases[] = {{9.5, 1, 10 * kUnit + 0x1999}, {9.9, 1, 10 * kUnit + 0x1999},
                        {12.3, 0, 12 * kUnit - 0x1999}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.x);
    Character& c = Actor(Commands({{{}, 3}, {{6}, 2}}), static_cast<int32_t>(k.x * kUnit), 0, 3, k.facing_word);
    const std::vector<StepTrace> trace = Trace(c, 50);
    EXPECT_EQ(SequenceHead(trace, 4), (std::vector<int32_t>{0, 37, 38, 39}));
    EXPECT_EQ(c.x, k.on_x);
    c.x = 40 * kUnit;
  }
}

}  // namespace
}  // namespace action_test
