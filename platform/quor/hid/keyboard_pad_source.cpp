#include "platform/quor/hid/keyboard_pad_source.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "platform/quor/hid/key_bindings.h"
#include "platform/quor/kernel/xam_control.h"

namespace quor::hid {

namespace {

// Per reader, the press count of each key it has asked about, as of its last read.
struct SeenPresses {
  std::mutex mutex;
  std::array<std::map<uint32_t, uint32_t>, 3> counts;
};

}  // namespace

ScopeGuard InstallKeyboardPad(const IInputSystem& input, const ui::UISystem& ui) {
  auto seen = std::make_shared<SeenPresses>();
  kernel::SetKeyboardPadSource([&input, &ui, seen](kernel::PadReader reader) -> std::optional<XamGamepad> {
    // A key pressed since the reader's last read counts as held in this read, even when it is up again:
    // as a pad's driver keeps a press the title did not poll in time, so a short tap on a slow frame
    // is not lost. Presses from before a reader first asks for a key are not its (a key pressed during the
    // title's splash screens, before it reads keystrokes, does not pass its prompt).
    std::lock_guard lock(seen->mutex);
    std::map<uint32_t, uint32_t>& last = seen->counts[static_cast<size_t>(reader)];
    std::map<uint32_t, uint32_t> now;
    auto state = ReadKeyboardPadInKeyboardMode(input, [&](uint32_t vk) {
      const uint32_t presses = ui.VirtualKeyPresses(vk);
      now[vk] = presses;
      const auto it = last.find(vk);
      return ui.IsVirtualKeyDown(vk) || (it != last.end() && presses != it->second);
    });
    for (const auto& [vk, presses] : now) last[vk] = presses;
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
