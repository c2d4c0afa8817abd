#pragma once
// The bindable controls, key names, and the pad the bound keys stand for.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/hid/input_system.h"

namespace quor::hid {

// Pad button bits of the game's controller state.
enum PadButton : uint16_t {
  kPadStart = 0x0010,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

enum class PadInput { kStickUp, kStickDown, kStickLeft, kStickRight, kButton };

struct BindingActionInfo {
  const char* setting_key;   // "hid.keybind_..."
  const char* default_keys;  // key names joined with ","
  PadInput input;
  uint16_t button;           // for kButton
};

// The nine controls; a BindingAction is an index into this list.
std::span<const BindingActionInfo> BindingActions();

// "Ctrl+Shift+A" -> key. Prefixes and names are matched without regard to case; the name is one
// the settings panel composes ("Left", "Return", "Quote", "A", "F5", "Keypad4", ...).
Result<Key> ParseKeyName(std::string_view name);
// The key's name with its modifier prefixes; "" for a key without a name.
std::string FormatKeyName(const Key& key);

// The names of a binding setting ("W,Up"); blank entries are dropped, so "" binds no key.
std::vector<std::string_view> SplitKeyNames(std::string_view text);
// A binding setting's test: every name must be a key.
Result<void> CheckKeyNames(std::string_view text);

struct KeyboardPadState {
  uint16_t buttons = 0;
  int16_t thumb_lx = 0;  // right is positive
  int16_t thumb_ly = 0;  // up is positive
  friend bool operator==(const KeyboardPadState&, const KeyboardPadState&) = default;
};

// The pad state the held keys give under the current bindings. A binding with modifiers needs
// them held too; a binding without modifiers counts whatever else is held. `is_key_down` takes a
// virtual-key number (0x10 to 0x12 for Shift, Ctrl and Alt).
KeyboardPadState ReadKeyboardPad(const IKeyBindingRegistry& bindings,
                                 const std::function<bool(uint32_t)>& is_key_down);
// The same, but only in keyboard mode ("hid.mnk_mode"); otherwise the keyboard drives no pad.
std::optional<KeyboardPadState> ReadKeyboardPadInKeyboardMode(const IInputSystem& input,
                                                              const std::function<bool(uint32_t)>& is_key_down);

}  // namespace quor::hid
