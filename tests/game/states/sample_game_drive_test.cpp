// The engine over the sample game's files driven by the controller stand-in alone, one engine frame at a time
// on the virtual clock: the title's splash screens and logo movie, the start prompt, the front end's main
// menu, the level list, a level chosen with its loading page, play, the pause screen, the exit back to the
// front end and the front end's screens again. Each stage checks the top state, the screens shown, what the
// commands taken left behind and which thread presented the frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/live_services.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/level_order_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_movie.h"
#include "tests/support/engine_driver.h"

namespace {

using engine_driver::CurrentState;
using engine_driver::FrontEndScreen;
using engine_driver::Frame;
using engine_driver::Press;
using engine_driver::RunFrames;
using engine_driver::RunUntil;
using engine_driver::RunUntilThreadDone;
using engine_driver::TopName;
using engine_driver::WorldInPlay;

using engine_driver::kPadA;
using engine_driver::kPadDown;
using engine_driver::kPadStart;

class SampleGameDriveTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    engine_driver::BeginConsole();
    quor::kernel::SignInLocalProfile("Player");
    quor::kernel::AddDefaultStorageDevice();  // the program's hard drive
    std::string error;
    ASSERT_TRUE(sample_movie::WriteSampleMovie(data_test::Root() + "/logo_veltrass.wmv", &error)) << error;
    // The sample game's level, level order, front end with the pause page, and the title's splash pages.
    Start([](archive_builder::ArchiveBuilder& b) {
      world_files::AddSampleRun(b, 7);
      level_order_files::AddSampleLevelOrder(b, 7);
      const screen_files::SampleFrontEnd front_end = screen_files::AddSampleFrontEnd(b, 0, 7, 1);
      screen_files::AddSamplePauseScreen(b, front_end, 7);
      screen_files::Element splash;
      splash.name = "splash";
      for (const char* name : guest_data::kTitleSplashScreenFiles)
        b.Add(name, screen_files::ElementBytes(splash), archive_builder::kStored, 7);
      b.Add(guest_data::kPreloadWeightsFileName, archive_builder::Bytes{0, 0, 0, 0}, archive_builder::kStored, 7);
      level_order_files::AddSamplePreloadLists(b, 7, false);
    });
  }
  void TearDown() override {
    world_test::WorldTest::TearDown();
    engine_driver::EndConsole();
  }

  static std::string PlayScreen() { return TopName(GetGameplayState()->screenManager); }
  // The thread that presented the last completed frame, and that frame's draws.
  uint32_t LastPresentThread() const {
    auto frames = gfx::control::CompletedFrames(renderer_->mainDevice);
    if (frames.empty()) return 0;
    for (const auto& event : frames.back())
      if (event.kind == gfx::control::EventKind::kPresent) return event.thread;
    return 0;
  }
  size_t LastFrameDraws() const {
    auto frames = gfx::control::CompletedFrames(renderer_->mainDevice);
    size_t draws = 0;
    if (!frames.empty())
      for (const auto& event : frames.back()) draws += event.kind == gfx::control::EventKind::kDraw ? 1 : 0;
    return draws;
  }
};

TEST_F(SampleGameDriveTest, FromTheTitleThroughTheMenusIntoPlayAndBackToTheFrontEnd) {
  FrontEndState* front_end = GetFrontEndState();
  ASSERT_NE(front_end, nullptr);
  TitleState* title = GetTitleState();
  ASSERT_NE(title, nullptr);
  const uint32_t main_thread = Gfx_CurrentThreadId();

  // The title: the splash pages and the logo movie run their course, then the prompt waits.
  Frame();
  EXPECT_EQ(CurrentState(), kTitleStateId);
  ASSERT_TRUE(RunUntil([&] { return title->countdown == TitleState::kPromptWaiting; }, 3000));
  RunFrames(5);
  EXPECT_EQ(CurrentState(), kTitleStateId);
  EXPECT_GT(LastFrameDraws(), 0u);

  // START from the signed-in player: the countdown, then the front end with only its main menu.
  Press(kPadStart);
  ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 120));
  RunFrames(10);
  ASSERT_NE(front_end->screens(), nullptr);
  EXPECT_EQ(front_end->screens()->screen_count(), 1);
  EXPECT_EQ(FrontEndScreen(), "main");
  EXPECT_EQ(front_end->pendingLevel, nullptr);
  EXPECT_EQ(LastPresentThread(), main_thread);  // no background world: the front end draws here
  EXPECT_GT(LastFrameDraws(), 0u);

  // The focused first item opens the level list.
  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "levels"; }, 30)) << FrontEndScreen();
  EXPECT_EQ(front_end->screens()->screen_count(), 2);
  RunFrames(10);

  // The first level's button: its id queued for the loading page, which chooses it as the run's level.
  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == guest_data::kScreenLoadingElementName; }, 30))
      << FrontEndScreen();
  ASSERT_TRUE(RunUntil([&] { return front_end->GetReturnLevelId() != -1; }, 60));
  const LevelInfo* chosen = front_end->FindLevel(front_end->GetReturnLevelId());
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen, front_end->rowLevels[0]);

  // The load runs one build step a frame behind the page, which then waits for the player.
  ASSERT_TRUE(RunUntilThreadDone([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900));
  EXPECT_EQ(WorldInPlay()->levelInfo, chosen);
  RunFrames(30);
  EXPECT_EQ(CurrentState(), kFrontEndStateId);
  // On the first level's page the first press shows the next tip; the one after it starts play.
  Press(kPadA);
  RunFrames(10);
  EXPECT_EQ(CurrentState(), kFrontEndStateId);
  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return CurrentState() == kGameplayStateId; }, 60));

  // Play: the world steps and is drawn on its render thread.
  World* world = WorldInPlay();
  ASSERT_NE(world, nullptr);
  const uint32_t started = world->stepCount;
  RunFrames(60);
  EXPECT_GT(world->stepCount, started + 30);
  GetGameplayState()->activeHolder->WaitForFrame(0);
  RunFrames(2);
  EXPECT_NE(LastPresentThread(), main_thread);

  // START pauses: the world stands still under the pause page.
  Press(kPadStart);
  ASSERT_TRUE(RunUntil([] { return PlayScreen() == "pause"; }, 30)) << PlayScreen();
  const uint32_t paused_at = world->stepCount;
  RunFrames(70);
  EXPECT_EQ(world->stepCount, paused_at);

  // Its last item leaves the level: back to the front end, whose level list was kept.
  Press(kPadDown);
  Press(kPadDown);
  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 60)) << PlayScreen();
  RunFrames(10);
  EXPECT_EQ(FrontEndScreen(), "levels");
  EXPECT_EQ(WorldInPlay(), nullptr);
  EXPECT_EQ(LastPresentThread(), main_thread);

  for (const auto& e : gfx::control::Errors(renderer_->mainDevice)) ADD_FAILURE() << e.call << ": " << e.what;
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
