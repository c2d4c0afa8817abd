/*
 * Checks when a state machine changes state and which calls its states receive. A request normally
 * waits until Update, which runs Exit on the old state, Enter on the new one and then the new
 * one's update. The test states write these calls to a shared log, so one comparison covers both
 * which calls ran and their order. A state has to be registered before a request can find it.
 */
#include "game/framework/state_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/framework/test_states.h"

namespace {

class StateMachineTest : public ::testing::Test {
 protected:
  std::vector<std::string> log_;
  // The machine is declared before the states that take its address, so it is built first and
  // destroyed last. With a capacity of 4, id 3 lies inside the table but has no state.
  StateMachine machine_{4};
  TestState a_{&machine_, 0, &log_};
  TestState b_{&machine_, 1, &log_};
  void SetUp() override {
    machine_.Register(&a_);
    machine_.Register(&b_);
  }
};

TEST_F(StateMachineTest, FirstRequestIsImmediateAndEnterPrecedesUpdate) {
  EXPECT_EQ(machine_.GetCurrentStateId(), -1);
  machine_.RequestState(0);
  EXPECT_EQ(machine_.GetCurrentStateId(), 0);
  // The id changes at once because there is no state to leave, but Enter waits for the first
  // Update. The second Update does not enter again.
  EXPECT_TRUE(log_.empty());
  machine_.Update();
  machine_.Update();
  EXPECT_EQ(log_, (std::vector<std::string>{"enter 0", "update 0", "update 0"}));
}

TEST_F(StateMachineTest, RequestsTakeEffectAtTheNextUpdateAndTheLastWins) {
  struct Case {
    std::vector<int> requests;
    std::vector<std::string> expected;
    int pending_after_requests;
  };
  const Case cases[] = {
      {{1}, {"exit 0", "enter 1", "update 1"}, 1},
      {{1, 0}, {"exit 0", "enter 0", "update 0"}, 0},  // last wins; a self-request re-enters
      {{1, 3}, {"update 0"}, -1},                      // an unregistered id cancels the earlier request
  };
  for (const Case& c : cases) {
    log_.clear();
    // Puts each case back in state 0 without logging anything, whatever state the previous case
    // ended in.
    machine_.SwitchStateNow(0);
    for (int id : c.requests) machine_.RequestState(id);
    EXPECT_EQ(machine_.GetPendingStateId(), c.pending_after_requests);
    machine_.Update();
    EXPECT_EQ(log_, c.expected);
  }
}

TEST_F(StateMachineTest, SwitchStateNowSkipsExitAndEnter) {
  machine_.RequestState(0);
  machine_.Update();
  log_.clear();
  machine_.SwitchStateNow(1);
  machine_.Update();
  EXPECT_EQ(log_, (std::vector<std::string>{"update 1"}));
  // No Exit was logged for state 0, yet it must not count as entered after the switch.
  EXPECT_FALSE(a_.entered());
  EXPECT_EQ(machine_.GetPendingStateId(), -1);
}

// An Exit that sends its machine to another state than the one requested.
class RedirectingState : public TestState {
 public:
  RedirectingState(StateMachine* owner, int id, std::vector<std::string>* log, State* instead)
      : TestState(owner, id, log), instead_(instead) {}
  void Exit() override {
    TestState::Exit();
    // This runs while the machine is in the middle of a change, so the machine has to read the
    // pending state after Exit returns, not before.
    ReplacePending(instead_);
  }

 private:
  State* instead_;
};

TEST(StateMachine, TheStateAnExitSubstitutesIsTheOneEntered) {
  std::vector<std::string> log;
  StateMachine machine(3);
  TestState one(&machine, 1, &log);
  TestState two(&machine, 2, &log);
  RedirectingState zero(&machine, 0, &log, &two);
  // The casts give the braced list a single element type, since zero is of a different class from
  // the other two.
  for (State* s : {static_cast<State*>(&zero), static_cast<State*>(&one), static_cast<State*>(&two)}) machine.Register(s);
  machine.RequestState(0);
  machine.Update();
  machine.RequestState(1);
  log.clear();
  machine.Update();
  // State 1 was requested but leaves no trace in the log: neither its Enter nor its update runs.
  EXPECT_EQ(log, (std::vector<std::string>{"exit 0", "enter 2", "update 2"}));
  EXPECT_EQ(machine.GetCurrentStateId(), 2);
  EXPECT_EQ(machine.GetPendingStateId(), -1);
  EXPECT_FALSE(zero.entered());
}

TEST(StateMachine, NoStateForTheIdLeavesNothingToDereference) {
  StateMachine machine(2);
  // Id 1 is inside the table of 2 but its slot is empty, while -3 and 99 lie outside it. None of
  // them may become current or pending.
  machine.RequestState(1);  // nothing registered
  machine.RequestState(-3);
  machine.RequestState(99);
  machine.Update();
  machine.Render(nullptr);
  EXPECT_EQ(machine.GetCurrentStateId(), -1);
  EXPECT_EQ(machine.GetState(5), nullptr);
  std::vector<std::string> log;
  TestState outside(&machine, 2, &log);
  EXPECT_FALSE(machine.Register(&outside)) << "id 2 lies outside a table of 2";
  // A machine made with no room (or a negative size) holds no state at all.
  for (int capacity : {0, -3}) {
    StateMachine empty(capacity);
    TestState first(&empty, 0, &log);
    EXPECT_FALSE(empty.Register(&first)) << capacity;
    EXPECT_EQ(empty.GetState(0), nullptr);
  }
}

// An owner takes a state out of the machine before freeing it: neither its slot, nor the current state,
// nor a request for it reaches it afterwards.
class OwningMachine : public StateMachine {
 public:
  using StateMachine::StateMachine;
  using StateMachine::Unregister;
};

TEST(StateMachine, AnUnregisteredStateIsNoLongerReachable) {
  std::vector<std::string> log;
  OwningMachine machine(4);
  TestState a(&machine, 0, &log);
  TestState c(&machine, 2, &log);
  machine.Register(&a);
  machine.Register(&c);
  machine.RequestState(0);
  // The first request made state 0 current at once, so this one stays pending. That leaves one
  // state to remove while it is requested and one while it is current.
  machine.RequestState(2);
  ASSERT_EQ(machine.GetPendingStateId(), 2);
  EXPECT_EQ(machine.Unregister(2), &c);
  EXPECT_EQ(machine.GetState(2), nullptr);
  EXPECT_EQ(machine.GetPendingStateId(), -1) << "the request for it is dropped";
  EXPECT_EQ(machine.GetCurrentStateId(), 0);
  EXPECT_EQ(machine.Unregister(0), &a);
  EXPECT_EQ(machine.GetState(0), nullptr);
  EXPECT_EQ(machine.current(), nullptr);
  EXPECT_EQ(machine.Unregister(3), nullptr) << "an empty slot";
  EXPECT_EQ(machine.Unregister(9), nullptr) << "outside the table";
}

}  // namespace
