#pragma once
// Feeds the console's first pad from the keyboard: while keyboard mode is on, the keys the UI
// system sees held become the pad's stick and buttons under the current bindings. A key pressed and let
// go between two reads still counts as held in the next read, once for the state reads and once for the
// keystroke reads.

#include "platform/quor/hid/input_system.h"
#include "platform/quor/scope_guard.h"
#include "platform/quor/ui/ui_system_impl.h"

namespace quor::hid {

// Installs the source in the kernel's pad reader; the guard removes it. Both systems must
// outlive the guard.
[[nodiscard]] ScopeGuard InstallKeyboardPad(const IInputSystem& input, const ui::UISystem& ui);

}  // namespace quor::hid
