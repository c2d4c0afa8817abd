// The short stance actions: the crouch's two endings, the halt that can use an object, and the brace's
// flag.
#include <gtest/gtest.h>

#include "tests/game/character/actions/action_fixture.h"

namespace action_test {
namespace {

class StanceActionsTest : public ActionTest {};

TEST_F(StanceActionsTest, TheCrouchDashesIntoTheRunWhileTheDirectionBehindIsHeldAndElseRises) {
  struct Case {
    const char* what;
    uint32_t facing_word;
    std::vector<std::vector<uint32_t>> commands;
    std::vector<int32_t> sequence;
  };
  const Case cases[] = {
      {"facing +1, 3 held", 1, Commands({{{3}, 90}}), {11, 13, 21}},
      {"facing +1, 3 released", 1, Commands({{{3}, 3}}), {11, 12, 0}},
      {"facing -1, 1 held", 0, Commands({{{1}, 90}}), {11, 13, 21}},
      {"facing -1, 3 is ahead", 0, Commands({{{3}, 90}}), {11, 12, 0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Character& c = ActorIn(11, k.commands, k.facing_word);
    EXPECT_EQ(SequenceHead(Trace(c, 80), k.sequence.size()), k.sequence);
  }
}

TEST_F(StanceActionsTest, OnlyTheHaltAtTheMarkUsesAnObjectInReachAndBothPlayOneAnimation) {
  for (int32_t id : {14, 15}) {
    SCOPED_TRACE(id);
    Character& c = ActorIn(id, Commands({{{5}, 3}}));
    world_test::RecordingEntity object(2, world_.get());
    for (int i = 0; i < 3; ++i) {
      c.reachObject = &object;  // the object notes itself every step
      c.Update();
    }
    EXPECT_EQ(c.model->currentAnimation, c.FindAnimation("Halt"));
    // A use takes the action: no entry fires again and it does not end until the object requests one.
    EXPECT_EQ(object.calls.size(), id == 15 ? 1u : 0u);
    EXPECT_EQ(Sequence(Trace(c, 30)).back(), id == 15 ? 15 : 0);
  }
}

TEST_F(StanceActionsTest, TheBraceKeepsItsFlag10000000ForItsWholeRun) {
  Character& c = ActorIn(10);
  const std::vector<StepTrace> trace = Trace(c, 40);
  ASSERT_EQ(Sequence(trace), (std::vector<int32_t>{10, 0}));
  for (const StepTrace& s : trace) {
    if (s.action == 10) {
      EXPECT_NE(s.flags & kActionForceObjectTest, 0u);
    }
  }
  EXPECT_GT(std::count_if(trace.begin(), trace.end(), [](const StepTrace& s) { return s.action == 10; }), 17);
}

}  // namespace
}  // namespace action_test
