#pragma once
// Controller input: turns changes of the active controller's state into button events of the game's
// pad codes, and drives the two vibration motors.

#include <cstdint>

#include "platform/quor/kernel/xam.h"

class Game;

namespace pad_code {
inline constexpr int kLeftShoulder = 74;
inline constexpr int kRightShoulder = 75;
inline constexpr int kDpadUp = 76;
inline constexpr int kDpadDown = 77;
inline constexpr int kDpadLeft = 78;
inline constexpr int kDpadRight = 79;
inline constexpr int kX = 80;
inline constexpr int kY = 81;
inline constexpr int kA = 82;
inline constexpr int kB = 83;
inline constexpr int kStart = 84;
inline constexpr int kBack = 85;
inline constexpr int kLeftStickClick = 86;
inline constexpr int kLeftStickFirst = 87;   // directions 1 to 8 are 87 to 94
inline constexpr int kRightStickClick = 95;
inline constexpr int kRightStickFirst = 96;  // directions 1 to 8 are 96 to 103
inline constexpr int kLeftTrigger = 104;
inline constexpr int kRightTrigger = 105;
}  // namespace pad_code

// Stick directions: 1 full up, 2 full down, 3 full left, 4 full right, 5 to 8 the partial ones, 9 centre.
inline constexpr int kStickCentre = 9;

int MapPadButtonToCode(uint32_t mask);
int StickDirection(int x, int y, int previous_x, int previous_y, int previous_direction);

class InputManager {
 public:
  InputManager() = default;

  void Update(Game* game);
  void StartVibration(uint16_t left, uint16_t right, int duration_ms);
  void StopVibration();
  void SetVibrationEnabled(bool enabled) { vibration_enabled_ = enabled; }

  bool connected() const { return connected_; }
  int left_stick_direction() const { return left_direction_; }
  int right_stick_direction() const { return right_direction_; }
  int vibration_time() const { return vibration_time_; }
  XamVibration wanted_speeds() const { return wanted_; }

 private:
  XamPadState previous_{};
  XamPadState new_{};
  int left_direction_ = kStickCentre;
  int right_direction_ = kStickCentre;
  XamVibration set_{};
  XamVibration wanted_{};
  int vibration_time_ = 0;
  bool vibration_enabled_ = true;
  bool connected_ = true;
};
