/*
 * Runs the engine one frame at a time on a virtual clock and reads what happened from a log that
 * three test states write into. A frame calls the notification pump, runs the steps that are due
 * and renders once if there were steps; Application::Run repeats it until an exit is asked for.
 * The pump function, sign-in state, clock and active controller are global, so ResetWorld puts
 * back all of these but the clock before and after each engine test. Later tests cover Application
 * and GameMain, including failed allocations and the end of the title.
 */
#include "game/framework/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/data_support.h"
#include "game/framework/framework_control.h"
#include "game/framework/game.h"
#include "game/framework/game_globals.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/main.h"
#include "game/framework/notification_pump.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/log.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/sys/startup.h"
#include "tests/game/framework/test_states.h"
#include "tests/support/game_folder.h"

namespace k = quor::kernel;

namespace {

uint32_t g_pump_result = 0;
int g_frames_until_exit = -1;

// Stands in for the online services' pump; each frame also moves the virtual clock one step.
uint32_t TestPump() {
  k::AdvanceVirtualClock(16);
  // Counts down once per call while not negative. With 2, the calls see 2, 1 and 0, so the exit is
  // asked for on the third; the count then stays at -1 and no second request follows.
  if (g_frames_until_exit >= 0 && g_frames_until_exit-- == 0) quor::app::RequestTitleExit(0);
  const uint32_t result = g_pump_result;
  g_pump_result = 0;
  return result;
}

// The frame's own tests run without the online services' pump.
uint32_t QuietPump() { return 0; }

void ResetWorld() {
  k::ResetXam();
  quor::app::ResetTitleState();
  GetNotificationPumpState() = NotificationPumpState{};
  SetNotificationPump(&QuietPump);
  ActiveControllerIndex = 0;
  g_pump_result = 0;
  g_frames_until_exit = -1;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetWorld();
    k::UseVirtualClock(1008);  // a multiple of the 16 ms step
    test_support::UseMinimalGameFolder();  // the engine loads its index and texts at start
    ASSERT_TRUE(app_.Init());
    engine_ = GetEngine();
    ASSERT_NE(engine_, nullptr);
    auto* machine = GameNew<StateMachine>(4);
    for (TestState& state : states_) machine->Register(&state);
    engine_->SetTopStateManager(machine);
    machine->RequestState(0);
    // One user with bit 0 set matches active controller 0, so the sign-in checks pass unless a
    // test changes these values.
    pump().gSignedInCount = 1;
    pump().gSignedInBits = 1;
  }
  void TearDown() override {
    ResetWorld();
    k::UseRealClock();
  }
  NotificationPumpState& pump() { return GetNotificationPumpState(); }
  int Count(const std::string& what) {
    int n = 0;
    for (const std::string& line : log_) n += line == what;
    return n;
  }
  // Puts the machine in `id` and clears the record.
  void Enter(int id) {
    // Clearing comes after the switch, so anything logged by leaving and entering a state is not
    // counted.
    engine_->top_state_manager()->SwitchStateNow(id);
    log_.clear();
  }

  // Order matters here: members are destroyed in reverse, so app_ goes before the states whose
  // addresses its machine was given, and the log they write to goes last.
  std::vector<std::string> log_;
  StateMachine dummy_{1};
  TestState states_[3] = {{&dummy_, 0, &log_}, {&dummy_, 1, &log_}, {&dummy_, 2, &log_}};
  Application app_;
  Engine* engine_ = nullptr;
};

TEST_F(EngineTest, StepsDueDecideUpdatesAndOneRender) {
  struct Case {
    uint32_t advance;
    int updates;
    int renders;
  };
  // A step is 16 ms and a frame runs at most 4. The two advances of 8 make up one step between
  // them; 200 ms hold 12 steps and 96 ms hold 6, and both are cut to 4, while the frame still
  // renders once.
  const Case cases[] = {{0, 0, 0}, {16, 1, 1}, {8, 0, 0}, {8, 1, 1}, {200, 4, 1}, {96, 4, 1}};
  engine_->Frame();  // enters state 0 only when a step is due
  for (const Case& c : cases) {
    log_.clear();
    k::AdvanceVirtualClock(c.advance);
    engine_->Frame();
    EXPECT_EQ(Count("update 0"), c.updates) << "advance " << c.advance;
    EXPECT_EQ(Count("render 0"), c.renders) << "advance " << c.advance;
  }
  // 1008 + 16 + 8 + 8 + 200 + 96 = 1336: this is the time of the frame itself, not of a whole
  // step, as 1336 is no multiple of 16.
  EXPECT_EQ(engine_->last_step_frame_time(), 1336u);
}

TEST_F(EngineTest, StopFlagEndsTheStepsButTheFrameStillRenders) {
  states_[0].on_update = [] { GetEngine()->top_state_manager()->set_stop_flag(true); };
  // 48 ms make three steps due; the flag set in the first update drops the other two, and it is
  // clear again when the frame returns.
  k::AdvanceVirtualClock(48);
  engine_->Frame();
  EXPECT_EQ(Count("update 0"), 1);
  EXPECT_EQ(Count("render 0"), 1);
  EXPECT_FALSE(engine_->top_state_manager()->stop_flag());
}

TEST_F(EngineTest, SignInGateOfTheController) {
  struct Case {
    int state;
    uint32_t users;
    bool ui_showing;
    bool requested_before;
    bool requested_after;
    bool read;
  };
  // In states 1 and 2, user counts of 1 and 4 let the pad be read, while 0 and 5 lead to a sign-in
  // request unless the system UI is already showing.
  const Case cases[] = {
      {0, 0, false, false, false, false},  // title state: no request, no read
      {1, 0, false, false, true, false},
      {2, 5, false, false, true, false},
      {2, 0, true, false, false, false},   // the system UI is showing
      {1, 0, false, true, true, false},    // one pending already
      {1, 1, false, false, false, true},
      {2, 4, false, false, false, true},
  };
  uint16_t buttons = 0;
  for (const Case& c : cases) {
    Enter(c.state);
    pump().gSignedInCount = c.users;
    pump().gSystemUiShowing = c.ui_showing;
    pump().gSigninUiRequested = c.requested_before;
    buttons ^= 0x1000;  // a new packet each time
    k::SetPadState(0, XamGamepad{.buttons = buttons});
    // Button 82 follows the pad bit 0x1000, which is flipped for each case, so a change in its
    // held state proves that the pad was read.
    const bool held_before = engine_->input_events().IsHeld(82);
    k::AdvanceVirtualClock(16);
    engine_->Frame();
    EXPECT_EQ(pump().gSigninUiRequested, c.requested_after) << "state " << c.state << " users " << c.users;
    EXPECT_EQ(engine_->input_events().IsHeld(82) != held_before, c.read) << "state " << c.state << " users " << c.users;
    if (!c.read) buttons ^= 0x1000;  // the unread packet was not seen
  }
}

TEST_F(EngineTest, ActivePlayerSigningOutReturnsToTheTitleState) {
  SetNotificationPump(&TestPump);
  for (int state : {1, 2, 0}) {
    for (bool still_signed_in : {true, false}) {
      Enter(state);
      // The active controller is index 0 and so has bit 0: a value of 1 keeps it signed in, a
      // value of 2 leaves only controller 1.
      pump().gSignedInBits = still_signed_in ? 1 : 2;
      g_pump_result = 1;
      engine_->Frame();
      const int expected = still_signed_in ? state : 0;
      EXPECT_EQ(engine_->top_state_manager()->GetCurrentStateId(), expected)
          << "state " << state << (still_signed_in ? " signed in" : " signed out");
    }
  }
}

uint32_t QuitFromWorker(void*) {
  Engine::Quit();
  return 99;  // never reached
}

TEST_F(EngineTest, QuitFromAWorkerRelaunchesAtTheEndOfTheNextFrame) {
  SysHandle worker = Sys_CreateThread(0x4000, &QuitFromWorker, nullptr, nullptr);
  ASSERT_EQ(Sys_WaitForSingleObject(worker, 5000), kSysWaitObject0);
  uint32_t code = 1;
  Sys_GetExitCodeThread(worker, &code);
  Sys_CloseHandle(worker);
  EXPECT_EQ(code, 0u) << "the worker ends at once with code 0";
  EXPECT_TRUE(engine_->exit_requested());
  EXPECT_FALSE(k::LastLaunchedTitle().has_value());
  k::AdvanceVirtualClock(16);
  // Relaunching unwinds the thread that runs the frame, so the frame goes through RunGuestThread,
  // which returns true when the title launch ended it.
  EXPECT_TRUE(k::RunGuestThread([this] { engine_->Frame(); }));
  EXPECT_EQ(Count("update 0"), 1) << "the frame ran before the relaunch";
  EXPECT_EQ(k::LastLaunchedTitle(), guest_data::kRelaunchImageName);
  EXPECT_TRUE(quor::app::TitleExitRequested());
  Engine::Lock();  // the relaunch left the lock as its unwinding passed
  Engine::Unlock();
}

TEST_F(EngineTest, APassWithNoStepDueWaitsForTheNextStepOnTheRealClockOnly) {
  using Clock = std::chrono::steady_clock;
  // On the virtual clock nothing is due and nothing waits.
  auto start = Clock::now();
  for (int i = 0; i < 200; ++i) engine_->Frame();
  // (200 waits of a 16 ms step would take over 3 s; a loaded machine can slow the passes themselves.)
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_EQ(Count("update 0"), 0);

  // On the real clock a pass without a step ends once one is due: the loop makes about one pass per
  // 16 ms step instead of spinning.
  k::UseRealClock();
  // The frame clock still holds virtual time; without these two calls the jump to real time could
  // count as steps due.
  engine_->frame_clock().SetTime(GetTimeMs());
  engine_->frame_clock().Resync();
  int passes = 0;
  start = Clock::now();
  while (Clock::now() - start < std::chrono::milliseconds(200)) {
    engine_->Frame();
    ++passes;
  }
  EXPECT_LE(passes, 40) << "thousands when the pass spins";
  // 200 ms hold 12 whole steps of 16 ms, and two may be missed, so at least 10 updates are wanted.
  EXPECT_GE(Count("update 0"), 200 / 16 - 2);
}

TEST_F(EngineTest, ButtonsQueriesAndAchievements) {
  app_.game()->OnButton(true, 82);
  engine_->input_events().BeginStep();
  EXPECT_TRUE(engine_->input_events().WasPressed(82));
  app_.game()->OnButton(false, 82);
  engine_->input_events().BeginStep();
  EXPECT_FALSE(engine_->input_events().IsHeld(82));
  Enter(1);
  EXPECT_TRUE(engine_->IsInFrontEnd());
  Enter(2);
  EXPECT_TRUE(engine_->IsInGameplay());
  EXPECT_FALSE(engine_->IsInFrontEnd());
  ActiveControllerIndex = 3;
  ShowAchievementsUI();
  EXPECT_EQ(k::AchievementsUiShown(), (std::vector<uint32_t>{3}));
}

TEST_F(EngineTest, RunStopsAfterTheFrameThatSetTheExitFlag) {
  // TestPump moves the clock by one step per frame. With QuietPump the virtual clock would stand
  // still, no step would come due and Run would not end.
  SetNotificationPump(&TestPump);
  states_[0].on_update = [] { GetGame()->set_exit_flag(true); };
  app_.Run();
  EXPECT_EQ(Count("update 0"), 1);
  EXPECT_EQ(Count("render 0"), 1) << "the frame is finished";
  EXPECT_TRUE(app_.quit_flag());
}

TEST_F(EngineTest, RunStopsWhenTheTitleIsAskedToEnd) {
  SetNotificationPump(&TestPump);
  g_frames_until_exit = 2;
  app_.Run();
  EXPECT_EQ(Count("update 0"), 3);
}

void NoQuit() {}

// A fault in a file of the archives names the archive that holds it, where the player has it.
TEST_F(EngineTest, ADataFaultNamesTheArchiveThatHoldsTheFile) {
  // With NoQuit set, QuitOnDataFault returns and the test can go on to the second fault.
  data_fault_control::SetQuitHandler(&NoQuit);
  data_fault_control::ResetFaults();
  quor::log::control::BeginCapture();
  QuitOnDataFault("texts.txt", "string %d is cut short", 3);
  QuitOnDataFault("nowhere.bin", "not there");
  quor::log::control::EndCapture();
  // The first fault is kept apart from the last: it is the one a run reports.
  EXPECT_EQ(data_fault_control::FaultCount(), 2);
  EXPECT_EQ(data_fault_control::FirstFault(), "texts.txt: string 3 is cut short");
  EXPECT_EQ(data_fault_control::LastFault(), "nowhere.bin: not there");
  data_fault_control::ResetFaults();
  EXPECT_EQ(data_fault_control::FirstFault(), "");
  QuitOnDataFault("again.bin", "after a reset");
  EXPECT_EQ(data_fault_control::FirstFault(), "again.bin: after a reset");
  data_fault_control::SetQuitHandler(nullptr);
  data_fault_control::ResetFaults();
  std::vector<std::string> errors;
  for (const auto& line : quor::log::control::CapturedLines())
    if (line.category == "game" && line.level == quor::log::kError) errors.push_back(line.text);
  // The archive path is added to the log line when an archive holds the file; the recorded fault
  // text has none. "again.bin" is not listed because it was raised after EndCapture.
  EXPECT_EQ(errors, (std::vector<std::string>{"data file \"texts.txt\" in " + test_support::UseMinimalGameFolder() +
                                                  "/data000.bar: string 3 is cut short",
                                              "data file \"nowhere.bin\": not there"}));
}

TEST(Application, AccessorsAreNullWithoutAnApplication) {
  EXPECT_EQ(GetGame(), nullptr);
  EXPECT_EQ(GetEngine(), nullptr);
  EXPECT_EQ(GetEngineOrNull(), nullptr);
  EXPECT_EQ(GetArchiveManager(), nullptr);
  {
    Application app;
    // Creating an Application makes no game; that is the work of Init, which is not called here.
    EXPECT_EQ(GetGame(), nullptr);
  }
  EXPECT_EQ(GetGame(), nullptr) << "a destroyed application is not reached";
}

TEST(Application, InitFailsCleanlyWhenTheGameOrEngineCannotBeMade) {
  k::UseVirtualClock(0);
  // Skipping 0 fails the game itself; skipping 1 lets the game be made and fails the engine, so
  // game() is non-null in the second round only.
  for (int skip : {0, 1}) {  // the game's allocation, then the engine's
    Application app;
    framework_control::FailGameAllocations(skip, 1);
    EXPECT_FALSE(app.Init()) << skip;
    EXPECT_EQ(app.game() != nullptr, skip == 1);
    EXPECT_EQ(GetEngine(), nullptr);
  }
  framework_control::FailGameAllocations(0, 0);
  k::UseRealClock();
}

TEST(GameMain, EndsWithCodeOneWhenTheGameCannotBeMade) {
  framework_control::FailGameAllocations(0, 1);
  EXPECT_EQ(GameMain(0, nullptr), 1);
  EXPECT_EQ(GetGame(), nullptr);
}

TEST(StorageDevice, OnlyNotConnectedCountsAsAbsent) {
  k::ResetXam();
  struct Case {
    uint32_t device;
    std::optional<uint32_t> state;
    bool connected;
  };
  // Device 1 has no state set and counts as absent. Of the states that are set only 1167 does; 31
  // and 997 are non-zero and still count as connected.
  const Case cases[] = {{1, std::nullopt, false}, {2, 0, true}, {3, 31, true}, {4, 1167, false}, {5, 997, true}};
  for (const Case& c : cases) {
    if (c.state) k::SetContentDeviceState(c.device, *c.state);
    EXPECT_EQ(IsStorageDeviceConnected(c.device), c.connected) << c.device;
  }
  k::ResetXam();
}

TEST(GameMain, RunsFromTheSdkStartUpUntilTheTitleEnds) {
  ResetWorld();
  k::UseVirtualClock(0);
  SetNotificationPump(&TestPump);
  // The pump sees 3, 2, 1 and 0, so the end is asked for on the fourth frame.
  g_frames_until_exit = 3;
  EXPECT_TRUE(k::RunGuestThread([] { SdkStartUp(&GameMain); })) << "the title ends by the title launch";
  EXPECT_EQ(k::LastLaunchedTitle(), guest_data::kRelaunchImageName);
  EXPECT_EQ(GetGame(), nullptr) << "unwinding destroyed the application, game and engine";
  EXPECT_TRUE(GetSearchRootList().roots.empty()) << "released at exit";
  ResetWorld();
  k::UseRealClock();
}

}  // namespace
