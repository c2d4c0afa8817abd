#pragma once
// Test and runtime control of the console system exports: pad sources, motors, devices, launches.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/quor/kernel/xam.h"

namespace quor::kernel {

// A controller plugged in at `user_index` with this state; the packet number advances on each change.
void SetPadState(uint32_t user_index, const XamGamepad& gamepad);
void DisconnectPad(uint32_t user_index);

// Who reads the keyboard pad: the title's state reads, its keystroke reads and the system dialogs each
// see every press once.
enum class PadReader { kState, kKeystrokes, kSystemUi };
// The keyboard pad (user 0 when no controller is plugged in there): returns the pad state while
// keyboard mode is on, nothing otherwise. An empty function removes it.
using KeyboardPadSource = std::function<std::optional<XamGamepad>(PadReader reader)>;
void SetKeyboardPadSource(KeyboardPadSource source);

// A system dialog takes the controllers while it is open (the calls nest): the title reads them as let go,
// and when the last dialog closes, the buttons held then or pressed since the title's last read stay hidden
// from the title until they are let go, so the press that closed a dialog does nothing beneath it.
void BeginSystemUiInput();
void EndSystemUiInput();
// The controller as the system dialogs read it, whatever the title may see.
std::optional<XamGamepad> ReadPadForSystemUi(uint32_t user_index);

// Motor speeds last accepted by XamInputSetState for a user.
XamVibration GetMotorSpeeds(uint32_t user_index);
// The next `count` calls of XamInputSetState fail with kXamDeviceNotConnected.
void FailNextSetStates(int count);

// The state XamContentGetDeviceState reports for a device; for devices never set, the storage
// devices present (system_control.h) are connected and all others are not.
void SetContentDeviceState(uint32_t device_id, uint32_t state);

// Users for whom the achievements screen was shown, in call order.
std::vector<uint32_t> AchievementsUiShown();

// The image named by the last title launch, if any.
std::optional<std::string> LastLaunchedTitle();

// Back to no pads, no devices, no records (between tests).
void ResetXam();

}  // namespace quor::kernel
