// The engine on the sample game folder driven into play: the gameplay state loads the sample run, is entered
// by the top-level manager, steps the level and draws it on its render thread, and the engine's teardown
// leaves it cleanly. Until the title and the front end exist, play is entered directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "game/data/archive_manager.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/states/gameplay_state.h"
#include "game/states/hud/game_hud.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/game_folder.h"

namespace {

class SamplePlayTest : public data_test::GameFolderTest {};

TEST_F(SamplePlayTest, TheSampleRunIsPlayedAndDrawnInTheGameplayState) {
  ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
  // A player signed in with a pad connected: without them the level pauses at once.
  quor::kernel::SignInLocalProfile("Player");
  quor::kernel::SetPadState(0, XamGamepad{});
  {
    Application application;
    ASSERT_TRUE(application.Init());
    Engine* engine = GetEngine();
    TopStateManager* manager = GetTopStateManager();
    GameplayState* play = GetGameplayState();
    ASSERT_NE(play, nullptr);
    LevelInfo level(GetArchiveManager()->FindFile("sample_run.lvl"));
    play->StartLoading(&level, nullptr);
    play->FinishLoading();
    ASSERT_TRUE(play->IsWorldReady());
    World* world = play->activeHolder->world;
    EXPECT_NE(dynamic_cast<GameHud*>(play->activeHolder->display), nullptr);

    manager->RequestState(kGameplayStateId);
    GfxDevice* device = engine->renderer()->mainDevice;
    const uint64_t presented = gfx::control::FramesPresented(device);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (world->stepCount < 120 && std::chrono::steady_clock::now() < end) {
      engine->Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(manager->GetCurrentStateId(), kGameplayStateId);
    EXPECT_GE(world->stepCount, 120u);
    EXPECT_NE(play->activeHolder->renderThread, kSysNullHandle);
    play->activeHolder->WaitForFrame(0);
    EXPECT_GT(gfx::control::FramesPresented(device), presented);
    for (const auto& e : gfx::control::Errors(device)) ADD_FAILURE() << e.call << ": " << e.what;
  }
  quor::app::ResetTitleState();
  quor::kernel::ResetUsers();
  quor::kernel::ResetXam();
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
