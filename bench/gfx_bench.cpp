// The drawing back end, headless: a frame of the sample title's screen (sprites and text through the
// renderer) recorded, replayed on GL and read back; and the translation of one effect's shaders, first and
// (from the cache) again.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"
#include "tests/support/game_folder.h"
#include "tests/support/renderer_files.h"

namespace {

// One frame as a title screen draws it: a cleared frame, a panel of sprites and lines of text; drawn and its
// picture read back, or (argument 0) only recorded, which is what the device costs without the back end. The
// counters are what each frame did after the first: drawn (1, as the sprites move), and handed to GL: the
// frames' textures and buffers do not change, so none is uploaded again.
void BM_SampleFramePresented(benchmark::State& state) {
  const bool drawing = state.range(0) != 0;
  gfx::output::SetDrawing(drawing);
  quor::kernel::UseVirtualClock();  // the present does not wait for the display's blank
  test_support::UseMinimalGameFolder();
  auto application = std::make_unique<Application>();
  if (!application->Init()) {
    state.SkipWithError("the engine did not start");
    return;
  }
  Renderer* renderer = GetEngine()->renderer();
  GfxDevice* d = renderer->mainDevice;
  if (drawing && !gfx::control::Draws(d)) {
    state.SkipWithError("no OpenGL context through EGL");
    return;
  }
  Sprite sprites[8];
  for (int i = 0; i < 8; ++i) {
    sprites[i].colour = 0xFF204080u + static_cast<uint32_t>(i) * 0x00101010u;
    sprites[i].SetRect(64 + i * 140, 520, 120, 120);
  }
  int moves = 0;
  auto frame = [&] {
    // The sprites move a pixel from frame to frame: every frame is drawn anew.
    ++moves;
    for (int i = 0; i < 8; ++i) sprites[i].SetRect(64 + i * 140 + (moves & 1), 520, 120, 120);
    Gfx_Clear(d, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth, 0xFF101820, 1.0f, 0);
    Gfx_SetAlphaBlendEnable(d, 1);
    Gfx_SetSrcBlend(d, 6);
    Gfx_SetDestBlend(d, 7);
    for (Sprite& s : sprites) s.Draw(renderer, nullptr);
    for (int line = 0; line < 12; ++line)
      renderer->DrawTextEx(80, 60.0f + line * 36.0f, "The quick brown fox jumps over the lazy dog 0123456789", 0,
                           0xFFFFFFFF);
    renderer->Present();
    if (drawing) benchmark::DoNotOptimize(gfx::control::LastPresentedImage(d));
  };
  frame();  // what the frame draws with is handed over once
  const gfx::control::ReplayWork before = gfx::control::Replayed(d);
  for (auto _ : state) frame();
  const gfx::control::ReplayWork after = gfx::control::Replayed(d);
  const auto frames = static_cast<double>(state.iterations());
  state.counters["texture_uploads"] = static_cast<double>(after.texture_uploads - before.texture_uploads) / frames;
  state.counters["buffer_uploads"] = static_cast<double>(after.buffer_uploads - before.buffer_uploads) / frames;
  state.counters["frames_drawn"] = static_cast<double>(after.frames_drawn - before.frames_drawn) / frames;
  application.reset();
}
BENCHMARK(BM_SampleFramePresented)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The screen effect with its shared include written in.
std::string ScreenEffectText() {
  std::string screen, common;
  for (const auto& [file, text] : renderer_files::EffectFiles()) {
    if (file == "screen.fx") screen = text;
    if (file == "renderer_common.fxh") common = text;
  }
  const std::string include = "#include \"renderer_common.fxh\"";
  if (const size_t at = screen.find(include); at != std::string::npos) screen.replace(at, include.size(), common);
  return screen;
}

// Both stages of every pass of the screen effect, each time under a new name so the cache cannot answer.
void BM_EffectShadersTranslated(benchmark::State& state) {
  const std::string text = ScreenEffectText();
  int round = 0;
  for (auto _ : state) {
    const std::string unique = text + "\n// " + std::to_string(round++) + "\n";
    std::string error;
    for (const char* vs : {"TextVS", "SpriteVS"})
      benchmark::DoNotOptimize(gfx::gl::CompileShader(unique, vs, gfx::gl::ShaderStage::kVertex, &error));
    for (const char* ps : {"TextPS", "SpritePS"})
      benchmark::DoNotOptimize(gfx::gl::CompileShader(unique, ps, gfx::gl::ShaderStage::kPixel, &error));
  }
}
BENCHMARK(BM_EffectShadersTranslated)->Unit(benchmark::kMillisecond);

// The same effect made again: every translation comes from the cache.
void BM_EffectMadeAgain(benchmark::State& state) {
  gfx::output::SetDrawing(true);
  const std::string text = ScreenEffectText();
  auto make = [&] {
    GfxEffect* effect = nullptr;
    GfxUtil_CreateEffect(nullptr, text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, nullptr,
                         &effect, nullptr, "screen.fx");
    if (effect) effect->Release();
  };
  make();
  const uint64_t before = gfx::gl::ShaderCompilations();
  for (auto _ : state) make();
  state.counters["translations"] = static_cast<double>(gfx::gl::ShaderCompilations() - before);
}
BENCHMARK(BM_EffectMadeAgain)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
