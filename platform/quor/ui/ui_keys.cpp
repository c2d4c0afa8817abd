/*
 * Maps key numbers to names and virtual-key numbers through one table built on first use, and
 * answers key queries from the current frame state. The table is indexed by key minus kFirst and
 * filled from three constant lists plus loops for the regular runs of keys. SetFrameKeyState
 * stores only a pointer, so the state must stay alive while set; with null, no key reads as
 * pressed or down and the modifiers are 0.
 */
#include "platform/quor/ui/ui_keys.h"

#include <array>
#include <string>

namespace quor::ui::keys {
namespace {

struct KeyInfo {
  const char* name;
  uint32_t virtual_key;
};

// Names and virtual-key numbers of keys 512 to 628, in key order.
constexpr KeyInfo kNamed[] = {
    {"Tab", 0x09},        {"LeftArrow", 0x25},  {"RightArrow", 0x27}, {"UpArrow", 0x26},
    {"DownArrow", 0x28},  {"PageUp", 0x21},     {"PageDown", 0x22},   {"Home", 0x24},
    {"End", 0x23},        {"Insert", 0x2D},     {"Delete", 0x2E},     {"Backspace", 0x08},
    {"Space", 0x20},      {"Enter", 0x0D},      {"Escape", 0x1B},     {"LeftCtrl", 0xA2},
    {"LeftShift", 0xA0},  {"LeftAlt", 0xA4},    {"LeftSuper", 0x5B},  {"RightCtrl", 0xA3},
    {"RightShift", 0xA1}, {"RightAlt", 0xA5},   {"RightSuper", 0x5C}, {"Menu", 0x5D},
};
constexpr KeyInfo kPunctuation[] = {
    {"Apostrophe", 0xDE},  {"Comma", 0xBC},        {"Minus", 0xBD},       {"Period", 0xBE},
    {"Slash", 0xBF},       {"Semicolon", 0xBA},    {"Equal", 0xBB},       {"LeftBracket", 0xDB},
    {"Backslash", 0xDC},   {"RightBracket", 0xDD}, {"GraveAccent", 0xC0}, {"CapsLock", 0x14},
    {"ScrollLock", 0x91},  {"NumLock", 0x90},      {"PrintScreen", 0x2C}, {"Pause", 0x13},
};
constexpr KeyInfo kKeypad[] = {
    {"KeypadDecimal", 0x6E},  {"KeypadDivide", 0x6F}, {"KeypadMultiply", 0x6A}, {"KeypadSubtract", 0x6D},
    {"KeypadAdd", 0x6B},      {"KeypadEnter", 0x0D},  {"KeypadEqual", 0x92},
};
// Rows are matched to keys by position, so each list must fill its range of key numbers exactly.
// These checks catch a missing or extra row, but not two rows swapped.
static_assert(std::size(kNamed) == k0 - kFirst);
static_assert(std::size(kPunctuation) == kKeypad0 - kApostrophe);
static_assert(std::size(kKeypad) == kLast + 1 - kKeypadDecimal);

struct Table {
  std::array<std::string, kCount> names;
  std::array<uint32_t, kCount> virtual_keys{};
};

// Built once and never changed, so the name pointers GetKeyName returns stay valid until the
// process's statics are destroyed.
const Table& GetTable() {
  static const Table table = [] {
    Table t;
    auto set = [&t](int key, std::string name, uint32_t vk) {
      t.names[key - kFirst] = std::move(name);
      t.virtual_keys[key - kFirst] = vk;
    };
    for (size_t i = 0; i < std::size(kNamed); ++i) set(kFirst + int(i), kNamed[i].name, kNamed[i].virtual_key);
    for (int d = 0; d < 10; ++d) set(Digit(d), std::string(1, char('0' + d)), 0x30 + d);
    for (int c = 0; c < 26; ++c) set(kA + c, std::string(1, char('A' + c)), 0x41 + c);
    // F1 starts at 0x70, so F5 gets 0x70 + 5 - 1 = 0x74.
    for (int n = 1; n <= 24; ++n) set(Function(n), std::string("F").append(std::to_string(n)), 0x70 + n - 1);
    for (size_t i = 0; i < std::size(kPunctuation); ++i)
      set(kApostrophe + int(i), kPunctuation[i].name, kPunctuation[i].virtual_key);
    for (int d = 0; d < 10; ++d) set(kKeypad0 + d, "Keypad" + std::to_string(d), 0x60 + d);
    for (size_t i = 0; i < std::size(kKeypad); ++i)
      set(kKeypadDecimal + int(i), kKeypad[i].name, kKeypad[i].virtual_key);
    return t;
  }();
  return table;
}

const detail::FrameKeyState* g_frame_state = nullptr;

}  // namespace

const char* GetKeyName(int key) {
  if (!IsValidKey(key)) return "";
  return GetTable().names[key - kFirst].c_str();
}

// Returns 0 for an invalid key, which KeyFromVirtualKey in turn maps to no key.
uint32_t VirtualKeyOf(int key) {
  if (!IsValidKey(key)) return 0;
  return GetTable().virtual_keys[key - kFirst];
}

int KeyFromVirtualKey(uint32_t virtual_key) {
  if (virtual_key == 0) return 0;
  // Generic modifier numbers stand for the left-hand key.
  if (virtual_key == 0x10) return kLeftShift;
  if (virtual_key == 0x11) return kLeftCtrl;
  if (virtual_key == 0x12) return kLeftAlt;
  const Table& table = GetTable();
  // The lowest key wins when two share a number: 0x0D belongs to both Enter and KeypadEnter and
  // gives Enter.
  for (int i = 0; i < kCount; ++i)
    if (table.virtual_keys[i] == virtual_key) return kFirst + i;
  return 0;
}

// The validity check must come before the array access, since a key outside the range would index
// past the array.
bool IsKeyPressed(int key) { return g_frame_state && IsValidKey(key) && g_frame_state->pressed[key - kFirst]; }
bool IsKeyDown(int key) { return g_frame_state && IsValidKey(key) && g_frame_state->down[key - kFirst]; }
uint8_t GetModifiers() { return g_frame_state ? g_frame_state->modifiers : 0; }

namespace detail {
void SetFrameKeyState(const FrameKeyState* state) { g_frame_state = state; }
}  // namespace detail

}  // namespace quor::ui::keys
