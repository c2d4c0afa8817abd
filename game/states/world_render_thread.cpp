// The world's render thread: the main thread steps the game while the thread draws and presents the
// previous frame. Frames come to it as queued calls; a one-token semaphore keeps at most one frame queued
// or drawing, and the token is held by the main thread while it prepares the next frame.
#include "game/framework/engine.h"
#include "game/framework/game_globals.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/states/level_state_base.h"
#include "game/states/frontend/screen_manager.h"
#include "game/world/camera.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/sdk/sys/sys.h"

namespace {

constexpr uint32_t kMainDevice = 0;
constexpr uint32_t kRenderThreadStack = 65536;
constexpr uint32_t kRenderHardwareThread = 1;
constexpr uint32_t kContentsPass = 8;

Renderer* EngineRenderer() {
  Engine* engine = GetEngineOrNull();
  return engine != nullptr ? engine->renderer() : nullptr;
}

void WakeApc(uintptr_t) {}

void WorldFrameApc(uintptr_t data) {
  auto* holder = reinterpret_cast<WorldHolder*>(data);
  holder->RenderFrame(EngineRenderer());
}

uint32_t WorldRenderThreadMain(void* parameter) {
  auto* holder = static_cast<WorldHolder*>(parameter);
  Sys_SetThreadProcessor(kSysCurrentThread, kRenderHardwareThread);
  Renderer* renderer = EngineRenderer();
  if (renderer != nullptr) renderer->AcquireDeviceForThread(kMainDevice);
  while (holder->running.load() != 0) Sys_SleepEx(kSysInfinite, true);
  if (renderer != nullptr) renderer->ReleaseDeviceFromThread(kMainDevice);
  return 0;
}

}  // namespace

void WorldHolder::StartRenderThread() {
  // A second start would leak the running thread and leave it drawing beside the new one.
  if (renderThread != kSysNullHandle) return;
  running.store(1);
  frameSemaphore = Sys_CreateSemaphore(1, 1);
  Renderer* renderer = EngineRenderer();
  if (renderer != nullptr) renderer->ReleaseDeviceFromThread(kMainDevice);
  renderThread = Sys_CreateThread(kRenderThreadStack, &WorldRenderThreadMain, this, nullptr);
  if (Engine* engine = GetEngineOrNull()) engine->frame_rate_counter().SetLastSampleTime(GetTimeMs());
}

void WorldHolder::StopRenderThread() {
  running.store(0);
  if (renderThread != kSysNullHandle) {
    Sys_QueueUserApc(&WakeApc, renderThread, 0);
    Sys_WaitForSingleObject(renderThread, kSysInfinite);
    Sys_CloseHandle(renderThread);
    renderThread = kSysNullHandle;
  }
  if (frameSemaphore != kSysNullHandle) {
    Sys_CloseHandle(frameSemaphore);
    frameSemaphore = kSysNullHandle;
  }
  if (Renderer* renderer = EngineRenderer()) renderer->AcquireDeviceForThread(kMainDevice);
}

void WorldHolder::WaitForFrame(uint8_t keep_token) {
  if (renderThread == kSysNullHandle || frameSemaphore == kSysNullHandle) return;
  Sys_WaitForSingleObject(frameSemaphore, kSysInfinite);
  if (keep_token == 0) Sys_ReleaseSemaphore(frameSemaphore, 1, nullptr);
}

void WorldHolder::QueueFrame(Renderer* renderer) {
  if (renderThread == kSysNullHandle) return;
  WaitForFrame(1);
  if (world != nullptr) world->Render(renderer);
  if (!Sys_QueueUserApc(&WorldFrameApc, renderThread, reinterpret_cast<uintptr_t>(this)))
    Sys_ReleaseSemaphore(frameSemaphore, 1, nullptr);  // no frame will give the token back
}

void WorldHolder::RenderFrame(Renderer* renderer) {
  if (Engine* engine = GetEngineOrNull()) engine->frame_rate_counter().Update(GetTimeMs());
  ScreenManager* screens = owner != nullptr ? owner->screenManager : nullptr;
  if (screens != nullptr) owner->DrawScreenBackground(renderer);
  if (world != nullptr && world->Draw(renderer) == 0) {
    Sys_ReleaseSemaphore(frameSemaphore, 1, nullptr);
    return;
  }
  if (renderer != nullptr) {
    renderer->BeginScene(0);
    renderer->SetPass(kContentsPass);
  }
  if (display != nullptr) display->Draw(renderer, screens == nullptr || screens->IsEmpty() ? 1 : 0);
  if (renderer != nullptr) {
    renderer->DrawLoadingSprites();
    if (world != nullptr && world->camera != nullptr && renderer->barOverride == 0) {
      // The picture opens as the camera's fade counter rises to its length and closes as it falls.
      const Camera* camera = world->camera;
      if (camera->fadeLength != 0) {
        const float length = static_cast<float>(camera->fadeLength);
        renderer->DrawClosingBars((length - static_cast<float>(camera->fadeCounter)) / length);
      }
    }
  }
  if (owner != nullptr) {
    owner->DrawContents(renderer);
    if (screens != nullptr) owner->DrawScreenOverlay(renderer);
  }
  Sys_ReleaseSemaphore(frameSemaphore, 1, nullptr);
  if (renderer == nullptr) return;
  renderer->FinishCapturePass();
  renderer->EndScene(-1);
  renderer->Present();
}
