#pragma once
// The UI's own key numbering. Dialogs scan keys by these numbers (512 to 628) and read their
// names; the window and headless back ends map their keys onto them, and every key also has the
// virtual-key number that key events carry. The ImGui build we link predates this numbering, so
// the state is kept here rather than in ImGui's IO.

#include <cstdint>

namespace quor::ui::keys {

enum : int {
  kTab = 512,
  kLeftArrow = 513,
  kRightArrow = 514,
  kUpArrow = 515,
  kDownArrow = 516,
  kPageUp = 517,
  kPageDown = 518,
  kHome = 519,
  kEnd = 520,
  kInsert = 521,
  kDelete = 522,
  kBackspace = 523,
  kSpace = 524,
  kEnter = 525,
  kEscape = 526,
  kLeftCtrl = 527,
  kLeftShift = 528,
  kLeftAlt = 529,
  kLeftSuper = 530,
  kRightCtrl = 531,
  kRightShift = 532,
  kRightAlt = 533,
  kRightSuper = 534,
  kMenu = 535,
  k0 = 536,  // digits 536 to 545
  kA = 546,  // letters 546 to 571
  kF1 = 572, // F1 to F24: 572 to 595
  kApostrophe = 596,
  kComma = 597,
  kMinus = 598,
  kPeriod = 599,
  kSlash = 600,
  kSemicolon = 601,
  kEqual = 602,
  kLeftBracket = 603,
  kBackslash = 604,
  kRightBracket = 605,
  kGraveAccent = 606,
  kCapsLock = 607,
  kScrollLock = 608,
  kNumLock = 609,
  kPrintScreen = 610,
  kPause = 611,
  kKeypad0 = 612,  // keypad digits 612 to 621
  kKeypadDecimal = 622,
  kKeypadDivide = 623,
  kKeypadMultiply = 624,
  kKeypadSubtract = 625,
  kKeypadAdd = 626,
  kKeypadEnter = 627,
  kKeypadEqual = 628,
  kFirst = kTab,
  kLast = kKeypadEqual,
  kCount = kLast - kFirst + 1,
};

constexpr int Letter(char c) { return kA + (c - 'A'); }
constexpr int Digit(int d) { return k0 + d; }
constexpr int Function(int n) { return kF1 + n - 1; }

enum Modifier : uint8_t {
  kModCtrl = 1,
  kModShift = 2,
  kModAlt = 4,
};

inline bool IsValidKey(int key) { return key >= kFirst && key <= kLast; }
// Ctrl, Shift, Alt, Super and Menu keys of either side (527 to 535).
inline bool IsModifierKey(int key) { return key >= kLeftCtrl && key <= kMenu; }
inline bool IsFunctionKey(int key) { return key >= kF1 && key <= Function(24); }

// The key's ImGui-style name ("LeftArrow", "A", "F5", "Apostrophe"); "" for no such key.
const char* GetKeyName(int key);
// The virtual-key number key events carry for the key; 0 for no such key.
uint32_t VirtualKeyOf(int key);
// The key with that virtual-key number, or 0.
int KeyFromVirtualKey(uint32_t virtual_key);

// State of the frame being drawn (false and 0 outside a UI frame).
bool IsKeyPressed(int key);  // went down since the previous frame
bool IsKeyDown(int key);
uint8_t GetModifiers();      // Modifier bits held

}  // namespace quor::ui::keys

namespace quor::ui::keys::detail {

struct FrameKeyState {
  bool down[kCount] = {};
  bool pressed[kCount] = {};
  uint8_t modifiers = 0;
};

// The UI system points this at its key state while it draws a frame (main thread only).
void SetFrameKeyState(const FrameKeyState* state);

}  // namespace quor::ui::keys::detail
