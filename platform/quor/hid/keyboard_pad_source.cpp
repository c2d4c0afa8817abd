#include "platform/quor/hid/keyboard_pad_source.h"

#include "platform/quor/hid/key_bindings.h"
#include "platform/quor/kernel/xam_control.h"

namespace quor::hid {

ScopeGuard InstallKeyboardPad(const IInputSystem& input, const ui::UISystem& ui) {
  kernel::SetKeyboardPadSource([&input, &ui]() -> std::optional<XamGamepad> {
    auto state = ReadKeyboardPadInKeyboardMode(input, [&ui](uint32_t vk) { return ui.IsVirtualKeyDown(vk); });
    if (!state) return std::nullopt;
    XamGamepad gamepad;
    gamepad.buttons = state->buttons;
    gamepad.left_x = state->thumb_lx;
    gamepad.left_y = state->thumb_ly;
    return gamepad;
  });
  return ScopeGuard([] { kernel::SetKeyboardPadSource(nullptr); });
}

}  // namespace quor::hid
