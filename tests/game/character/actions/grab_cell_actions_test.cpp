// Hanging at the grab cell: the holds that give up without a ledge, the blends and follow-ups by the
// action before, the catch's decision and its climb asked for on entry, the swing and the hold behind
// that stay without an end, the shifts and their sound.
#include <gtest/gtest.h>

#include "game/framework/guest_data.h"
#include "game/world/solid_block.h"
#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class GrabCellActionsTest : public ActionTest {
 protected:
  // The actor in `from` for a step, then in `id`.
  Character& ActorInAfter(int32_t from, int32_t id, std::vector<std::vector<uint32_t>> commands = {}) {
    commands.insert(commands.begin(), std::vector<uint32_t>{});
    Character& c = ActorIn(from, std::move(commands));
    Trace(c, 1);
    Request(c, id);
    return c;
  }
};

TEST_F(GrabCellActionsTest, TheHoldsThatReTestTheLedgeLeaveInTheirFirstStepWithoutOne) {
  struct Case {
    int32_t id;
    int32_t next;
  };
  // The grab cell (0, 0) is inside the floor: no ledge there.
  const Case cases[] = {{94, 109}, {98, 74}, {102, 109}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Character& c = ActorIn(k.id, Commands({{{12}, 3}}));
    const std::vector<StepTrace> trace = Trace(c, 2);
    EXPECT_EQ(ActionsOf(trace), (std::vector<int32_t>{k.id, k.next}));
  }
}

TEST_F(GrabCellActionsTest, BelowTheSampleLedgeTheHoldsAndTheCatchHangAtTheGrabCellAndHoldOn) {
  // The upper floor of the sample level starts at x 10, y 2: its cell there has floor under its right
  // half only, the ledge a character facing +1 grabs.
  struct Case {
    int32_t id;
    int32_t x;  // where it hangs: 0.1 ahead of the cell's centre (near) or 0.05 behind it (far)
  };
  const Case cases[] = {{94, 10 * kUnit + 0x1999}, {96, 10 * kUnit + 0x1999}, {98, 10 * kUnit},
                        {102, 10 * kUnit - 0xCCC}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Character& c = ActorIn(k.id, Commands({{{12}, 12}}), 1, 9 * kUnit, 3, kUnit);
    // The second room ends the level on entry; here the character only hangs in it.
    auto* room_b = dynamic_cast<SolidBlock*>(world_->FindEntityByName("room_b"));
    ASSERT_NE(room_b, nullptr);
    room_b->flag = 0;
    c.grabCellX = 10;
    c.grabCellY = 2;
    c.probeSide = -1;
    const std::vector<StepTrace> trace = Trace(c, 11);
    EXPECT_EQ(Sequence(trace), (std::vector<int32_t>{k.id}));
    if (k.id == 98) continue;  // it keeps the place it was put
    EXPECT_EQ(c.x, k.x);
    EXPECT_EQ(c.y, 2 * kUnit - 0x1947A);
  }
}

TEST_F(GrabCellActionsTest, TheHoldsBlendByTheActionBeforeAndGoOnAtOnceAfterTheShiftBack) {
  struct Case {
    int32_t from, id;
    float blend;
    int32_t next;  // the action the step after entry; the hold itself when it stays
  };
  const Case cases[] = {
      {88, 94, guest_data::kDefaultBlendTime, 109}, {102, 94, guest_data::kBlendTimeC, 109},
      {91, 99, guest_data::kDefaultBlendTime, 99},  {102, 99, guest_data::kBlendTimeC, 110},
      {0, 99, guest_data::kBlendTimeC, 99},         {102, 100, guest_data::kDefaultBlendTime, 110},
      {99, 100, guest_data::kDefaultBlendTime, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " then " << k.id);
    // 12 held: the end entries that let go of the ledge stay quiet.
    Character& c = ActorInAfter(k.from, k.id, Commands({{{12}, 4}}));
    const std::vector<StepTrace> trace = Trace(c, 2);
    EXPECT_EQ(trace[0].action, k.id);
    EXPECT_FLOAT_EQ(ActionOf(c, k.id).blendTime, k.blend);
    EXPECT_EQ(trace[1].action, k.next);
  }
}

TEST_F(GrabCellActionsTest, TheCatchClimbsOnWhenCaughtMovingAheadAndLetsGoAtItsEighthStepWithoutALedge) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<uint32_t> held;
    int32_t queued;  // after the first step
  };
  const Case cases[] = {
      {"nothing held", 1, {}, 97},
      {"facing +1, 1 held", 1, {1}, -1},
      {"facing +1, 0 held", 1, {0}, -1},
      {"facing -1, 3 held", 0, {3}, -1},
      {"facing -1, 1 is behind", 0, {1}, 97},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(96, Commands({{k.held, 1}}), k.facing_word);
    Trace(c, 1);
    EXPECT_EQ(c.queuedAction, k.queued);
    const std::vector<StepTrace> trace = Trace(c, 8);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(trace[i].action, 96) << i;
    EXPECT_EQ(trace[7].action, 111);
  }
}

TEST_F(GrabCellActionsTest, LettingGoDropsFromTheHoldsAndSwingsBackFromTheSwing) {
  struct Case {
    int32_t id;
    int32_t next;
  };
  const Case cases[] = {{95, 109}, {99, 110}, {100, 110}, {101, 93}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Character& c = ActorIn(k.id, Commands({{{8, 12}, 30}}));
    EXPECT_EQ(SequenceHead(Trace(c, 20), 2), (std::vector<int32_t>{k.id, k.next}));
  }
}

TEST_F(GrabCellActionsTest, TheSwingAndTheHoldBehindHaveNoEndAndLetGoWithoutCommand12) {
  struct Case {
    int32_t id;
    int32_t next;  // without 12
  };
  const Case cases[] = {{100, 110}, {101, 93}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    Character& c = ActorIn(k.id, Commands({{{12}, 100}}));
    std::vector<StepTrace> trace = Trace(c, 100);
    EXPECT_EQ(Sequence(trace), std::vector<int32_t>{k.id}) << "long past the end of its animation";
    if (k.id == 101) {
      EXPECT_EQ(trace[0].sounds, std::vector<int32_t>{49});
    }
    trace = Trace(c, 70);
    EXPECT_EQ(SequenceHead(trace, 2), (std::vector<int32_t>{k.id, k.next}));
  }
}

TEST_F(GrabCellActionsTest, TheShiftsGoToTheHoldOnTheLedgesSideAndTheClimbBackStandsOrRuns) {
  struct Case {
    const char* what;
    int32_t id;
    uint8_t ledge_below;
    std::vector<uint32_t> held;
    std::vector<int32_t> prefix;
    int32_t sound;  // as the first action is left; -1 none
  };
  const Case cases[] = {
      {"shift, no ledge below", 93, 0, {12}, {93, 94}, 93},
      {"shift, a ledge below", 93, 1, {12}, {93, 99}, 93},
      {"climb back, nothing held", 103, 0, {}, {103, 104, 0}, -1},
      {"climb back, ahead held", 103, 0, {1}, {103, 105, 21}, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(k.id, Commands({{k.held, 40}}));
    c.ledgeBelow = k.ledge_below;
    const std::vector<StepTrace> trace = Trace(c, 40);
    EXPECT_EQ(SequenceHead(trace, k.prefix.size()), k.prefix);
    const std::vector<int32_t> ids = ActionsOf(trace);
    const size_t left = std::find(ids.begin(), ids.end(), k.prefix[1]) - ids.begin();
    EXPECT_EQ(StepsWithSound(trace, 93), k.sound == -1 ? std::vector<size_t>{} : std::vector<size_t>{left});
  }
}

}  // namespace
}  // namespace action_test
