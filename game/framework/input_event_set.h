#pragma once
// Button events of the fixed steps: events accumulate between steps and are latched once per step.

#include <cstdint>

class InputEventSet {
 public:
  static constexpr int kCodeCount = 128;

  void Press(int code);
  void Release(int code);
  void BeginStep();
  void Clear();
  bool WasPressed(int code) const;
  bool IsHeld(int code) const;

 private:
  using Bits = uint32_t[4];
  Bits pressed_step_{};
  Bits released_step_{};
  Bits held_step_{};
  Bits held_now_{};
  Bits pressed_since_{};
  Bits released_since_{};
};
