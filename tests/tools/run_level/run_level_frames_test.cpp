// What the level runner's steps leave on the graphics device: nothing when it does not draw, and with drawing
// on each step's frame presented as the level state presents it, so that the device's record of the frame
// under way never grows past a step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/framework/engine.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tools/run_level.h"

namespace {

namespace fs = std::filesystem;

TEST(RunLevelFramesTest, EachDrawnStepEndsItsFrameAndAStepNotDrawnRecordsNothing) {
  const fs::path folder = fs::temp_directory_path() / ("orvandel-run-level-frames-" + std::to_string(getpid()));
  fs::remove_all(folder);
  ASSERT_EQ(std::system((std::string(MAKE_SAMPLE_GAME_PROGRAM) + " '" + folder.string() + "'").c_str()), 0);
  {
    RunLevel run;
    ASSERT_TRUE(run.Start(folder.string())) << run.error();
    ASSERT_TRUE(run.Build(1, 1)) << run.error();
    GfxDevice* device = GetEngine()->renderer()->mainDevice;
    const uint64_t presented = gfx::control::FramesPresented(device);
    const size_t recorded = gfx::control::CurrentFrame(device).size();
    for (int step = 0; step < 30; ++step) run.Step({});
    EXPECT_EQ(gfx::control::FramesPresented(device), presented);
    EXPECT_EQ(gfx::control::CurrentFrame(device).size(), recorded);

    run.set_drawing(true);
    for (int step = 1; step <= 30; ++step) {
      run.Step({});
      EXPECT_EQ(gfx::control::FramesPresented(device), presented + step);
      EXPECT_TRUE(gfx::control::CurrentFrame(device).empty()) << "at step " << step;
    }
    // The frames presented held the world's draws.
    const auto frames = gfx::control::CompletedFrames(device);
    ASSERT_FALSE(frames.empty());
    size_t draws = 0;
    for (const gfx::control::Event& e : frames.back()) draws += e.kind == gfx::control::EventKind::kDraw;
    EXPECT_GT(draws, 0u);
    EXPECT_FALSE(run.Faulted()) << run.error();
  }
  fs::remove_all(folder);
}

}  // namespace
