/*
 * Steps the engine on a virtual clock, with a pad state standing in for the player. BeginConsole
 * comes before the engine starts and EndConsole after it is gone; in between, the waits and button
 * presses go through Frame, so engine time and clock time move together. The state and screen
 * queries read the engine's global managers and advance nothing.
 */
#include "tests/support/engine_driver.h"

#include <chrono>

#include "game/framework/engine.h"
#include "game/framework/game_rand.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/screen.h"
#include "game/states/gameplay_state.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/top_state_manager.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/online/online_control.h"

namespace engine_driver {

// The clock moves after the engine's frame, by 16 ms: 30 frames are 480 ms of game time.
void Frame() {
  GetEngine()->Frame();
  quor::kernel::AdvanceVirtualClock(16);
}

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
}

// `done` is asked before each frame and once more at the end, so a condition met by the last frame
// still counts; a limit of 0 just tests it.
bool RunUntil(const std::function<bool()>& done, int limit) {
  for (int i = 0; i < limit && !done(); ++i) Frame();
  return done();
}

void Press(uint16_t buttons) {
  XamGamepad pad;
  pad.buttons = buttons;
  quor::kernel::SetPadState(0, pad);
  RunFrames(2);
  quor::kernel::SetPadState(0, XamGamepad{});
  RunFrames(2);
}

bool RunUntilThreadDone(const std::function<bool()>& done, int limit) {
  const auto patience = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (int i = 0; !done(); ++i) {
    // Giving up takes both: the frame count reached and the real minute over. Virtual time would
    // not do, since it runs as fast as the frames do.
    if (i >= limit && std::chrono::steady_clock::now() >= patience) return false;
    Frame();
  }
  return true;
}

int CurrentState() { return GetTopStateManager()->GetCurrentStateId(); }

std::string FrontEndScreen() { return TopName(GetFrontEndState()->screens()); }

World* WorldInPlay() {
  GameplayState* play = GetGameplayState();
  return play != nullptr && play->activeHolder != nullptr ? play->activeHolder->world : nullptr;
}

bool StartPlay() {
  // The page takes A once the level's preload list is loaded too.
  for (int tries = 0; tries < 30 && CurrentState() != kGameplayStateId; ++tries) {
    RunFrames(30);
    Press(kPadA);
    RunUntil([] { return CurrentState() == kGameplayStateId; }, 30);
  }
  return CurrentState() == kGameplayStateId;
}

std::string TopName(const ScreenManager* screens) {
  return screens != nullptr && !screens->IsEmpty() && screens->GetTopScreen()->name() != nullptr
             ? screens->GetTopScreen()->name()
             : "";
}

void BeginConsole() {
  // A title starts with the runtime's generator at its first seed, as each run of the program does; an
  // earlier engine of this process must not pick the chance rolls of this one.
  SeedGameRand(1);
  // Frame advances this clock, so it must be in place before the first frame.
  quor::kernel::UseVirtualClock(1000);
  quor::kernel::ResetXam();
  quor::kernel::ResetUsers();
  sdk::online::ResetOnline();
  GetNotificationPumpState() = NotificationPumpState{};
  LiveServices::ResetLiveServices();
  quor::kernel::SetPadState(0, XamGamepad{});
}

// The generator is not reseeded here; the next BeginConsole does that.
void EndConsole() {
  quor::app::ResetTitleState();
  GetNotificationPumpState() = NotificationPumpState{};
  LiveServices::ResetLiveServices();
  sdk::online::ResetOnline();
  quor::kernel::ResetXam();
  quor::kernel::ResetUsers();
  quor::kernel::UseRealClock();
}

}  // namespace engine_driver
