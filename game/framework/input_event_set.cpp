/*
 * Press and Release gather button edges as bits, and BeginStep copies them to the step sets that
 * WasPressed and IsHeld read, so answers change only at BeginStep or Clear.
 */
#include "game/framework/input_event_set.h"

#include <cstring>

namespace {

// Codes outside 0 to 127 (such as the -1 of an unmapped mask) select no bit.
bool Valid(int code) { return code >= 0 && code < InputEventSet::kCodeCount; }
uint32_t Bit(int code) { return uint32_t{1} << (code % 32); }

}  // namespace

void InputEventSet::Press(int code) {
  if (!Valid(code)) return;
  // Kept apart from the held bit, so a tap pressed and released between two steps still counts as
  // pressed.
  pressed_since_[code / 32] |= Bit(code);
  held_now_[code / 32] |= Bit(code);
}

void InputEventSet::Release(int code) {
  if (!Valid(code)) return;
  released_since_[code / 32] |= Bit(code);
  held_now_[code / 32] &= ~Bit(code);
}

void InputEventSet::BeginStep() {
  std::memcpy(pressed_step_, pressed_since_, sizeof(Bits));
  std::memcpy(released_step_, released_since_, sizeof(Bits));
  std::memcpy(held_step_, held_now_, sizeof(Bits));
  // Only the edges are emptied; held_now_ stays, since a button kept down sends no new press.
  std::memset(pressed_since_, 0, sizeof(Bits));
  std::memset(released_since_, 0, sizeof(Bits));
}

void InputEventSet::Clear() { *this = InputEventSet{}; }

bool InputEventSet::WasPressed(int code) const {
  return Valid(code) && (pressed_step_[code / 32] & Bit(code)) != 0;
}

bool InputEventSet::IsHeld(int code) const { return Valid(code) && (held_step_[code / 32] & Bit(code)) != 0; }
