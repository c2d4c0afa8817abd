#include "tests/support/engine_driver.h"

#include "game/framework/engine.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/top_state_manager.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_control.h"

namespace engine_driver {

void Frame() {
  GetEngine()->Frame();
  quor::kernel::AdvanceVirtualClock(16);
}

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
}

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

int CurrentState() { return GetTopStateManager()->GetCurrentStateId(); }

std::string TopName(const ScreenManager* screens) {
  return screens != nullptr && !screens->IsEmpty() && screens->GetTopScreen()->name() != nullptr
             ? screens->GetTopScreen()->name()
             : "";
}

}  // namespace engine_driver
