// A player on the sample level driven by commands alone through the built action classes and the
// character's own choosers: the running leap over the gap in the first room's floor, the landing on the far
// floor, the jump at the ledge of the upper floor, the hang at its grab cell and the way off it (the climb
// onto the ledge, or letting go). The controller presses the commands by what it sees of the character,
// with the take-off point drawn from the game's rand: one seed always gives the same run.
#include <gtest/gtest.h>

#include "game/framework/game_rand.h"
#include "game/world/solid_block.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

// Ahead until the gap, the leap command from a point 4.0 to 4.28 along; once standing beyond the gap the
// ledge-jump command; at the grab cell the hold (12), and after 20 steps of it `exit_` too.
class LedgeRunController : public Controller {
 public:
  explicit LedgeRunController(uint32_t exit) : exit_(exit) {}
  void Apply(EntityRoot& entity) override {
    const auto& c = static_cast<const Character&>(entity);
    if (jump_from_ == 0) jump_from_ = 4 * kUnit + (GameRand() % 8) * 2621;
    if (c.y == 0 && c.x < 5 * kUnit) {
      entity.SetCommand(1);
      if (c.x >= jump_from_) entity.SetCommand(6);
    } else if (c.y == 0 && c.x > 8 * kUnit && c.GetCurrentActionId() == 0 && hang_ == 0) {
      entity.SetCommand(7);
    } else if (c.y > 0 && c.y < 2 * kUnit) {
      entity.SetCommand(12);
      if (++hang_ > 20) entity.SetCommand(exit_);
    }
  }

 private:
  uint32_t exit_;
  int32_t jump_from_ = 0;
  int hang_ = 0;
};

class SampleLevelLedgeRunTest : public ActionTest {
 protected:
  std::vector<StepTrace> Run(uint32_t seed, uint32_t exit) {
    Character& c = Actor({}, 1 * kUnit);
    // The second room ends the level for whoever enters it; here the run goes on in it.
    auto* room_b = dynamic_cast<SolidBlock*>(world_->FindEntityByName("room_b"));
    EXPECT_NE(room_b, nullptr);
    if (room_b != nullptr) room_b->flag = 0;
    LedgeRunController controller(exit);
    c.SetTimeOrLink(&controller);
    SeedGameRand(seed);
    std::vector<StepTrace> trace;
    for (int i = 0; i < 260; ++i) {
      trace.push_back(Trace(c, 1)[0]);
      c.UpdateRegion(0);  // as the world's step does
    }
    c.SetTimeOrLink(nullptr);
    c.x = 40 * kUnit;  // out of the way of the next run
    return trace;
  }
  static bool Same(const std::vector<StepTrace>& a, const std::vector<StepTrace>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i].action != b[i].action || a[i].flags != b[i].flags || a[i].x != b[i].x || a[i].y != b[i].y ||
          a[i].facing != b[i].facing || a[i].sounds != b[i].sounds)
        return false;
    }
    return true;
  }
};

TEST_F(SampleLevelLedgeRunTest, ThePlayerLeapsTheGapHangsAtTheLedgeAndLeavesItTheSameForOneSeed) {
  struct Case {
    const char* what;
    uint32_t exit;
    std::vector<int32_t> way_off;  // the actions from the hold on
    int32_t end_x, end_y;  // where it stands at the end
  };
  const Case cases[] = {
      {"the climb onto the ledge", 9, {95, 106, 107, 0}, 10 * kUnit + 0x6666, 2 * kUnit},  // 0.3 onto it
      {"letting go", 8, {95, 109, 54, 0}, 10 * kUnit + 0x1999, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<StepTrace> trace = Run(11, k.exit);
    size_t i = 0;
    auto next = [&trace, &i](int32_t id) {
      while (i < trace.size() && trace[i].action != id) ++i;
      return i < trace.size();
    };
    // The leap leaves the floor short of its edge and lands beyond the gap, on the far floor.
    ASSERT_TRUE(next(66));
    EXPECT_LT(trace[i].x, 5 * kUnit);
    const size_t leap = i;
    ASSERT_TRUE(next(68));
    EXPECT_GT(trace[i].x, 8 * kUnit - kUnit / 10) << "landed at the far floor's edge";
    EXPECT_EQ(trace[i].y, 0);
    for (size_t s = leap; s < i; ++s) EXPECT_EQ(trace[s].y, 0) << s;
    // Standing beyond the gap, the ledge jump runs in and jumps at the ledge, catching its grab cell.
    ASSERT_TRUE(next(42));
    EXPECT_GT(trace[i].x, 8 * kUnit);
    EXPECT_LT(trace[i].x, 10 * kUnit);
    ASSERT_TRUE(next(96));
    const size_t caught = i;
    EXPECT_EQ(trace[i].x, 10 * kUnit + 0x1999) << "0.1 ahead of the grab cell's centre";
    EXPECT_EQ(trace[i].y, 2 * kUnit - 0x1947A) << "1.58 below it";
    // It hangs there until the way off.
    ASSERT_TRUE(next(k.way_off[0]));
    for (size_t s = caught; s <= i; ++s) {
      EXPECT_EQ(trace[s].x, 10 * kUnit + 0x1999) << s;
      EXPECT_EQ(trace[s].y, 2 * kUnit - 0x1947A) << s;
    }
    std::vector<StepTrace> rest(trace.begin() + static_cast<std::ptrdiff_t>(i), trace.end());
    EXPECT_EQ(Sequence(rest), k.way_off);
    EXPECT_NEAR(trace.back().x, k.end_x, 66) << "the root motion's float steps leave a few 65536ths";
    EXPECT_EQ(trace.back().y, k.end_y);
    // Nothing on the way fell.
    for (const StepTrace& s : trace) {
      EXPECT_NE(s.action, 30);
      EXPECT_NE(s.action, 69);
      EXPECT_NE(s.action, 74);
    }

    EXPECT_TRUE(Same(Run(11, k.exit), trace)) << "one seed, one run";
  }
}

}  // namespace
}  // namespace action_test
