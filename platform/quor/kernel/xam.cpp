#include "platform/quor/kernel/xam.h"

#include <array>
#include <deque>
#include <string_view>
#include <map>
#include <mutex>

#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/objects.h"
#include "platform/quor/kernel/system_internal.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/title_path.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/log.h"
#include "platform/quor/title_state.h"

namespace quor::kernel {
namespace {

struct Pad {
  bool plugged = false;
  XamGamepad gamepad;
  XamVibration motors;
};

struct Xam {
  std::mutex mutex;
  std::array<Pad, kXamMaxUsers> pads;
  // What the last read reported per user; the packet number advances when it changes.
  std::array<XamPadState, kXamMaxUsers> reported;
  KeyboardPadSource keyboard;
  // The buttons the keystrokes were last made from, per user: none held before a controller is first seen,
  // so that a button already down then is a keystroke too.
  std::array<uint16_t, kXamMaxUsers> keystroke_buttons{};
  // Open system dialogs, and per user the buttons the title does not see until they are let go.
  int system_ui_inputs = 0;
  std::array<uint16_t, kXamMaxUsers> hidden_buttons{};
  std::deque<XamKeystroke> keystrokes;
  int failing_set_states = 0;
  std::map<uint32_t, uint32_t> devices;
  std::vector<uint32_t> achievements_shown;
  std::optional<std::string> last_launch;
  std::string command_line = "default.xex";
  std::string game_root = ".";
};

Xam& X() {
  static Xam xam;
  return xam;
}

}  // namespace

void SetPadState(uint32_t user_index, const XamGamepad& gamepad) {
  if (user_index >= kXamMaxUsers) return;
  std::lock_guard lock(X().mutex);
  X().pads[user_index].plugged = true;
  X().pads[user_index].gamepad = gamepad;
}

void DisconnectPad(uint32_t user_index) {
  if (user_index >= kXamMaxUsers) return;
  std::lock_guard lock(X().mutex);
  X().pads[user_index] = Pad{};
}

void SetKeyboardPadSource(KeyboardPadSource source) {
  std::lock_guard lock(X().mutex);
  X().keyboard = std::move(source);
}

XamVibration GetMotorSpeeds(uint32_t user_index) {
  if (user_index >= kXamMaxUsers) return {};
  std::lock_guard lock(X().mutex);
  return X().pads[user_index].motors;
}

void FailNextSetStates(int count) {
  std::lock_guard lock(X().mutex);
  X().failing_set_states = count;
}

void SetContentDeviceState(uint32_t device_id, uint32_t state) {
  std::lock_guard lock(X().mutex);
  X().devices[device_id] = state;
}

std::vector<uint32_t> AchievementsUiShown() {
  std::lock_guard lock(X().mutex);
  return X().achievements_shown;
}

std::optional<std::string> LastLaunchedTitle() {
  std::lock_guard lock(X().mutex);
  return X().last_launch;
}

void ResetXam() {
  std::lock_guard lock(X().mutex);
  Xam& x = X();
  x.pads = {};
  x.reported = {};
  x.keystroke_buttons = {};
  x.system_ui_inputs = 0;
  x.hidden_buttons = {};
  x.keystrokes.clear();
  x.keyboard = nullptr;
  x.failing_set_states = 0;
  x.devices.clear();
  x.achievements_shown.clear();
  x.last_launch.reset();
}

void SetTitleCommandLine(std::string command_line) {
  std::lock_guard lock(X().mutex);
  X().command_line = std::move(command_line);
}

void SetGameDataRoot(std::string folder) {
  std::lock_guard lock(X().mutex);
  X().game_root = folder.empty() ? "." : std::move(folder);
}

}  // namespace quor::kernel

using namespace quor::kernel;

namespace {

// The controller's buttons now, or nothing when no controller answers for the user.
std::optional<XamGamepad> ReadPad(uint32_t user_index, PadReader reader) {
  std::optional<XamGamepad> gamepad;
  KeyboardPadSource keyboard;
  {
    std::lock_guard lock(X().mutex);
    if (X().pads[user_index].plugged) gamepad = X().pads[user_index].gamepad;
    else if (user_index == 0) keyboard = X().keyboard;
  }
  // The keyboard source reads the input system; it is called without the pad lock held.
  if (!gamepad && keyboard) gamepad = keyboard(reader);
  return gamepad;
}

// The controller as the title sees it (caller holds the lock): nothing while a system dialog has it, and
// without the buttons hidden since one closed; a hidden button shows again once a read finds it let go.
XamGamepad TitleView(uint32_t user_index, const XamGamepad& gamepad) {
  if (X().system_ui_inputs > 0) return XamGamepad{};
  uint16_t& hidden = X().hidden_buttons[user_index];
  hidden &= gamepad.buttons;
  XamGamepad seen = gamepad;
  seen.buttons = static_cast<uint16_t>(seen.buttons & ~hidden);
  return seen;
}

struct KeyOfButton {
  uint16_t mask;
  uint16_t key;
};
constexpr KeyOfButton kButtonKeys[] = {
    {0x1000, 0x5800}, {0x2000, 0x5801}, {0x4000, 0x5802}, {0x8000, 0x5803}, {0x0200, 0x5804}, {0x0100, 0x5805},
    {0x0001, 0x5810}, {0x0002, 0x5811}, {0x0004, 0x5812}, {0x0008, 0x5813}, {0x0010, 0x5814}, {0x0020, 0x5815},
    {0x0040, 0x5816}, {0x0080, 0x5817},
};

// Queues a keystroke for each button of the user that changed since the last look (caller holds the lock).
void QueueKeystrokes(uint32_t user_index, const std::optional<XamGamepad>& gamepad) {
  uint16_t& before = X().keystroke_buttons[user_index];
  const uint16_t now = gamepad ? TitleView(user_index, *gamepad).buttons : 0;
  // A controller that goes away lets its buttons go without keystrokes.
  if (gamepad)
    for (const KeyOfButton& b : kButtonKeys) {
      const bool was = (before & b.mask) != 0, is = (now & b.mask) != 0;
      if (was == is) continue;
      XamKeystroke k;
      k.virtual_key = b.key;
      k.flags = is ? kXamKeystrokeDown : kXamKeystrokeUp;
      k.user_index = static_cast<uint8_t>(user_index);
      X().keystrokes.push_back(k);
    }
  before = now;
}

}  // namespace

namespace quor::kernel {

void BeginSystemUiInput() {
  std::lock_guard lock(X().mutex);
  ++X().system_ui_inputs;
}

void EndSystemUiInput() {
  {
    std::lock_guard lock(X().mutex);
    if (X().system_ui_inputs == 0 || --X().system_ui_inputs > 0) return;
  }
  // Both of the title's readers give up the presses they have not seen yet: they were the dialog's.
  for (uint32_t u = 0; u < kXamMaxUsers; ++u) {
    uint16_t held = 0;
    for (PadReader reader : {PadReader::kState, PadReader::kKeystrokes})
      if (const std::optional<XamGamepad> gamepad = ReadPad(u, reader)) held |= gamepad->buttons;
    std::lock_guard lock(X().mutex);
    X().hidden_buttons[u] = held;
    X().keystroke_buttons[u] = 0;
  }
}

std::optional<XamGamepad> ReadPadForSystemUi(uint32_t user_index) {
  if (user_index >= kXamMaxUsers) return std::nullopt;
  return ReadPad(user_index, PadReader::kSystemUi);
}

}  // namespace quor::kernel

uint32_t XamInputGetKeystrokeEx(uint32_t user_index, uint32_t /*flags*/, XamKeystroke* keystroke) {
  if (keystroke == nullptr) return kXamInvalidParameter;
  if (user_index >= kXamMaxUsers && user_index != kXamAnyUser) return kXamDeviceNotConnected;
  bool any_connected = false;
  for (uint32_t u = 0; u < kXamMaxUsers; ++u) {
    if (user_index != kXamAnyUser && u != user_index) continue;
    const std::optional<XamGamepad> gamepad = ReadPad(u, PadReader::kKeystrokes);
    any_connected = any_connected || gamepad.has_value();
    std::lock_guard lock(X().mutex);
    QueueKeystrokes(u, gamepad);
  }
  std::lock_guard lock(X().mutex);
  std::deque<XamKeystroke>& queue = X().keystrokes;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (user_index != kXamAnyUser && it->user_index != user_index) continue;
    *keystroke = *it;
    queue.erase(it);
    return kXamSuccess;
  }
  *keystroke = XamKeystroke{};
  return any_connected ? kXamEmpty : kXamDeviceNotConnected;
}

uint32_t XamInputGetState(uint32_t user_index, uint32_t /*flags*/, XamPadState* state) {
  if (state == nullptr) return kXamInvalidParameter;
  if (user_index >= kXamMaxUsers) return kXamDeviceNotConnected;
  const std::optional<XamGamepad> gamepad = ReadPad(user_index, PadReader::kState);
  if (!gamepad) return kXamDeviceNotConnected;
  std::lock_guard lock(X().mutex);
  XamPadState& reported = X().reported[user_index];
  const XamGamepad seen = TitleView(user_index, *gamepad);
  if (!(reported.gamepad == seen) || reported.packet_number == 0) {
    reported.gamepad = seen;
    ++reported.packet_number;
  }
  *state = reported;
  return kXamSuccess;
}

uint32_t XamInputSetState(uint32_t user_index, const XamVibration* vibration) {
  if (vibration == nullptr) return kXamInvalidParameter;
  if (user_index >= kXamMaxUsers) return kXamDeviceNotConnected;
  bool keyboard_pad = false;
  std::lock_guard lock(X().mutex);
  if (X().failing_set_states > 0) {
    --X().failing_set_states;
    return kXamDeviceNotConnected;
  }
  keyboard_pad = user_index == 0 && static_cast<bool>(X().keyboard);
  Pad& pad = X().pads[user_index];
  if (!pad.plugged && !keyboard_pad) return kXamDeviceNotConnected;
  pad.motors = *vibration;
  return kXamSuccess;
}

uint32_t XamContentGetDeviceState(uint32_t device_id, SysOverlapped* overlapped) {
  std::optional<uint32_t> set;
  {
    std::lock_guard lock(X().mutex);
    auto it = X().devices.find(device_id);
    if (it != X().devices.end()) set = it->second;
  }
  // A state set for the device comes first; otherwise the storage devices present answer.
  const uint32_t state = set ? *set : StorageDevicePresent(device_id) ? kXamSuccess : kXamDeviceNotConnected;
  if (overlapped != nullptr) CompleteOverlapped(overlapped, state, 0);
  return state;
}

uint32_t XamShowAchievementsUI(uint32_t user_index) {
  if (user_index >= kXamMaxUsers) return kXamInvalidParameter;
  std::lock_guard lock(X().mutex);
  X().achievements_shown.push_back(user_index);
  quor::log::Write("kernel", quor::log::kInfo, "Achievements screen shown for user {}.", user_index);
  return kXamSuccess;
}

void XamLoaderLaunchTitle(const char* image_name, uint32_t flags) {
  const std::string name = image_name != nullptr ? image_name : "";
  {
    std::lock_guard lock(X().mutex);
    X().last_launch = name;
  }
  quor::log::Write("kernel", quor::log::kInfo, "Title launch of \"{}\" (flags {}): the title ends.", name, flags);
  quor::app::RequestTitleExit(0);
  throw TitleExitUnwind{};
}

const char* XamGetTitleCommandLine() {
  // The text is set before the title starts and kept while it runs.
  std::lock_guard lock(X().mutex);
  return X().command_line.c_str();
}

bool XamTitleExitRequested() { return quor::app::TitleExitRequested(); }

std::string XamTranslateTitlePath(const char* path) {
  if (path == nullptr) return {};
  constexpr std::string_view kDevice = "game:";
  const std::string_view text(path);
  if (text.size() < kDevice.size() || text.substr(0, kDevice.size()) != kDevice) {
    // A mounted package's root name names its folder; other paths are the host's own.
    if (std::optional<std::string> mounted = ResolveMountedPath(text)) return *mounted;
    return std::string(text);
  }
  std::string relative;
  if (!AppendTitleComponents(text.substr(kDevice.size()), &relative)) return {};
  std::lock_guard lock(X().mutex);
  return relative.empty() ? X().game_root : X().game_root + "/" + relative;
}
