/*
 * Drives an input manager through a simulated controller and compares what reaches the game. Send
 * writes the state of pad 0, runs one Update and returns the button events of that update alone.
 * The manager lives as long as its test, so the result of a Send also depends on the pad state
 * sent before it. The functions that pick a stick direction and map a mask to a code are checked
 * separately, by table.
 */
#include "game/framework/input_manager.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/framework/game.h"
#include "game/framework/notification_pump.h"
#include "platform/quor/kernel/xam_control.h"

namespace k = quor::kernel;

namespace {

class RecordingGame : public Game {
 public:
  RecordingGame() : Game(nullptr) {}
  // Events are kept in order of arrival, so comparing the vectors also checks the order of presses
  // and releases.
  void OnButton(bool is_down, int code) override { events.emplace_back(is_down, code); }
  std::vector<std::pair<bool, int>> events;
};

using Events = std::vector<std::pair<bool, int>>;
constexpr bool kDown = true;
constexpr bool kUp = false;

class InputManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The simulated pads are state outside the fixture, so they are reset before and after each
    // test. The active controller is set to 0 because Send writes to pad 0.
    k::ResetXam();
    ActiveControllerIndex = 0;
  }
  void TearDown() override { k::ResetXam(); }
  Events Send(const XamGamepad& pad) {
    game_.events.clear();
    k::SetPadState(0, pad);
    input_.Update(&game_);
    return game_.events;
  }
  RecordingGame game_;
  InputManager input_;
};

TEST_F(InputManagerTest, ButtonsAndTriggersBecomePressAndReleaseEvents) {
  EXPECT_EQ(Send({.buttons = 0x1000 | 0x2000}), (Events{{kDown, 82}, {kDown, 83}}));
  EXPECT_EQ(Send({.buttons = 0}), (Events{{kUp, 82}, {kUp, 83}}));
  // A trigger value of 1 already counts as down. In the next call the left trigger goes from 1 to
  // 255 and stays down, so only the right one gives an event.
  EXPECT_EQ(Send({.left_trigger = 1, .right_trigger = 200}), (Events{{kDown, 104}, {kDown, 105}}));
  EXPECT_EQ(Send({.left_trigger = 255, .right_trigger = 0}), (Events{{kUp, 105}}));
  // The same state again is the same packet: nothing.
  game_.events.clear();
  input_.Update(&game_);
  EXPECT_TRUE(game_.events.empty());
}

TEST_F(InputManagerTest, StickDirectionsPressTheNewBeforeReleasingTheOld) {
  EXPECT_EQ(Send({.left_x = 32000}), (Events{{kDown, 90}}));
  EXPECT_EQ(Send({}), (Events{{kUp, 90}}));
  // A slow partial left, then full left.
  EXPECT_EQ(Send({.left_x = -9000}), (Events{}));  // a move of 600 or more keeps centre
  // From -9000 to -9500 is a move of 500, under the limit of 600, so the partial direction is now
  // taken.
  EXPECT_EQ(Send({.left_x = -9500}), (Events{{kDown, 93}}));
  EXPECT_EQ(Send({.left_x = -32000}), (Events{{kDown, 89}, {kUp, 93}}));
  // The left stick has not moved, so only the right one reports. Its codes start at 96 for
  // direction 1, which makes direction 2, full down, code 97.
  EXPECT_EQ(Send({.left_x = -32000, .right_y = -32767}), (Events{{kDown, 97}}));
  EXPECT_EQ(input_.right_stick_direction(), 2);
}

TEST(StickDirection, Table) {
  struct Case {
    // px and py are the previous position and previous is the direction held until now. Direction
    // 9 is the centre. In the last row the magnitude is 32768, one more than a signed 16-bit value
    // can hold.
    int x, y, px, py, previous, expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 4, 9},                 // dead zone
      {32000, 0, 0, 0, 9, 4},             // full right
      {0, -31500, 0, 0, 9, 2},            // full down at exactly 31,500
      {0, 20000, 0, 19500, 9, 5},         // partial up by a slow move
      {0, 20000, 0, 0, 9, 9},             // partial up by a fast move keeps the previous
      {20000, 20000, 0, 0, 3, 3},         // exact diagonal keeps the previous
      {-32768, -32768, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StickDirection(c.x, c.y, c.px, c.py, c.previous), c.expected) << c.x << "," << c.y;
  }
}

TEST(MapPadButtonToCode, MapsExactlyTheTableMasks) {
  // A partial stick direction is the full direction's bit plus 0x00800000: 0x10000000 gives 87 and
  // 0x10800000 gives 91.
  const std::pair<uint32_t, int> table[] = {
      {0x0001, 76},     {0x0002, 77},     {0x0004, 78},     {0x0008, 79},     {0x0010, 84},     {0x0020, 85},
      {0x0040, 86},     {0x0080, 95},     {0x0100, 74},     {0x0200, 75},     {0x1000, 82},     {0x2000, 83},
      {0x4000, 80},     {0x8000, 81},     {0x10000000, 87}, {0x20000000, 88}, {0x40000000, 89}, {0x80000000, 90},
      {0x10800000, 91}, {0x20800000, 92}, {0x40800000, 93}, {0x80800000, 94}, {0x01000000, 96}, {0x02000000, 97},
      {0x04000000, 98}, {0x08000000, 99}, {0x01800000, 100}, {0x02800000, 101}, {0x04800000, 102},
      {0x08800000, 103}};
  for (const auto& [mask, code] : table) EXPECT_EQ(MapPadButtonToCode(mask), code) << std::hex << mask;
  // The names the game uses are the codes its buttons map to.
  using namespace pad_code;
  const std::pair<uint32_t, int> named[] = {
      {0x0100, kLeftShoulder}, {0x0200, kRightShoulder}, {0x0001, kDpadUp}, {0x0002, kDpadDown},
      {0x0004, kDpadLeft},     {0x0008, kDpadRight},     {0x4000, kX},      {0x8000, kY},
      {0x1000, kA},            {0x2000, kB},             {0x0010, kStart},  {0x0020, kBack},
      {0x0040, kLeftStickClick}, {0x10000000, kLeftStickFirst}, {0x0080, kRightStickClick},
      {0x01000000, kRightStickFirst}};
  for (const auto& [mask, code] : named) EXPECT_EQ(MapPadButtonToCode(mask), code) << std::hex << mask;
  // The whole mask has to match: 0x1001 joins two mapped buttons and still gives -1, as does the
  // partial bit alone.
  for (uint32_t other : {0x0400u, 0x0800u, 0x1001u, 0x00800000u, 0u}) EXPECT_EQ(MapPadButtonToCode(other), -1) << other;
}

TEST_F(InputManagerTest, VibrationStrongerWinsCountsDownAndRetries) {
  k::SetPadState(0, {});
  input_.StartVibration(2000, 0, 500);
  input_.StartVibration(1000, 0, 500);  // weaker: ignored
  // A duration of 500 becomes a count of 30 updates.
  EXPECT_EQ(input_.vibration_time(), 30);
  k::FailNextSetStates(1);
  input_.Update(&game_);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 0) << "the failed send";
  input_.Update(&game_);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 2000) << "retried";
  // Two updates have already run, so 28 more use up the 30. The update whose send failed counts as
  // well.
  for (int i = 0; i < 28; ++i) input_.Update(&game_);
  EXPECT_EQ(input_.vibration_time(), 0);
  EXPECT_EQ(input_.wanted_speeds().left_motor_speed, 0);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 2000) << "the stop goes out at the next update";
  input_.Update(&game_);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 0);
  // Disabled: (0, 0) goes out; re-enabling does not bring the speeds back.
  input_.StartVibration(500, 600, 1000);
  input_.Update(&game_);
  input_.SetVibrationEnabled(false);
  input_.Update(&game_);
  EXPECT_EQ(k::GetMotorSpeeds(0).right_motor_speed, 0);
  input_.SetVibrationEnabled(true);
  input_.Update(&game_);
  EXPECT_EQ(k::GetMotorSpeeds(0).right_motor_speed, 0);
}

TEST_F(InputManagerTest, DisconnectedControllerGivesNoEvents) {
  Send({.buttons = 0x1000});
  k::DisconnectPad(0);
  game_.events.clear();
  // The button was still down when the pad went away, and this update sends no release for it.
  input_.Update(&game_);
  EXPECT_FALSE(input_.connected());
  EXPECT_TRUE(game_.events.empty());
}

}  // namespace
