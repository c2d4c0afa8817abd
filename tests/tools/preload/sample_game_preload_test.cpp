/*
 * Loads a freshly made sample game through the background loader on a started engine, checking the
 * progress counts before and after and that the loader's graphics device ends up owned by the
 * calling thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/services/background_loader.h"
#include "platform/quor/title_state.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/game_folder.h"

namespace {

class SamplePreloadTest : public data_test::GameFolderTest {};

TEST_F(SamplePreloadTest, TheLoaderPreloadsTheSampleGameAndCountsItsFiles) {
  ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
  {
    Application application;
    ASSERT_TRUE(application.Init());
    BackgroundLoader loader;
    // Starting from -1, the two checks below fail if GetProgress leaves either value unwritten.
    int32_t done = -1, total = -1;
    loader.GetProgress(&done, &total);
    EXPECT_EQ(done, 0);
    EXPECT_GT(total, 0);  // the sample's textures, counted in place of weights
    loader.BuildLoadList();
    loader.Start();
    // The wait is bounded, so a load that never ends fails the assertion after ten seconds instead
    // of hanging the test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!loader.IsLoaded() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(loader.IsLoaded());
    loader.Finish(true);
    loader.GetProgress(&done, &total);
    EXPECT_EQ(done, total);
    EXPECT_EQ(Gfx_QueryThreadOwnership(GetEngine()->renderer()->loaderDevice), Gfx_CurrentThreadId());
    loader.Release();
  }
  // By here the block's end has destroyed the loader first and then the application, so the title
  // state is reset with neither alive.
  quor::app::ResetTitleState();
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
