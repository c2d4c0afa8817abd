#pragma once
// Test control of the application: which UI and input systems Init creates.

#include <functional>
#include <memory>

#include "platform/quor/hid/input_system.h"
#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_system.h"
#include "platform/quor/ui/ui_system_impl.h"

namespace quor::app::control {

struct UIParts {
  std::unique_ptr<ui::IUISystem> ui;
  std::function<bool()> frame;  // one frame; false once the window was closed. May be empty.
};

using UIFactory = std::function<UIParts(SettingsRegistry&)>;
using InputFactory = std::function<std::unique_ptr<hid::IInputSystem>(SettingsRegistry&)>;

// Replaces the systems Init creates (an empty function restores the real ones).
void SetUIFactory(UIFactory factory);
void SetInputFactory(InputFactory factory);
// Makes Init create quor's own UI system on `backend` (kHeadless: frames without a window).
void UseUIBackend(ui::UIBackend backend);
// How long Run waits for the title after its exit was requested before it gives up.
void SetExitGraceMilliseconds(int milliseconds);
// Makes Run behave as if the process had received SIGINT.
void RaiseInterrupt();

}  // namespace quor::app::control
