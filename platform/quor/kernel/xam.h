#pragma once
// Console system exports the game calls: controller, content devices, achievements screen, title launch,
// and the title's command line and exit request.

#include <cstdint>
#include <string>

inline constexpr uint32_t kXamSuccess = 0;
inline constexpr uint32_t kXamIoPending = 997;
inline constexpr uint32_t kXamDeviceNotConnected = 1167;
inline constexpr uint32_t kXamInvalidParameter = 87;
inline constexpr uint32_t kXamMaxUsers = 4;
// A system screen any signed-in user may answer.
inline constexpr uint32_t kXamAnyUser = 255;

// The controller state record, 16 bytes in this order.
struct XamGamepad {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t left_x = 0;
  int16_t left_y = 0;
  int16_t right_x = 0;
  int16_t right_y = 0;
  friend bool operator==(const XamGamepad&, const XamGamepad&) = default;
};

struct XamPadState {
  uint32_t packet_number = 0;
  XamGamepad gamepad;
  friend bool operator==(const XamPadState&, const XamPadState&) = default;
};
static_assert(sizeof(XamPadState) == 16);

struct XamVibration {
  uint16_t left_motor_speed = 0;
  uint16_t right_motor_speed = 0;
};

struct SysOverlapped;

// 0, or kXamDeviceNotConnected when no controller answers for `user_index`.
uint32_t XamInputGetState(uint32_t user_index, uint32_t flags, XamPadState* state);
uint32_t XamInputSetState(uint32_t user_index, const XamVibration* vibration);

// A controller keystroke: a button that went down or up, in the order it happened.
inline constexpr uint32_t kXamEmpty = 4306;  // no keystroke waits
inline constexpr uint16_t kXamKeystrokeDown = 0x0001;
inline constexpr uint16_t kXamKeystrokeUp = 0x0002;
inline constexpr uint16_t kXamKeystrokeRepeat = 0x0004;
inline constexpr uint32_t kXamInputFlagGamepad = 0x00000001;
// Virtual keys of the buttons (A 0x5800 to Y 0x5803, shoulders, d-pad 0x5810 to 0x5813, START 0x5814,
// BACK 0x5815, stick presses).
inline constexpr uint16_t kXamKeyPadA = 0x5800;
inline constexpr uint16_t kXamKeyPadStart = 0x5814;
struct XamKeystroke {
  uint16_t virtual_key = 0;
  uint16_t unicode = 0;
  uint16_t flags = 0;
  uint8_t user_index = 0;
  uint8_t hid_code = 0;
};
// The next keystroke of `user_index` (kXamAnyUser: of any controller, oldest first). Keystrokes come from
// the changes between reads of the controllers' buttons. kXamEmpty when none waits.
uint32_t XamInputGetKeystrokeEx(uint32_t user_index, uint32_t flags, XamKeystroke* keystroke);

// The state of a storage device: 0 when usable, kXamDeviceNotConnected when absent, or an error.
// With an overlapped block the result is also stored there and its event set.
uint32_t XamContentGetDeviceState(uint32_t device_id, SysOverlapped* overlapped);

uint32_t XamShowAchievementsUI(uint32_t user_index);

// Ends the running title and hands the console to `image_name`; does not return to the caller.
[[noreturn]] void XamLoaderLaunchTitle(const char* image_name, uint32_t flags);

// The title's command line, image name first.
const char* XamGetTitleCommandLine();

// True once the title has been asked to end (window closed, interrupt, title launch); the game's
// run loop ends orderly when it sees it.
bool XamTitleExitRequested();

// The host path of a title path: "game:" names the game data folder (backslashes become slashes);
// other paths are the host's own. Empty for a "game:" path that would leave the folder ("..").
std::string XamTranslateTitlePath(const char* path);
