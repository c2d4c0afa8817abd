/*
 * Drives the system dialogs through a headless UI. A test opens a message box or device selector
 * with a Xam call, which returns pending at once, then runs frames by hand and answers by key, pad
 * or mouse. The outcome arrives in two places, the overlapped request and the caller's output
 * variable. Pads, devices and the installed dialogs are reached through kernel state shared by the
 * whole process, so the fixture resets it before and after each test.
 */
#include "platform/quor/ui/system_dialog.h"

#include <gtest/gtest.h>

#include "platform/quor/hid/input_system_impl.h"
#include "platform/quor/hid/keyboard_pad_source.h"
#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/objects.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_ui.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"
#include "platform/quor/ui/ui_system_impl.h"

namespace quor::ui {
namespace {

namespace k = quor::kernel;

class SystemDialogTest : public testing::Test {
 protected:
  SystemDialogTest() {
    DeclareUISettings(registry_);
    // This body runs after the members are built, guard_ included, so the dialogs are already
    // installed and the two resets have to leave them in place.
    k::ResetSystem();
    k::ResetXam();
  }
  ~SystemDialogTest() override {
    // The dialogs are uninstalled first, while ui_ still exists, and only then is the shared state
    // reset.
    guard_ = ScopeGuard();
    k::ResetSystem();
    k::ResetXam();
  }
  // The last argument asks not to wait, so a dialog that is still open reads as incomplete and
  // does not block the test.
  uint32_t Status() { return k::GetOverlappedResult(&request_, nullptr, false); }
  void ShowBox() {
    const char16_t* buttons[] = {u"Retry", u"Quit", u"Help"};
    // The two numbers after the array put the focus on button 1, Quit, and the answer is written
    // as an index into the array. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    ASSERT_EQ(XamShowMessageBoxUI(0, u"Storage", u"The device was removed.", 3, buttons, 1, 1, &pressed_, &request_),
              kXamIoPending);
    Frames();
  }
  // An auto-sized window shows its contents from its second frame.
  void Frames() {
    control_.RunFrame();
    control_.RunFrame();
  }
  SettingsRegistry registry_;
  // Members are built in this order and destroyed in reverse: the systems need the registry, and
  // the control and the guard need ui_. Reordering them would hand out references to objects not
  // yet built.
  hid::InputSystem input_{registry_};
  UISystem ui_{registry_, UIBackend::kHeadless};
  UIControl control_{ui_};
  ScopeGuard guard_ = InstallSystemDialogs(ui_);
  SysOverlapped request_;
  // No button has the number 99, so finding it unchanged shows that no answer was written.
  uint32_t pressed_ = 99;
};

TEST_F(SystemDialogTest, MessageBoxIsAnsweredFromTheKeyboard) {
  ShowBox();
  EXPECT_TRUE(control_.FindText("The device was removed."));
  EXPECT_TRUE(control_.FindText("Help"));
  EXPECT_EQ(Status(), k::kStatusIoIncomplete) << "open until answered";
  control_.Tap(keys::kRightArrow);  // from the focused button 1 to 2, then round to 0
  control_.RunFrame();
  control_.Tap(keys::kTab);
  control_.RunFrame();
  control_.Tap(keys::kEnter);
  control_.RunFrame();
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(pressed_, 0u);
  EXPECT_EQ(control_.DialogCount(), 0u);
}

TEST_F(SystemDialogTest, MessageBoxIsAnsweredFromAPadOrByMouse) {
  // The box was opened for user 0 but is answered from pad 2, so a dialog listens to more than its
  // own user's pad.
  k::SetPadState(2, XamGamepad{.buttons = 0x1000});
  ShowBox();
  control_.RunFrame();
  EXPECT_EQ(Status(), k::kStatusIoIncomplete) << "a button held before the box opened presses nothing";
  // The button has to be seen released in a frame of its own, or the later press would still count
  // as the old hold.
  k::SetPadState(2, XamGamepad{});
  control_.RunFrame();
  k::SetPadState(2, XamGamepad{.buttons = 0x0004});  // d-pad left: button 0
  control_.RunFrame();
  k::SetPadState(2, XamGamepad{.buttons = 0x1000});
  control_.RunFrame();
  EXPECT_EQ(pressed_, 0u);

  // Pad 2 still holds the button that answered the first box, and that hold must not answer this
  // one before the click.
  ShowBox();
  ASSERT_TRUE(control_.ClickText("Quit"));
  EXPECT_EQ(pressed_, 1u);
}

TEST_F(SystemDialogTest, EscapeOrClosingTheUiCancels) {
  ShowBox();
  control_.Tap(keys::kEscape);
  control_.RunFrame();
  EXPECT_EQ(k::GetOverlappedExtendedError(&request_), kXamCancelled);
  // Cancelling reports through the request only; the button variable keeps its old value.
  EXPECT_EQ(pressed_, 99u);

  ShowBox();
  ui_.Stop();
  EXPECT_EQ(Status(), kXamCancelled) << "a box never answered does not stay open for ever";
}

// The title reads the controllers as let go while a dialog is open, and the press that closes it stays
// hidden from the title until it is let go: a pad's A, and the keyboard's Return (the pad's START in
// keyboard mode) tapped between two of the title's reads.
TEST_F(SystemDialogTest, ThePressThatClosesADialogIsNotSeenBeneathIt) {
  constexpr uint16_t kA = 0x1000, kStart = 0x0010;
  XamPadState state;
  XamKeystroke keystroke;
  // Each call refreshes the shared state variable, so the stick checks that follow look at the
  // same read as the buttons.
  auto title_buttons = [&](uint32_t user) {
    EXPECT_EQ(XamInputGetState(user, 0, &state), kXamSuccess);
    return state.gamepad.buttons;
  };
  k::SetPadState(1, XamGamepad{});
  ShowBox();
  k::SetPadState(1, XamGamepad{.buttons = kA, .left_x = 20000});
  EXPECT_EQ(title_buttons(1), 0) << "the dialog has the pad";
  EXPECT_EQ(state.gamepad.left_x, 0);
  control_.RunFrame();
  ASSERT_EQ(Status(), 0u) << "A answered";
  EXPECT_EQ(title_buttons(1), 0) << "A is still held";
  // Only the button that closed the dialog stays hidden. The stick comes back at once although A
  // is still down.
  EXPECT_EQ(state.gamepad.left_x, 20000) << "the rest is the title's again";
  EXPECT_EQ(XamInputGetKeystrokeEx(1, 0, &keystroke), kXamEmpty);
  k::SetPadState(1, XamGamepad{});
  // The title reads the pad once with A up, which ends the hiding; the next press then gets
  // through.
  EXPECT_EQ(title_buttons(1), 0);
  k::SetPadState(1, XamGamepad{.buttons = kA});
  EXPECT_EQ(title_buttons(1), kA) << "a new press is the title's";

  // Two dialogs open: the pad is the title's again only when both have closed.
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  uint32_t device = 0;
  SysOverlapped selector;
  k::SetPadState(1, XamGamepad{});
  EXPECT_EQ(title_buttons(1), 0);
  ShowBox();
  ASSERT_EQ(XamShowDeviceSelectorUI(0, 1, kXamShowSelectorAlways, 0, &device, &selector), kXamIoPending);
  Frames();
  k::SetPadState(1, XamGamepad{.left_x = 20000});
  ASSERT_TRUE(control_.ClickText("Help"));
  // Help closes the message box alone, so the stick must go on reading zero until the selector is
  // closed too.
  EXPECT_EQ(title_buttons(1), 0) << "the selector is still open";
  EXPECT_EQ(state.gamepad.left_x, 0);
  ASSERT_TRUE(control_.ClickText("Cancel"));
  EXPECT_EQ(title_buttons(1), 0);
  EXPECT_EQ(state.gamepad.left_x, 20000);

  ASSERT_TRUE(registry_.SetText("hid.mnk_mode", "true"));
  ScopeGuard keyboard = hid::InstallKeyboardPad(input_, ui_);
  EXPECT_EQ(title_buttons(0), 0);
  ShowBox();
  // The tap goes down and up before the title reads again, so looking only at keys held now would
  // miss it. It has to be remembered as the dialog's, or the title would later see START.
  control_.Tap(keys::kEnter);
  control_.RunFrame();
  ASSERT_EQ(Status(), 0u) << "Return answered";
  EXPECT_EQ(title_buttons(0), 0) << "the tap was the dialog's";
  EXPECT_EQ(XamInputGetKeystrokeEx(0, 0, &keystroke), kXamEmpty);
  control_.Tap(keys::kEnter);
  control_.RunFrame();
  EXPECT_EQ(title_buttons(0), kStart) << "the next one is the title's";
}

TEST_F(SystemDialogTest, SelectorListsTheDevices) {
  k::AddStorageDevice(1, "Hard Drive", 1 << 20);
  k::AddStorageDevice(4, "Memory Unit", 1 << 20);
  uint32_t device = 0;
  ASSERT_EQ(XamShowDeviceSelectorUI(0, 1, kXamShowSelectorAlways, 0, &device, &request_), kXamIoPending);
  Frames();
  ASSERT_TRUE(control_.ClickText("Memory Unit"));
  // The result is the id the device was added with, not its place in the list.
  EXPECT_EQ(device, 4u);
  ASSERT_EQ(XamShowDeviceSelectorUI(0, 1, 0, 0, &device, &request_), kXamIoPending);
  Frames();
  ASSERT_TRUE(control_.ClickText("Cancel"));
  // Cancelling sets the device to 0, overwriting the 4 from the first round, unlike the message
  // box, which leaves its output alone.
  EXPECT_EQ(device, 0u);
  EXPECT_EQ(Status(), kXamCancelled);
}

}  // namespace
}  // namespace quor::ui
