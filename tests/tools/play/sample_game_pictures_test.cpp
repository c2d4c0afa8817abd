// What the player sees of the sample game, drawn: the engine on the folder the build makes, driven by the
// controller stand-in and the virtual clock, its pictures compared with the checked-in ones at the start
// prompt, the main menu and play; on through the level list into play, where no effect fails to translate or link.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/live_services.h"
#include "game/states/front_end_state.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/camera.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/log_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "tests/game/data/game_folder.h"
#include "tests/sdk/gfx/golden_image.h"
#include "tests/support/engine_driver.h"
#include "tests/support/game_folder.h"
#include "tests/support/level_files.h"
#include "tools/sample_keep.h"

namespace {

using engine_driver::CurrentState;
using engine_driver::FrontEndScreen;
using engine_driver::Press;
using engine_driver::RunFrames;
using engine_driver::RunUntil;
using engine_driver::RunUntilThreadDone;
using engine_driver::StartPlay;
using engine_driver::TopName;
using engine_driver::WorldInPlay;

using engine_driver::kPadA;
using engine_driver::kPadStart;

class SampleGamePicturesTest : public data_test::GameFolderTest {
 protected:
  void SetUp() override {
    data_test::GameFolderTest::SetUp();
    ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
    gfx::output::SetDrawing(true);
    engine_driver::BeginConsole();
    quor::kernel::SignInLocalProfile("Player");
  }
  void TearDown() override {
    quor::log::control::EndCapture();
    engine_driver::EndConsole();
    gfx::output::SetDrawing(false);
    data_test::GameFolderTest::TearDown();
  }

  static GfxDevice* Device() { return GetEngine()->renderer()->mainDevice; }
};

TEST_F(SampleGamePicturesTest, TheStartPromptAndTheMainMenuLookAsCheckedAndEveryEffectDraws) {
  quor::log::control::BeginCapture();
  Application application;
  ASSERT_TRUE(application.Init());
  ASSERT_TRUE(gfx::control::Draws(Device())) << "no OpenGL context through EGL";
  TitleState* title = GetTitleState();
  FrontEndState* front_end = GetFrontEndState();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(front_end, nullptr);

  ASSERT_TRUE(RunUntil([&] { return title->countdown == TitleState::kPromptWaiting; }, 3000));
  RunFrames(5);
  EXPECT_TRUE(golden::Matches(gfx::control::LastPresentedImage(Device()), "sample_start_prompt"));

  Press(kPadStart);
  ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 120));
  RunFrames(240);  // the menu's items come into view
  ASSERT_EQ(FrontEndScreen(), "main");
  EXPECT_TRUE(golden::Matches(gfx::control::LastPresentedImage(Device()), "sample_main_menu"));

  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "levels"; }, 30)) << FrontEndScreen();
  RunFrames(10);
  // A button a level, each once, reading the levels' names in the order's rows: the run, the keep, the
  // sample world.
  Screen* list = GetFrontEndState()->screens()->GetTopScreen()->FindByName("level_list");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->child_count(), 3);
  EXPECT_STREQ(list->child(0)->text(), level_files::kSampleLevelNames[1]);
  EXPECT_STREQ(list->child(1)->text(), sample_keep::kName);
  EXPECT_STREQ(list->child(2)->text(), level_files::kSampleLevelNames[0]);
  Press(kPadA);
  ASSERT_TRUE(RunUntilThreadDone([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900));
  ASSERT_TRUE(StartPlay()) << FrontEndScreen();
  World* world = WorldInPlay();
  const uint32_t first = world->stepCount;
  ASSERT_TRUE(RunUntil([&] { return world->stepCount - first >= 60; }, 200));
  GetGameplayState()->activeHolder->WaitForFrame(0);
  // Once the camera has opened the picture and come to the player, one frame of play: the floor, the models
  // and the HUD.
  const Camera* camera = world->camera;
  ASSERT_TRUE(RunUntil([&] { return camera->fadeLength != 0 && camera->fadeCounter == camera->fadeLength; }, 300));
  RunFrames(100);
  // The frame of the world as its last step left it, drawn here on the stepping thread: the render thread's
  // last frame may be of an earlier step, as the threads' timing gives it, and the figures, pips and
  // flames move every step.
  WorldHolder* holder = GetGameplayState()->activeHolder;
  holder->WaitForFrame(0);
  holder->StopRenderThread();
  world->Render(GetEngine()->renderer());
  holder->RenderFrame(GetEngine()->renderer());
  EXPECT_TRUE(golden::Matches(gfx::control::LastPresentedImage(Device()), "sample_play"))
      << "step " << world->stepCount - first;

  // Every effect of the sample game, the level's too, translates and links.
  for (const auto& line : quor::log::control::CapturedLines())
    EXPECT_FALSE(line.category == "gfx" && line.text.find("does not") != std::string::npos) << line.text;
  quor::log::control::EndCapture();
  for (const auto& e : gfx::control::Errors(Device())) ADD_FAILURE() << e.call << ": " << e.what;
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
