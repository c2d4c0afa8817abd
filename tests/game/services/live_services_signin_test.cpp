/*
 * Checks how the notification pump turns sign-in, system screen and controller notifications into
 * shared state, and when it opens the sign-in screen or the message box. A test sets up users and
 * pads through the kernel controls, creates a listener, then pumps and reads the result code and
 * the pump's flags. A pump takes at most one queued notification, so tests either count their
 * pumps or drain the queue with PumpAll first.
 */
#include <gtest/gtest.h>

#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/services/storage_support.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam_control.h"
#include "tests/game/services/online_fixture.h"

namespace k = quor::kernel;
using namespace LiveServices;

namespace {

class SigninTest : public test_support::OnlineFixture {
 protected:
  // Does not call the base SetUp, which would sign in slot 0 and create a listener; here a test
  // chooses its own users and listener settings.
  void SetUp() override {
    k::ResetUsers();
    LiveServices::ResetLiveServices();
    ASSERT_EQ(Online_Startup(), 0u);
  }
  // Returns a reference to the live state, so tests can plant requests in it as well as read it.
  NotificationPumpState& pump() { return GetNotificationPumpState(); }
};

TEST_F(SigninTest, RecountAsATable) {
  struct Case {
    const char* name;
    uint32_t online_only;
    std::vector<std::pair<uint32_t, uint32_t>> users;  // slot, state
    uint32_t signed_in_bits, online_bits, count;
    int32_t first, active;
  };
  // State 1 is a local sign-in and 2 an online one. Slot n is bit n: with slot 1 online and slot 3
  // local, the signed-in bits are 0b1010 and the online bits 0b10, and the lowest slot, 1, becomes
  // active. With nobody counted, both indexes are -1.
  const Case cases[] = {
      {"local counts without online only", 0, {{0, 1}}, 0b1, 0b0, 1, 0, 0},
      {"local does not count with online only", 1, {{0, 1}}, 0b0, 0b0, 0, -1, -1},
      {"online counts either way", 1, {{2, 2}}, 0b100, 0b100, 1, 2, 2},
      {"slots 1 and 3", 0, {{1, 2}, {3, 1}}, 0b1010, 0b10, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    k::ResetUsers();
    // The active user outlives a sign-out, so a row must not inherit the one chosen by the row
    // before.
    ResetLiveServices();
    for (const auto& [slot, state] : c.users) k::SetUserSignin(slot, state);
    LiveServices::CreateNotificationListener(1, 4, c.online_only, 1);
    // Cleared so that the check below sees what this pump sets: a storage check is due only when
    // there is an active user.
    pump().gStorageCheckPending = false;
    EXPECT_EQ(LiveServices::PumpNotifications(), 1u);
    EXPECT_EQ(pump().gSignedInBits, c.signed_in_bits);
    EXPECT_EQ(gOnlineBits.load(), c.online_bits);
    EXPECT_EQ(pump().gSignedInCount, c.count);
    EXPECT_EQ(pump().gFirstSignedInUser, c.first);
    EXPECT_EQ(gActiveUser.load(), c.active);
    EXPECT_EQ(pump().gStorageCheckPending, c.active != -1);
    EXPECT_TRUE(pump().gSigninStateKnown);
  }
}

TEST_F(SigninTest, TheActiveUserIsKeptAfterSigningOut) {
  k::SetUserSignin(1, 2);
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  ASSERT_EQ(gActiveUser.load(), 1);
  k::SetUserSignin(1, 0);
  k::SetUserSignin(2, 2);
  PumpAll();
  // Slot 1 is signed out but stays active; the recount does not move on to slot 2 by itself. The
  // switch needs TrySetActiveUser, which refuses a signed-out slot and -1.
  EXPECT_EQ(gActiveUser.load(), 1);
  EXPECT_EQ(pump().gSignedInBits, 0b100u);
  const int32_t signed_out = 1, other = 2, none = -1;
  EXPECT_EQ(TrySetActiveUser(&signed_out), 0);
  EXPECT_EQ(TrySetActiveUser(&none), 0);
  EXPECT_EQ(TrySetActiveUser(&other), 1);
  EXPECT_EQ(gActiveUser.load(), 2);
  EXPECT_EQ(ActiveControllerIndex, 2u);
}

TEST_F(SigninTest, OneNotificationPerPumpWithItsResult) {
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  k::SetPadState(0, XamGamepad{});
  k::PostNotification(9, 1);
  k::PostNotification(0x02000001, 0);
  k::PostNotification(11, 0);
  k::PostNotification(18, 0);
  k::PostNotification(77, 0);
  pump().gStorageCheckPending = false;
  // Results follow the posting order: 9 gives 2, 0x02000001 gives 4, and 11 gives 0 but asks for a
  // storage check.
  EXPECT_EQ(LiveServices::PumpNotifications(), 2u);
  EXPECT_TRUE(pump().gSystemUiShowing);
  EXPECT_EQ(LiveServices::PumpNotifications(), 4u);
  EXPECT_EQ(LiveServices::PumpNotifications(), 0u);
  EXPECT_TRUE(pump().gStorageCheckPending);
  // No active user: the controller change reads no controller and reports none gone.
  pump().gPadDisconnected = true;
  EXPECT_EQ(LiveServices::PumpNotifications(), 0u);
  EXPECT_FALSE(pump().gPadDisconnected);
  // This pump takes 77, which has no result of its own, and the next one finds the queue empty.
  EXPECT_EQ(LiveServices::PumpNotifications(), 0u);
  EXPECT_EQ(LiveServices::PumpNotifications(), 0u);
}

TEST_F(SigninTest, AControllerChangeLooksAtTheActiveUsersPad) {
  k::SetUserSignin(0, 2);
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  k::DisconnectPad(0);
  // The notification carries no pad state. The same values are posted for the loss and the return,
  // so the pump has to query the pad itself.
  k::PostNotification(18, 0);
  LiveServices::PumpNotifications();
  EXPECT_TRUE(pump().gPadDisconnected);
  k::SetPadState(0, XamGamepad{});
  k::PostNotification(18, 0);
  LiveServices::PumpNotifications();
  EXPECT_FALSE(pump().gPadDisconnected);
}

TEST_F(SigninTest, AnOpenSystemScreenHoldsBackTheSigninScreenAndTheBox) {
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  ASSERT_EQ(pump().gSignedInCount, 0u);
  k::PostNotification(9, 1);
  EXPECT_EQ(LiveServices::PumpNotifications(), 2u);
  // Both requests are planted while a system screen is open; the pump must keep them pending
  // rather than drop them.
  pump().gSigninUiRequested = true;
  pump().gSigninCheckPending = true;
  LiveServices::PumpNotifications();
  EXPECT_TRUE(k::SigninUisShown().empty());
  EXPECT_TRUE(k::ShownMessageBoxes().empty());
  EXPECT_TRUE(pump().gSigninUiRequested);
  k::PostNotification(9, 0);
  EXPECT_EQ(LiveServices::PumpNotifications(), 2u);
  EXPECT_FALSE(pump().gSystemUiShowing);
  // The next pump opens the box (the count is still outside the range), then the screen.
  k::ScriptMessageBoxAnswer(0);
  LiveServices::PumpNotifications();
  ASSERT_EQ(k::ShownMessageBoxes().size(), 1u);
  EXPECT_EQ(k::ShownMessageBoxes()[0].user, kXamAnyUser);
  EXPECT_EQ(k::SigninUisShown().size(), 1u);
}

TEST_F(SigninTest, TheSigninScreenOpensOnceAskedAndItsCloseIsNoticed) {
  // Keeps the screen open until CloseSigninUi, so that opening and closing can be checked apart.
  k::HoldSigninUi(true);
  LiveServices::CreateNotificationListener(1, 4, 1, 2);
  PumpAll();
  pump().gSigninUiRequested = true;
  LiveServices::PumpNotifications();
  ASSERT_EQ(k::SigninUisShown().size(), 1u);
  EXPECT_EQ(k::SigninUisShown()[0].panes, 2u);
  EXPECT_EQ(k::SigninUisShown()[0].flags, 2u);  // online only
  EXPECT_FALSE(pump().gSigninUiRequested);
  EXPECT_TRUE(pump().gSystemUiShowing);
  EXPECT_TRUE(pump().gSigninCheckPending);
  // Drains what opening the screen queued, so the next pump's result belongs to the close.
  PumpAll();
  k::CloseSigninUi();
  EXPECT_EQ(LiveServices::PumpNotifications(), 2u);
  EXPECT_FALSE(pump().gSystemUiShowing);
  // A screen that fails to open drops the request.
  k::FailNextSigninUi(87);
  pump().gSigninUiRequested = true;
  // Nobody is signed in, so a check left pending would bring up the message box during this pump.
  pump().gSigninCheckPending = false;
  LiveServices::PumpNotifications();
  EXPECT_FALSE(pump().gSigninUiRequested);
  EXPECT_FALSE(pump().gSystemUiShowing);
  EXPECT_EQ(k::SigninUisShown().size(), 1u);
}

TEST_F(SigninTest, TheBoxsSecondButtonQuits) {
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  pump().gSigninCheckPending = true;
  // Answers count from 0, so 1 is the second button. Quitting leaves the pump by an exception, and
  // the check is still pending afterwards.
  k::ScriptMessageBoxAnswer(1);
  EXPECT_THROW(LiveServices::PumpNotifications(), k::TitleExitUnwind);
  EXPECT_TRUE(k::LastLaunchedTitle().has_value());
  EXPECT_TRUE(pump().gSigninCheckPending);
}

TEST_F(SigninTest, TheBoxsTextsAreExpandedAndCutToTheirBuffers) {
  SetTextTokenExpander([](const char*) { return std::string(200, 'x'); });
  LiveServices::CreateNotificationListener(1, 4, 0, 1);
  PumpAll();
  pump().gSigninCheckPending = true;
  k::ScriptMessageBoxAnswer(0);
  LiveServices::PumpNotifications();
  // Restored before the assertions, because a failing ASSERT returns early and would leave the
  // expander set for later tests.
  SetTextTokenExpander(nullptr);
  const auto boxes = k::ShownMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const auto& box = boxes[0];
  // The 200 characters are cut to 63 for title and text and to 31 for a button, one short of 64
  // and 32, which leaves room for a terminator.
  EXPECT_EQ(box.title, std::u16string(63, u'x'));
  EXPECT_EQ(box.text.size(), 63u);
  ASSERT_EQ(box.buttons.size(), 2u);
  EXPECT_EQ(box.buttons[1], std::u16string(31, u'x'));
}

TEST_F(SigninTest, NoListenerNoWork) {
  k::PostNotification(10, 0);
  pump().gSigninUiRequested = true;
  // Without a listener the pump returns before handling requests, so the sign-in request stays
  // set.
  EXPECT_EQ(LiveServices::PumpNotifications(), 0u);
  EXPECT_TRUE(pump().gSigninUiRequested);
}

}  // namespace
