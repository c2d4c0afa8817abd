// What a frame of play costs the drawing back end, headless: a level of a game folder loaded by the gameplay
// state and stepped on the virtual clock with the buttons an input file holds, each step's frame drawn as
// the world holder draws it, on OpenGL (a context of the device's own, as pictures are), and presented.
// After a second of warming up it prints, over the steps that follow, the wall time and the processor time
// (the whole process, from /proc/self/stat: the rasteriser's threads count) a frame took, and what the
// replays did; PICTURE_FILE, when given, gets the last frame's picture (a binary PPM).
//
//   play_frame_cost GAME_DIR LEVEL_DESCRIPTION [STEPS [INPUT_FILE [PICTURE_FILE]]]
//
// STEPS defaults to 600; INPUT_FILE ("-" for none) holds the commands held, as run_level reads them.
// e.g. play_frame_cost SAMPLE_DIR sample_run.lvl 600 tests/tools/run_level/sample_complete.input

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/archive_manager.h"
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
#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "tests/support/engine_driver.h"
#include "tests/support/game_folder.h"
#include "tools/run_level_input.h"

namespace {

// User and system time of the process so far, in seconds.
double ProcessorSeconds() {
  std::ifstream file("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) stime = std::strtoull(field.c_str(), nullptr, 10);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool WritePicture(const char* path, const gfx::control::PresentedImage& image) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6 %u %u 255\n", image.width, image.height);
  for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) std::fwrite(&image.rgba[i], 1, 3, file);
  return std::fclose(file) == 0;
}

constexpr int kWarmUp = 60;

int Fail(const std::string& what) {
  std::fprintf(stderr, "play_frame_cost: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: play_frame_cost GAME_DIR LEVEL_DESCRIPTION [STEPS [INPUT_FILE [PICTURE_FILE]]]\n");
    return 2;
  }
  const int steps = argc > 3 ? std::atoi(argv[3]) : 600;
  std::vector<HeldCommands> input;
  if (argc > 4 && std::string(argv[4]) != "-") {
    std::ifstream file(argv[4], std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    auto parsed = ParseInput(text.str(), &error);
    if (!file || !parsed) return Fail(std::string(argv[4]) + ": " + (file ? error : "cannot read the input file"));
    input = std::move(*parsed);
  }
  for (const char* category : {"game", "core", "kernel", "gfx", "gfxutil", "audio", "online", "ui"})
    quor::log::Category(category).SetMaxLevel(quor::log::kError);
  gfx::output::SetDrawing(true);
  test_support::UseGameFolder(argv[1]);
  engine_driver::BeginConsole();
  quor::kernel::SignInLocalProfile("Player");
  int code = 0;
  {
    Application application;
    if (!application.Init()) return Fail("the engine did not start");
    Renderer* renderer = GetEngine()->renderer();
    GfxDevice* device = renderer->mainDevice;
    if (!gfx::control::Draws(device)) return Fail("no OpenGL context through EGL");
    GetTitleState()->loader = GameNew<BackgroundLoader>();
    LevelInfo level(GetArchiveManager()->FindFile(argv[2]));
    SeedGameRand(1);
    GameplayState* play = GetGameplayState();
    play->StartLoading(&level, nullptr);
    play->FinishLoading();
    if (!play->IsWorldReady()) return Fail(std::string(argv[2]) + ": the level was not built");
    WorldHolder* holder = play->activeHolder;
    holder->StopRenderThread();  // the frames are drawn here, on the stepping thread
    World* world = holder->world;
    std::vector<int> codes[kBindingCommandCount];
    for (int c = 0; c < kBindingCodeCount; ++c)
      for (uint8_t command : world->inputBinding->bindings[c])
        if (world->inputBinding->enabled[c] != 0 && command < kBindingCommandCount) codes[command].push_back(c);
    InputEventSet& events = GetEngine()->input_events();
    size_t next = 0;
    std::vector<uint32_t> held;
    double cpu = 0;
    std::chrono::steady_clock::time_point start;
    gfx::control::ReplayWork before{};
    for (int step = 1; step <= kWarmUp + steps; ++step) {
      if (step == kWarmUp + 1) {
        cpu = ProcessorSeconds();
        start = std::chrono::steady_clock::now();
        before = gfx::control::Replayed(device);
      }
      while (next < input.size() && input[next].step <= step) held = input[next++].commands;
      bool down[kBindingCodeCount] = {};
      for (uint32_t command : held)
        if (command < kBindingCommandCount && !codes[command].empty()) down[codes[command].front()] = true;
      for (int c = 0; c < kBindingCodeCount; ++c)
        if (down[c] != events.IsHeld(c)) down[c] ? events.Press(c) : events.Release(c);
      quor::kernel::AdvanceVirtualClock(static_cast<uint32_t>(step * 1000 / 60 - (step - 1) * 1000 / 60));
      events.BeginStep();
      holder->display->Update(renderer);
      world->Update();
      world->Render(renderer);
      holder->RenderFrame(renderer);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = ProcessorSeconds() - cpu;
    const gfx::control::ReplayWork after = gfx::control::Replayed(device);
    std::printf("frames %d  wall %.2f ms a frame  processor %.2f ms a frame (%.0f %% of a core)\n", steps,
                1000 * wall / steps, 1000 * used / steps, 100 * used / wall);
    std::printf("drawn %llu repeated %llu draws kept %llu copies blitted %llu textures %llu buffers %llu\n",
                static_cast<unsigned long long>(after.frames_drawn - before.frames_drawn),
                static_cast<unsigned long long>(after.frames_repeated - before.frames_repeated),
                static_cast<unsigned long long>(after.draws_kept - before.draws_kept),
                static_cast<unsigned long long>(after.copies_blitted - before.copies_blitted),
                static_cast<unsigned long long>(after.texture_uploads - before.texture_uploads),
                static_cast<unsigned long long>(after.buffer_uploads - before.buffer_uploads));
    if (argc > 5 && !WritePicture(argv[5], gfx::control::LastPresentedImage(device)))
      code = Fail(std::string(argv[5]) + ": cannot write the picture");
  }
  engine_driver::EndConsole();
  return code;
}
