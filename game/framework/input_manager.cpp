/*
 * Update reads the active controller, compares it with the last state handled and turns the
 * differences into presses and releases for the game: buttons first, then triggers, then sticks,
 * whose two axes are reduced to one direction. Vibration takes a separate path: StartVibration and
 * StopVibration only set the wanted speeds, and Update sends them when they differ from those last
 * accepted.
 */
#include "game/framework/input_manager.h"

#include <cstdlib>

#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"

namespace {

struct MaskCode {
  uint32_t mask;
  int code;
};

constexpr MaskCode kPadCodes[] = {
    {0x0001, 76}, {0x0002, 77}, {0x0004, 78}, {0x0008, 79}, {0x0010, 84}, {0x0020, 85}, {0x0040, 86},
    {0x0080, 95}, {0x0100, 74}, {0x0200, 75}, {0x1000, 82}, {0x2000, 83}, {0x4000, 80}, {0x8000, 81},
    {0x10000000, 87}, {0x20000000, 88}, {0x40000000, 89}, {0x80000000, 90},
    {0x10800000, 91}, {0x20800000, 92}, {0x40800000, 93}, {0x80800000, 94},
    {0x01000000, 96}, {0x02000000, 97}, {0x04000000, 98}, {0x08000000, 99},
    {0x01800000, 100}, {0x02800000, 101}, {0x04800000, 102}, {0x08800000, 103},
};

bool SameSpeeds(const XamVibration& a, const XamVibration& b) {
  return a.left_motor_speed == b.left_motor_speed && a.right_motor_speed == b.right_motor_speed;
}

// Any value above 0 counts as pressed, so a move from 40 to 200 sends nothing.
void Trigger(Game* game, uint8_t before, uint8_t now, int code) {
  if (before == 0 && now != 0) game->OnButton(true, code);
  else if (before != 0 && now == 0) game->OnButton(false, code);
}

// A stick's events: the new direction's press before the old one's release.
void Stick(Game* game, int direction, int& stored, int first_code) {
  // With first_code 87, going from direction 8 to 4 presses 90, then releases 94.
  if (direction != kStickCentre && direction != stored) game->OnButton(true, first_code + direction - 1);
  if (stored != kStickCentre && stored != direction) game->OnButton(false, first_code + stored - 1);
  stored = direction;
}

}  // namespace

int MapPadButtonToCode(uint32_t mask) {
  for (const MaskCode& entry : kPadCodes) {
    // Masks are compared whole, not bit by bit: 0x10800000 gives 91, while 0x10000000 gives 87.
    if (entry.mask == mask) return entry.code;
  }
  return -1;
}

int StickDirection(int x, int y, int px, int py, int previous) {
  // Both axes at -32768 would sum to 2^31, too large for an int, hence double here and int64_t
  // below.
  const double dx = x, dy = y;
  if (dx * dx + dy * dy < guest_data::kStickDeadZone) return kStickCentre;
  const int ax = std::abs(x), ay = std::abs(y);
  const int64_t s = int64_t{ax} * ax + int64_t{ay} * ay;
  constexpr int64_t kFull = 992'250'000;  // 31,500 squared
  if (ax > ay) {
    if (s >= kFull) return x > 0 ? 4 : 3;
    // Short of full deflection, a partial direction needs an axis that moved less than 600 since
    // the last handled state; a faster move keeps the previous direction. Past the dead zone, x
    // going from 20000 to 20500 with y at 0 gives 8.
    if (std::abs(x - px) < 600) return x > 0 ? 8 : 7;
    return previous;
  }
  if (ax < ay) {
    if (s >= kFull) return y > 0 ? 1 : 2;
    if (std::abs(y - py) < 600) return y > 0 ? 5 : 6;
    return previous;
  }
  return previous;
}

void InputManager::Update(Game* game) {
  connected_ = XamInputGetState(ActiveControllerIndex, 0, &new_) != kXamDeviceNotConnected;
  if (game != nullptr && new_.packet_number != previous_.packet_number) {
    const uint16_t before = previous_.gamepad.buttons;
    const uint16_t now = new_.gamepad.buttons;
    for (uint16_t mask : guest_data::kPadButtonOrder) {
      const int code = MapPadButtonToCode(mask);
      if ((before & mask) == 0 && (now & mask) != 0) game->OnButton(true, code);
      else if ((before & mask) != 0 && (now & mask) == 0) game->OnButton(false, code);
    }
    Trigger(game, previous_.gamepad.left_trigger, new_.gamepad.left_trigger, pad_code::kLeftTrigger);
    Trigger(game, previous_.gamepad.right_trigger, new_.gamepad.right_trigger, pad_code::kRightTrigger);
    Stick(game,
          StickDirection(new_.gamepad.left_x, new_.gamepad.left_y, previous_.gamepad.left_x, previous_.gamepad.left_y,
                         left_direction_),
          left_direction_, pad_code::kLeftStickFirst);
    Stick(game,
          StickDirection(new_.gamepad.right_x, new_.gamepad.right_y, previous_.gamepad.right_x,
                         previous_.gamepad.right_y, right_direction_),
          right_direction_, pad_code::kRightStickFirst);
    // Stored only once the events are sent, so changes made while game is null are still compared
    // at a later update.
    previous_ = new_;
  }
  if (!vibration_enabled_) wanted_ = {};
  if (!SameSpeeds(wanted_, set_)) {
    // A failed send is tried again at the next update.
    if (XamInputSetState(ActiveControllerIndex, &wanted_) == kXamSuccess) set_ = wanted_;
  }
  // Counted down after the send, so speeds zeroed here reach the motors at the next update.
  if (vibration_time_ > 0 && --vibration_time_ == 0) wanted_ = {};
}

void InputManager::StartVibration(uint16_t left, uint16_t right, int duration_ms) {
  // A request must exceed the wanted speed of at least one motor, but then replaces both: {200, 0}
  // over {100, 500} leaves {200, 0}.
  if (left > wanted_.left_motor_speed || right > wanted_.right_motor_speed) {
    wanted_ = {left, right};
    vibration_time_ = duration_ms * 60 / 1000;
  }
}

void InputManager::StopVibration() {
  wanted_ = {};
  vibration_time_ = 0;
}
