// What the player sees of the sample game's levels in play, drawn on OpenGL and compared with checked-in
// pictures (at half size): each level loaded by the gameplay state, stepped with the controller's buttons
// its checked-in input holds, the frames of the shots drawn as the world holder draws them. The run level's first room,
// the strike with its trail before the second room's reflective floor, the exit room from the ledge; the
// keep's hall with its plate and gate, and the leap over its trap door.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/data/input_binding.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/game_rand.h"
#include "game/framework/input_event_set.h"
#include "game/render/renderer.h"
#include "game/services/background_loader.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "tests/game/data/game_folder.h"
#include "tests/sdk/gfx/golden_image.h"
#include "tests/support/engine_driver.h"
#include "tests/support/game_folder.h"
#include "tests/support/world_files.h"
#include "tools/run_level_input.h"
#include "tools/sample_keep.h"

namespace {

// The picture at half its size, each pixel the mean of four (alpha made opaque: the scene's clear alpha
// is 0 where no geometry covers it, which an image viewer would show white).
golden::Image Half(const golden::Image& image) {
  golden::Image out{image.width / 2, image.height / 2, {}};
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      for (uint32_t c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < 2; ++dy)
          for (uint32_t dx = 0; dx < 2; ++dx)
            sum += image.rgba[((static_cast<size_t>(y) * 2 + dy) * image.width + x * 2 + dx) * 4 + c];
        out.rgba[(static_cast<size_t>(y) * out.width + x) * 4 + c] = c == 3 ? 255 : static_cast<uint8_t>(sum / 4);
      }
  return out;
}

std::vector<HeldCommands> ReadInput(const std::string& name) {
  std::ifstream file(std::string(RUN_LEVEL_TEST_DATA) + "/" + name);
  std::stringstream text;
  text << file.rdbuf();
  std::string error;
  auto parsed = ParseInput(text.str(), &error);
  EXPECT_TRUE(parsed) << error;
  return parsed ? *parsed : std::vector<HeldCommands>{};
}

constexpr int kDrawnBefore = 3;

class SamplePlayPicturesTest : public data_test::GameFolderTest {
 protected:
  void SetUp() override {
    data_test::GameFolderTest::SetUp();
    ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
    gfx::output::SetDrawing(true);
    engine_driver::BeginConsole();
    quor::kernel::SignInLocalProfile("Player");
  }
  void TearDown() override {
    engine_driver::EndConsole();
    gfx::output::SetDrawing(false);
    data_test::GameFolderTest::TearDown();
  }

  struct Shot {
    int step;
    const char* golden;
  };
  // The level loaded by the gameplay state as the level choice has it load, played by the input up to the
  // last shot, each shot's frame compared with its picture.
  void Play(const char* description, const std::string& input_name, const std::vector<Shot>& shots) {
    const std::vector<HeldCommands> input = ReadInput(input_name);
    Application application;
    ASSERT_TRUE(application.Init());
    Renderer* renderer = GetEngine()->renderer();
    ASSERT_TRUE(gfx::control::Draws(renderer->mainDevice)) << "no OpenGL context through EGL";
    GetTitleState()->loader = GameNew<BackgroundLoader>();
    LevelInfo level(GetArchiveManager()->FindFile(description));
    SeedGameRand(1);
    GameplayState* play = GetGameplayState();
    play->StartLoading(&level, nullptr);
    play->FinishLoading();
    ASSERT_TRUE(play->IsWorldReady());
    WorldHolder* holder = play->activeHolder;
    // The frames are drawn here, on the stepping thread.
    holder->StopRenderThread();
    World* world = holder->world;
    std::vector<int> codes[kBindingCommandCount];
    for (int code = 0; code < kBindingCodeCount; ++code)
      for (uint8_t command : world->inputBinding->bindings[code])
        if (world->inputBinding->enabled[code] != 0 && command < kBindingCommandCount) codes[command].push_back(code);
    InputEventSet& events = GetEngine()->input_events();
    size_t next = 0, shot = 0;
    std::vector<uint32_t> held;
    for (int step = 1; shot < shots.size(); ++step) {
      while (next < input.size() && input[next].step <= step) held = input[next++].commands;
      bool down[kBindingCodeCount] = {};
      for (uint32_t command : held)
        if (!codes[command].empty()) down[codes[command].front()] = true;
      for (int code = 0; code < kBindingCodeCount; ++code)
        if (down[code] != events.IsHeld(code)) down[code] ? events.Press(code) : events.Release(code);
      quor::kernel::AdvanceVirtualClock(static_cast<uint32_t>(step * 1000 / 60 - (step - 1) * 1000 / 60));
      events.BeginStep();
      holder->display->Update(renderer);
      world->Update();
      world->Render(renderer);
      // Only the frames leading to a shot are drawn (a frame draws what the steps since the last one moved;
      // the world may skip one after a camera cut): drawing every step would replay hundreds of frames.
      if (step < shots[shot].step - kDrawnBefore) continue;
      holder->RenderFrame(renderer);
      if (step == shots[shot].step) {
        SCOPED_TRACE(shots[shot].golden);
        EXPECT_TRUE(golden::Matches(Half(gfx::control::LastPresentedImage(renderer->mainDevice)), shots[shot].golden));
        ++shot;
      }
    }
    for (const auto& e : gfx::control::Errors(renderer->mainDevice)) ADD_FAILURE() << e.call << ": " << e.what;
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  }
};

TEST_F(SamplePlayPicturesTest, TheRunLevelsRoomsTheStrikeWithItsTrailAndTheReflectiveFloor) {
  Play(world_files::kSampleRunDescriptionName, "sample_complete.input",
       {{240, "play_first_room"}, {369, "play_strike_trail"}, {712, "play_exit_room"}});
}

TEST_F(SamplePlayPicturesTest, TheKeepsHallWithItsGateAndTheLeapOverItsTrapDoor) {
  Play(sample_keep::kDescriptionName, "keep_complete.input", {{270, "play_keep_hall"}, {482, "play_keep_trap_door"}});
}

}  // namespace
