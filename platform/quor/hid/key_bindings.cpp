/*
 * Defines the bindable actions, translates between key names and key values, and turns held keys
 * into a pad state. Setting text passes through SplitKeyNames and then ParseKeyName; FormatKeyName
 * goes the other way with the same name table, so a name it produces can be parsed again.
 * ReadKeyboardPad asks the binding registry for each action's keys and the caller's function for
 * which are down, then combines the held actions into buttons and one stick.
 */
#include "platform/quor/hid/key_bindings.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/quor/ui/ui_keys.h"

namespace quor::hid {
namespace {

namespace keys = quor::ui::keys;

// A row's position is its BindingAction number, so reordering rows renumbers the actions: row 0 is
// stick up and row 4 is "hid.keybind_a". The last field is used only by kButton rows.
constexpr BindingActionInfo kActions[] = {
    {"hid.keybind_lstick_up", "W,Up", PadInput::kStickUp, 0},
    {"hid.keybind_lstick_down", "S,Down", PadInput::kStickDown, 0},
    {"hid.keybind_lstick_left", "A,Left", PadInput::kStickLeft, 0},
    {"hid.keybind_lstick_right", "D,Right", PadInput::kStickRight, 0},
    {"hid.keybind_a", "Space", PadInput::kButton, kPadA},
    {"hid.keybind_b", "Backspace", PadInput::kButton, kPadB},
    {"hid.keybind_x", "E", PadInput::kButton, kPadX},
    {"hid.keybind_y", "Q", PadInput::kButton, kPadY},
    {"hid.keybind_start", "Return", PadInput::kButton, kPadStart},
};

struct NamedKey {
  std::string name;
  uint32_t virtual_key;
};

// The names keys are bound by: the UI's key names, with the panel's shorter names for the
// arrows, Enter and the apostrophe. Lock, system and modifier keys cannot be bound.
const std::vector<NamedKey>& NamedKeys() {
  // Built once on first use and never changed, so the returned reference stays valid. Both lookups
  // take the first match in key order.
  static const std::vector<NamedKey> table = [] {
    std::vector<NamedKey> named;
    for (int key = keys::kFirst; key <= keys::kLast; ++key) {
      if (keys::IsModifierKey(key)) continue;
      switch (key) {
        case keys::kCapsLock: case keys::kScrollLock: case keys::kNumLock: case keys::kPrintScreen:
        case keys::kPause: case keys::kKeypadEnter: case keys::kKeypadEqual:
          continue;
        case keys::kLeftArrow: named.push_back({"Left", keys::VirtualKeyOf(key)}); break;
        case keys::kRightArrow: named.push_back({"Right", keys::VirtualKeyOf(key)}); break;
        case keys::kUpArrow: named.push_back({"Up", keys::VirtualKeyOf(key)}); break;
        case keys::kDownArrow: named.push_back({"Down", keys::VirtualKeyOf(key)}); break;
        case keys::kEnter: named.push_back({"Return", keys::VirtualKeyOf(key)}); break;
        case keys::kApostrophe: named.push_back({"Quote", keys::VirtualKeyOf(key)}); break;
        default: named.push_back({keys::GetKeyName(key), keys::VirtualKeyOf(key)}); break;
      }
    }
    return named;
  }();
  return table;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  // The casts are needed because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
  // The prefix must be followed by something: "Ctrl+" alone is left whole and then fails as an
  // unknown key.
  if (text.size() <= prefix.size() || !EqualsNoCase(text.substr(0, prefix.size()), prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace

std::span<const BindingActionInfo> BindingActions() { return kActions; }

Result<Key> ParseKeyName(std::string_view name) {
  std::string_view rest = Trim(name);
  Key key;
  // Repeating the pass accepts modifiers in any order. For "Alt+Ctrl+A" the first pass takes Alt,
  // the second takes Ctrl and the third finds nothing, leaving "A" with modifiers 4 | 1 = 5.
  for (bool more = true; more;) {
    more = false;
    if (ConsumePrefix(rest, "Ctrl+")) key.modifiers |= kModCtrl, more = true;
    if (ConsumePrefix(rest, "Shift+")) key.modifiers |= kModShift, more = true;
    if (ConsumePrefix(rest, "Alt+")) key.modifiers |= kModAlt, more = true;
  }
  for (const NamedKey& named : NamedKeys()) {
    if (EqualsNoCase(named.name, rest)) {
      key.code = named.virtual_key;
      return key;
    }
  }
  return MakeError("Unknown key \"" + std::string(name) + "\".");
}

// Modifiers come out in a fixed order, so "alt+ctrl+a" is written back as "Ctrl+Alt+A". The result
// is empty for a code outside the name table, which SetKeys reports as a key that cannot be bound.
std::string FormatKeyName(const Key& key) {
  for (const NamedKey& named : NamedKeys()) {
    if (named.virtual_key != key.code) continue;
    std::string text;
    if (key.modifiers & kModCtrl) text += "Ctrl+";
    if (key.modifiers & kModShift) text += "Shift+";
    if (key.modifiers & kModAlt) text += "Alt+";
    return text + named.name;
  }
  return {};
}

// The returned views point into `text`, so its characters must outlive them. Blank pieces are
// dropped but the others keep their spaces: "W,, Up," gives "W" and " Up".
std::vector<std::string_view> SplitKeyNames(std::string_view text) {
  std::vector<std::string_view> names;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    std::string_view name = text.substr(0, comma);
    if (name.find_first_not_of(" \t") != std::string_view::npos) names.push_back(name);
    // Without this exit, npos + 1 would wrap to 0, nothing would be removed and the loop would
    // never end.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

// Stops at the first name that does not parse. Text without any names passes, so a control may be
// left without keys.
Result<void> CheckKeyNames(std::string_view text) {
  for (std::string_view name : SplitKeyNames(text))
    if (!ParseKeyName(name))
      return MakeError("must be key names joined by commas: \"" + std::string(Trim(name)) + "\" is not a key.");
  return {};
}

KeyboardPadState ReadKeyboardPad(const IKeyBindingRegistry& bindings,
                                 const std::function<bool(uint32_t)>& is_key_down) {
  // A binding needs its own modifiers but does not forbid others: plain W still counts while Ctrl
  // is down, whereas Ctrl+W needs both.
  auto held = [&](const Key& key) {
    if (!is_key_down(key.code)) return false;
    if ((key.modifiers & kModCtrl) && !is_key_down(0x11)) return false;
    if ((key.modifiers & kModShift) && !is_key_down(0x10)) return false;
    if ((key.modifiers & kModAlt) && !is_key_down(0x12)) return false;
    return true;
  };
  KeyboardPadState state;
  // An action counts once however many of its keys are down, so W and Up together still give y =
  // 1. Both axes therefore stay within -1 to 1, and the scaled values fit in int16_t.
  int x = 0, y = 0;
  for (size_t action = 0; action < std::size(kActions); ++action) {
    const std::vector<Key> bound = bindings.GetKeys(BindingAction(action));
    if (!std::any_of(bound.begin(), bound.end(), held)) continue;
    switch (kActions[action].input) {
      case PadInput::kStickUp: ++y; break;
      case PadInput::kStickDown: --y; break;
      case PadInput::kStickLeft: --x; break;
      case PadInput::kStickRight: ++x; break;
      case PadInput::kButton: state.buttons |= kActions[action].button; break;
    }
  }
  // Opposite directions held together cancel out.
  state.thumb_lx = int16_t(x * 32767);
  // Diagonals are not shortened: W and D together give 32767 on both axes.
  state.thumb_ly = int16_t(y * 32767);
  return state;
}

// An empty result means keyboard mode is off, which differs from a state in which no bound key is
// held.
std::optional<KeyboardPadState> ReadKeyboardPadInKeyboardMode(const IInputSystem& input,
                                                              const std::function<bool(uint32_t)>& is_key_down) {
  if (!input.GetKeyboardMode()) return std::nullopt;
  return ReadKeyboardPad(input.GetKeyBindings(), is_key_down);
}

}  // namespace quor::hid
