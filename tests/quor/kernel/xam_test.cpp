/*
 * Checks the calls a game makes for controllers, users, notifications, devices, title launch,
 * debug output, ticks and file paths. Each test arranges host state through the control functions,
 * makes the game's call, then compares the returned status with what the call left in its record
 * or in the host's own lists. That state outlives a test, so XamTest clears its share around each
 * of its tests, and the tests that touch users also reset those themselves. The print, clock and
 * path tests need no fixture.
 */
#include "platform/quor/kernel/xam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/quor/kernel/objects.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/user_settings.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"

namespace k = quor::kernel;

namespace {

// Resetting on both sides keeps a test from seeing controllers left by an earlier one and from
// leaving its own behind. The title state is cleared afterwards because the launch test leaves an
// exit requested for the whole process.
class XamTest : public ::testing::Test {
 protected:
  void SetUp() override { k::ResetXam(); }
  void TearDown() override {
    k::ResetXam();
    quor::app::ResetTitleState();
  }
};

TEST_F(XamTest, PadStateAdvancesThePacketOnlyOnChange) {
  XamPadState state;
  EXPECT_EQ(XamInputGetState(0, 0, &state), kXamDeviceNotConnected);
  k::SetPadState(1, XamGamepad{.buttons = 0x1000});
  ASSERT_EQ(XamInputGetState(1, 0, &state), kXamSuccess);
  // The number is kept rather than assumed, since only its movement matters here: the same buttons
  // read twice must give the same packet, and a change must add exactly one.
  const uint32_t first = state.packet_number;
  EXPECT_EQ(state.gamepad.buttons, 0x1000);
  XamInputGetState(1, 0, &state);
  EXPECT_EQ(state.packet_number, first);
  k::SetPadState(1, XamGamepad{.buttons = 0x3000});
  XamInputGetState(1, 0, &state);
  EXPECT_EQ(state.packet_number, first + 1);
  k::DisconnectPad(1);
  EXPECT_EQ(XamInputGetState(1, 0, &state), kXamDeviceNotConnected);
  // A number that was never plugged in gets the same answer as an unplugged controller, not an
  // invalid parameter.
  EXPECT_EQ(XamInputGetState(7, 0, &state), kXamDeviceNotConnected);

  // A controller number past the last changes nothing.
  k::SetPadState(0, XamGamepad{.buttons = 0x0020});
  XamInputGetState(0, 0, &state);
  k::SetPadState(0, XamGamepad{.buttons = 0x0040});
  XamInputGetState(0, 0, &state);
  // Controller 0 has shown two different states since the reset, 0x0020 and 0x0040, so its packet
  // is 2. Having a known nonzero count lets the next lines show that the out-of-range disconnect
  // neither unplugs it nor restarts it.
  const uint32_t zero = state.packet_number;
  ASSERT_EQ(zero, 2u);
  k::DisconnectPad(kXamMaxUsers);
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.packet_number, zero);
  // A reset starts the packets again.
  k::ResetXam();
  k::SetPadState(1, XamGamepad{.buttons = 0x3000});
  XamInputGetState(1, 0, &state);
  // Controller 1 had already counted to first + 1 above, so a packet of 1 shows that the count was
  // really restarted.
  EXPECT_EQ(state.packet_number, 1u);
}

TEST_F(XamTest, KeyboardPadFeedsUserZeroWhileItAnswers) {
  std::optional<XamGamepad> keys;
  // The source holds keys by reference, so assigning keys changes what the next read sees. An
  // empty optional means the keyboard offers no controller at all, which differs from a controller
  // with no button down.
  k::SetKeyboardPadSource([&](k::PadReader) { return keys; });
  XamPadState state;
  EXPECT_EQ(XamInputGetState(0, 0, &state), kXamDeviceNotConnected) << "keyboard mode off";
  keys = XamGamepad{.buttons = 0x0010};
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.gamepad.buttons, 0x0010);
  EXPECT_EQ(XamInputGetState(1, 0, &state), kXamDeviceNotConnected);
  k::SetPadState(0, XamGamepad{.buttons = 0x1000});
  XamInputGetState(0, 0, &state);
  EXPECT_EQ(state.gamepad.buttons, 0x1000) << "a plugged controller comes first";
}

TEST_F(XamTest, KeystrokesComeFromButtonChangesOfAnyControllerInOrder) {
  XamKeystroke key;
  // With no controller plugged in the answer is "not connected"; once one is present but has
  // nothing new, it becomes kXamEmpty. A caller can tell the two apart.
  EXPECT_EQ(XamInputGetKeystrokeEx(kXamAnyUser, kXamInputFlagGamepad, &key), kXamDeviceNotConnected);
  // A button already down when a controller is first seen is a keystroke too.
  k::SetPadState(2, XamGamepad{.buttons = 0x0010});
  // Plugging in a controller with nothing pressed queues no keystroke, so the first one read below
  // belongs to controller 2 although controller 0 has the lower number.
  k::SetPadState(0, {});
  EXPECT_EQ(XamInputGetKeystrokeEx(kXamAnyUser, kXamInputFlagGamepad, &key), kXamSuccess);
  EXPECT_EQ(key.virtual_key, kXamKeyPadStart);
  EXPECT_EQ(key.flags, kXamKeystrokeDown);
  EXPECT_EQ(key.user_index, 2);
  EXPECT_EQ(XamInputGetKeystrokeEx(kXamAnyUser, kXamInputFlagGamepad, &key), kXamEmpty) << "still held: nothing new";
  // A then B down on controller 0, START up on 2: oldest first, one per call; a user's own queue skips the
  // others'.
  k::SetPadState(0, XamGamepad{.buttons = 0x3000});
  k::SetPadState(2, {});
  struct Expected {
    uint32_t asked;
    uint16_t key;
    uint16_t flags;
    uint8_t user;
  };
  // The two changes queue A down and B down for user 0, then START up for user 2. Asking for user
  // 2 first passes over the two older entries without losing them; the calls for any user then
  // return A and B in that order. One state change, 0x3000, thus yields two keystrokes.
  const Expected expected[] = {{2, kXamKeyPadStart, kXamKeystrokeUp, 2},
                               {kXamAnyUser, kXamKeyPadA, kXamKeystrokeDown, 0},
                               {kXamAnyUser, 0x5801, kXamKeystrokeDown, 0}};
  for (const Expected& e : expected) {
    ASSERT_EQ(XamInputGetKeystrokeEx(e.asked, kXamInputFlagGamepad, &key), kXamSuccess);
    EXPECT_EQ(key.virtual_key, e.key);
    EXPECT_EQ(key.flags, e.flags);
    EXPECT_EQ(key.user_index, e.user);
  }
  EXPECT_EQ(XamInputGetKeystrokeEx(kXamAnyUser, kXamInputFlagGamepad, &key), kXamEmpty);
  EXPECT_EQ(XamInputGetKeystrokeEx(kXamAnyUser, kXamInputFlagGamepad, nullptr), kXamInvalidParameter);
  EXPECT_EQ(XamInputGetKeystrokeEx(9, kXamInputFlagGamepad, &key), kXamDeviceNotConnected);
}

TEST_F(XamTest, MotorsKeepTheLastAcceptedSpeeds) {
  XamVibration v{1000, 2000};
  EXPECT_EQ(XamInputSetState(0, &v), kXamDeviceNotConnected);
  k::SetPadState(0, {});
  // The controller is plugged in by now, so the refusal comes from this injected failure alone. It
  // covers one call: the speeds stay 0 after it, and the same request is accepted on the next try.
  k::FailNextSetStates(1);
  EXPECT_EQ(XamInputSetState(0, &v), kXamDeviceNotConnected);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 0);
  EXPECT_EQ(k::GetMotorSpeeds(0).right_motor_speed, 0);
  EXPECT_EQ(XamInputSetState(0, &v), kXamSuccess);
  EXPECT_EQ(k::GetMotorSpeeds(0).right_motor_speed, 2000);

  // The keyboard stands in for user 0's controller only.
  k::DisconnectPad(0);
  // An empty gamepad is enough: what counts is that the source answers, not which buttons it
  // reports. The left speed then goes from 1000 to 300, while user 1, with no controller, is still
  // refused.
  k::SetKeyboardPadSource([](k::PadReader) { return std::optional<XamGamepad>(XamGamepad{}); });
  const XamVibration w{300, 400};
  EXPECT_EQ(XamInputSetState(0, &w), kXamSuccess);
  EXPECT_EQ(k::GetMotorSpeeds(0).left_motor_speed, 300);
  EXPECT_EQ(XamInputSetState(1, &w), kXamDeviceNotConnected);
}

TEST_F(XamTest, APropertyIsRefusedForAnyBadArgument) {
  k::ResetUsers();
  k::SetUserSignin(0, kXamUserSignedInLocally, "A", 1);
  // One byte longer than the largest accepted size, so the 65-byte case names memory that exists
  // and is refused for its size only.
  const uint8_t value[65] = {1, 2, 3};
  struct Case {
    const char* what;
    uint32_t user, size;
    const void* value;
    uint32_t status;
  };
  // The user past the last is not signed in either, yet the expected status is an invalid
  // parameter: the range check takes precedence over the sign-in check.
  const Case cases[] = {
      {"a good one", 0, 3, value, kXamSuccess},
      {"the largest", 0, 64, value, kXamSuccess},
      {"a user past the last", kXamMaxUsers, 3, value, kXamInvalidParameter},
      {"no value", 0, 3, nullptr, kXamInvalidParameter},
      {"no bytes", 0, 0, value, kXamInvalidParameter},
      {"too many bytes", 0, 65, value, kXamInvalidParameter},
      {"a user not signed in", 1, 3, value, kXamDeviceNotConnected},
  };
  for (const Case& c : cases) EXPECT_EQ(XamUserSetProperty(c.user, 9, c.size, c.value), c.status) << c.what;
  // Both accepted cases write property 9, so the 64-byte value has replaced the 3-byte one, and
  // the refused calls after it have left it alone.
  EXPECT_EQ(k::UserProperty(0, 9)->size(), 64u);
  k::ResetUsers();
}

// A refused call does nothing: no achievement is written, no card shown.
TEST_F(XamTest, AnAchievementWriteOrAGamerCardIsRefusedForAnyBadArgument) {
  k::ResetSystem();
  k::ResetUsers();
  const XamAchievementEntry last_user[] = {{kXamMaxUsers - 1, 7}};
  // The first entry is good and the second is not. The batch is refused as a whole, so achievement
  // 8 must not show up among those written.
  const XamAchievementEntry past_last_user[] = {{0, 8}, {kXamMaxUsers, 9}};
  // Each entry is valid by itself, which leaves the count of 257 as the only reason to refuse.
  const std::vector<XamAchievementEntry> too_many(257, XamAchievementEntry{0, 1});
  struct Case {
    const char* what;
    uint32_t count;
    const XamAchievementEntry* entries;
    uint32_t status;
  };
  const Case cases[] = {
      {"none", 0, last_user, kXamInvalidParameter},
      {"no entries", 1, nullptr, kXamInvalidParameter},
      {"more than 256", 257, too_many.data(), kXamInvalidParameter},
      {"a user past the last", 2, past_last_user, kXamInvalidParameter},
      {"the last user's", 1, last_user, kXamSuccess},
  };
  for (const Case& c : cases) EXPECT_EQ(XamUserWriteAchievements(c.count, c.entries, nullptr), c.status) << c.what;
  EXPECT_EQ(k::WrittenAchievements(), (std::vector<std::pair<uint32_t, uint32_t>>{{kXamMaxUsers - 1, 7}}));

  EXPECT_EQ(XamShowGamerCardUI(kXamMaxUsers, 5), kXamInvalidParameter);
  EXPECT_EQ(XamShowGamerCardUI(kXamMaxUsers - 1, 6), kXamSuccess);
  // The refused call passed 5 and the accepted one 6, so a single card with xuid 6 shows that the
  // refusal left no record.
  ASSERT_EQ(k::GamerCardsShown().size(), 1u);
  EXPECT_EQ(k::GamerCardsShown()[0].user, kXamMaxUsers - 1);
  EXPECT_EQ(k::GamerCardsShown()[0].xuid, 6u);
  k::ResetSystem();
  k::ResetUsers();
}

// A new listener of the system area hears at once who is signed in, one bit a user; a sign-in is heard too.
TEST_F(XamTest, AListenerHearsWhoIsSignedIn) {
  k::ResetUsers();
  const k::Handle nobody = XamNotifyCreateListener(kXamNotifyAreaSystem);
  // The parameter starts at 99 so that the expected 0, nobody signed in, has to be written by the
  // call.
  uint32_t id = 0, parameter = 99;
  ASSERT_TRUE(XNotifyGetNext(nobody, 0, &id, &parameter));
  EXPECT_EQ(id, kXamNotifySigninChanged);
  EXPECT_EQ(parameter, 0u);
  // User 1 is bit 1, hence 0b10. The listener that already exists hears the change, and one
  // created afterwards gets the same mask without a further sign-in.
  k::SetUserSignin(1, kXamUserSignedInLocally, "B", 2);
  ASSERT_TRUE(XNotifyGetNext(nobody, kXamNotifySigninChanged, &id, &parameter));
  EXPECT_EQ(parameter, 0b10u);
  const k::Handle later = XamNotifyCreateListener(kXamNotifyAreaSystem);
  ASSERT_TRUE(XNotifyGetNext(later, 0, &id, &parameter));
  EXPECT_EQ(parameter, 0b10u);
  k::CloseHandle(nobody);
  k::CloseHandle(later);
  k::ResetUsers();
}

TEST_F(XamTest, ANameIsCutToItsBufferAndASignOutForgetsTheUser) {
  k::ResetUsers();
  k::SetUserSignin(0, kXamUserSignedInLocally, "Alexandra", 77);
  char name[16];
  // The filler shows where writing stops. A size of 5 leaves room for four letters and the
  // terminator, "Alex", so name[5] is the first byte that must keep its 'x'.
  std::memset(name, 'x', sizeof name);
  ASSERT_EQ(XamUserGetName(0, name, 5), kXamSuccess);
  EXPECT_STREQ(name, "Alex");
  EXPECT_EQ(name[5], 'x') << "nothing written past the buffer";

  k::SetUserSignin(0, kXamUserNotSignedIn);
  EXPECT_EQ(XamUserGetName(0, name, sizeof name), kXamDeviceNotConnected);
  // Signed in again without a name or an id: the defaults, not the last user's.
  k::SetUserSignin(0, kXamUserSignedInLocally);
  ASSERT_EQ(XamUserGetName(0, name, sizeof name), kXamSuccess);
  EXPECT_STREQ(name, "Player1");
  uint64_t xuid = 0;
  ASSERT_EQ(XamUserGetXUID(0, &xuid), kXamSuccess);
  EXPECT_EQ(xuid, 0x0009000000000001ull);
  k::ResetUsers();
}

TEST_F(XamTest, DevicesAndAchievements) {
  EXPECT_EQ(XamContentGetDeviceState(5, nullptr), kXamDeviceNotConnected);
  k::SetContentDeviceState(5, 0);
  EXPECT_EQ(XamContentGetDeviceState(5, nullptr), kXamSuccess);
  SysOverlapped overlapped;
  // A state set for a device comes back unchanged, both as the return value and through the
  // overlapped record when one is given.
  k::SetContentDeviceState(6, 31);
  EXPECT_EQ(XamContentGetDeviceState(6, &overlapped), 31u);
  EXPECT_EQ(k::GetOverlappedResult(&overlapped, nullptr, false), 31u);
  XamShowAchievementsUI(2);
  EXPECT_EQ(k::AchievementsUiShown(), (std::vector<uint32_t>{2}));
}

TEST_F(XamTest, TitleLaunchRequestsTheExitAndUnwindsTheGuestThread) {
  bool after_launch = false;
  // The launch does not return to its caller: it unwinds the guest thread, so the assignment after
  // it never runs and RunGuestThread reports true.
  EXPECT_TRUE(k::RunGuestThread([&] {
    XamLoaderLaunchTitle("game:\\default.xex", 0);
    after_launch = true;
  }));
  EXPECT_FALSE(after_launch);
  EXPECT_TRUE(quor::app::TitleExitRequested());
  EXPECT_TRUE(XamTitleExitRequested());
  EXPECT_EQ(quor::app::TitleExitCode(), 0);
  EXPECT_EQ(k::LastLaunchedTitle(), "game:\\default.xex");
  // A body that simply ends gives false, even after the earlier launch, so the result tells how
  // this thread ended.
  EXPECT_FALSE(k::RunGuestThread([] {}));
}

// A game line's own line ends (of either kind, any number) are dropped: the log ends every line itself.
TEST(KernelDbgPrint, AGameLineLosesItsOwnLineEnds) {
  quor::log::control::BeginCapture();
  DbgPrint("loaded %d\r\n", 3);
  DbgPrint("twice\n\n");
  DbgPrint("inside\nkept");
  const auto lines = quor::log::control::CapturedLines();
  quor::log::control::EndCapture();
  // Three calls give three lines: the line end inside the last text does not split it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "loaded 3");
  EXPECT_EQ(lines[1].text, "twice");
  EXPECT_EQ(lines[2].text, "inside\nkept");
}

TEST(KernelClock, VirtualClockMovesOnlyWhenAdvanced) {
  k::UseVirtualClock(1000);
  EXPECT_EQ(KeGetTickCount(), 1000u);
  k::AdvanceVirtualClock(16);
  EXPECT_EQ(KeGetTickCount(), 1016u);
  // The clock is shared by the process, so real time is restored for whatever runs next.
  k::UseRealClock();
  EXPECT_FALSE(k::IsVirtualClock());
}

}  // namespace

namespace {

TEST(TitlePaths, GamePathsMapIntoTheDataFolderAndNeverLeaveIt) {
  k::SetGameDataRoot("/data/game");
  struct Case {
    const char* path;
    const char* expected;
  };
  // Either slash is accepted and "." drops out. A path that climbs above the root gives an empty
  // string: in a\..\..\b the first ".." returns to the root and the second would leave it. Text
  // without the "game:" prefix passes through unchanged, even when it is shorter than the prefix.
  const Case cases[] = {
      {"game:\\info.bar", "/data/game/info.bar"},
      {"game:/sub\\data000.bar", "/data/game/sub/data000.bar"},
      {"game:", "/data/game"},
      {"game:\\.\\a", "/data/game/a"},
      {"game:\\..\\secret", ""},
      {"game:\\a\\..\\..\\b", ""},
      {"relative/file", "relative/file"},
      {"gam", "gam"},
  };
  for (const Case& c : cases) EXPECT_EQ(XamTranslateTitlePath(c.path), c.expected) << c.path;
  k::SetGameDataRoot("");
}

}  // namespace
