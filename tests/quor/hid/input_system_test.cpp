/*
 * Checks the path from a key to a controller button: key names are parsed, bindings are kept as
 * text settings, and held keys are turned into the state of a pad. The fixture tests mostly share
 * one SettingsRegistry and one InputSystem, with a lambda standing in for the keyboard. The later
 * tests install the pad source, feed key events through a headless UI and read pad 0 through the
 * Xam calls. Those calls use process-wide state, so these tests reset it at their start and end.
 */
#include "platform/quor/hid/input_system_impl.h"

#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/quor/hid/key_bindings.h"
#include "platform/quor/hid/keyboard_pad_source.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/log_control.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"

namespace quor::hid {
namespace {

// registry_ is declared before input_ because InputSystem is built from it, and so it also
// outlives it. The settings are declared in the constructor body, so only after input_ exists.
class InputSystemTest : public testing::Test {
 protected:
  InputSystemTest() { DeclareInputSettings(registry_); }

  BindingAction Action(std::string_view setting_key) {
    auto action = input_.GetKeyBindings().FindBySettingKey(setting_key);
    EXPECT_TRUE(action) << setting_key;
    // A failed EXPECT_TRUE does not stop the test, so an unknown key yields -1, an action that
    // SetKeys refuses.
    return action.value_or(-1);
  }
  std::string Names(BindingAction action) {
    std::string text;
    // Keys are listed in binding order with one space between them, so two keys read as "W Up".
    for (const Key& key : input_.GetKeyBindings().GetKeys(action)) text.append(text.empty() ? "" : " ").append(input_.KeyName(key));
    return text;
  }

  SettingsRegistry registry_;
  InputSystem input_{registry_};
};

TEST_F(InputSystemTest, KeyNamesRoundTrip) {
  struct Case {
    const char* name;
    uint32_t code;
    uint8_t modifiers;
    const char* canonical;
  };
  // Matching ignores case and surrounding blanks, while KeyName writes modifiers in the fixed
  // order Ctrl, Shift, Alt; alt+ctrl+left therefore comes back as Ctrl+Alt+Left.
  const Case cases[] = {
      {"A", 0x41, 0, "A"},
      {"Shift+A", 0x41, kModShift, "Shift+A"},
      {"Ctrl+Shift+Alt+Z", 0x5A, kModCtrl | kModShift | kModAlt, "Ctrl+Shift+Alt+Z"},
      {"alt+ctrl+left", 0x25, kModCtrl | kModAlt, "Ctrl+Alt+Left"},
      {"Right", 0x27, 0, "Right"},
      {"Up", 0x26, 0, "Up"},
      {"Down", 0x28, 0, "Down"},
      {"Return", 0x0D, 0, "Return"},
      {"Quote", 0xDE, 0, "Quote"},
      {"Space", 0x20, 0, "Space"},
      {"F5", 0x74, 0, "F5"},
      {"Keypad4", 0x64, 0, "Keypad4"},
      {"GraveAccent", 0xC0, 0, "GraveAccent"},
      {" 7 ", 0x37, 0, "7"},
  };
  for (const Case& c : cases) {
    auto key = input_.KeyFromName(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->code, c.code) << c.name;
    EXPECT_EQ(key->modifiers, c.modifiers) << c.name;
    EXPECT_EQ(input_.KeyName(*key), c.canonical) << c.name;
  }
  // The refused names are of several sorts: nothing at all, modifiers without a key, a modifier
  // used as the key, and words that are not taken as a key. Each must bring a message.
  for (const char* bad : {"", "Ctrl+", "Shift+LeftShift", "CapsLock", "PrintScreen", "LeftSuper", "KeypadEnter",
                          "Bogus", "Ctrl+Ctrl"}) {
    auto key = input_.KeyFromName(bad);
    ASSERT_FALSE(key) << bad;
    EXPECT_FALSE(key.error().message.empty());
  }
  EXPECT_EQ(input_.KeyName(Key{0x14, 0}), "");  // CapsLock has no binding name
}

TEST_F(InputSystemTest, DefaultBindingsAndLookups) {
  const auto& bindings = input_.GetKeyBindings();
  EXPECT_FALSE(input_.GetKeyboardMode());
  EXPECT_EQ(Names(Action("hid.keybind_lstick_up")), "W Up");
  EXPECT_EQ(Names(Action("hid.keybind_start")), "Return");
  EXPECT_FALSE(bindings.FindBySettingKey("hid.keybind_lstick_push"));
  EXPECT_FALSE(bindings.FindBySettingKey("hid.mnk_mode"));
  EXPECT_EQ(bindings.FindActionUsingKey(Key{0x20, 0}), Action("hid.keybind_a"));
  EXPECT_FALSE(bindings.FindActionUsingKey(Key{0x20, kModShift}));  // modifiers make another key
  EXPECT_FALSE(bindings.FindActionUsingKey(Key{0x5A, 0}));
  // No key is bound twice by default.
  std::set<std::pair<uint32_t, uint8_t>> seen;
  // total counts every binding and seen only distinct pairs of code and modifiers, so a key bound
  // to two actions would leave seen smaller.
  size_t total = 0;
  for (const BindingActionInfo& info : BindingActions()) {
    for (const Key& key : bindings.GetKeys(Action(info.setting_key))) {
      seen.insert({key.code, key.modifiers});
      ++total;
    }
  }
  EXPECT_EQ(seen.size(), total);
  EXPECT_EQ(BindingActions().size(), 9u);
}

TEST_F(InputSystemTest, SetAndResetWriteTheSetting) {
  auto& bindings = input_.GetKeyBindings();
  const BindingAction up = Action("hid.keybind_lstick_up");
  // The list replaces the old keys as a whole, and the setting's text keeps the order given here.
  // W is not in the new list, so it no longer finds an action.
  ASSERT_TRUE(bindings.SetKeys(up, {Key{0x49, kModShift}, Key{0x26, 0}}));
  EXPECT_EQ(registry_.GetText("hid.keybind_lstick_up"), "Shift+I,Up");
  EXPECT_EQ(bindings.FindActionUsingKey(Key{0x49, kModShift}), up);
  EXPECT_FALSE(bindings.FindActionUsingKey(Key{0x57, 0}));  // W is free now

  ASSERT_TRUE(bindings.SetKeys(up, {}));
  EXPECT_TRUE(bindings.GetKeys(up).empty());

  EXPECT_FALSE(bindings.SetKeys(up, {Key{0x14, 0}}));  // CapsLock
  // There are nine actions, so 9 is just past the last one; it is refused as -1 is.
  EXPECT_FALSE(bindings.SetKeys(9, {Key{0x41, 0}}));
  EXPECT_FALSE(bindings.SetKeys(-1, {Key{0x41, 0}}));
  EXPECT_FALSE(bindings.ResetToDefault(9));

  ASSERT_TRUE(bindings.ResetToDefault(up));
  EXPECT_EQ(Names(up), "W Up");
}

// A binding with a name that is not a key is refused like any wrong value: the file's is logged with
// its path and line and the default stays; the command line's ends the start with a message.
TEST_F(InputSystemTest, ABindingThatNamesNoKeyIsRefusedAndTheDefaultKept) {
  const auto path = std::filesystem::temp_directory_path() / ("orvandel-hid-" + std::to_string(::getpid()) + ".toml");
  {
    // The inner block closes the stream, so the text is in the file before Load reads it.
    std::ofstream out(path);
    // The section header comes first, so keybind_a is the second line of the file, as the message
    // must say. One bad name refuses the whole list, J and Ctrl+K included, whereas a blank entry
    // between commas is skipped, as keybind_x shows.
    out << "[hid]\nkeybind_a = \"J, ,Nonsense,Ctrl+K\"\nkeybind_b = [\"H\", \"Down\"]\nmnk_mode = true\n"
           "keybind_x = \"Ctrl+K, ,J\"\n";
  }
  SettingsRegistry registry;
  DeclareInputSettings(registry);
  log::control::BeginCapture();
  ASSERT_TRUE(registry.Load(path));
  log::control::EndCapture();
  std::filesystem::remove(path);
  EXPECT_TRUE(log::control::Captured(path.string() +
                                     ", line 2: Setting \"hid.keybind_a\" must be key names joined by commas: "
                                     "\"Nonsense\" is not a key. It is not used."));
  InputSystem input(registry);
  EXPECT_TRUE(input.GetKeyboardMode());
  const auto& bindings = input.GetKeyBindings();
  EXPECT_EQ(bindings.GetKeys(*bindings.FindBySettingKey("hid.keybind_a")), (std::vector<Key>{Key{0x20, 0}}));
  EXPECT_EQ(bindings.GetKeys(*bindings.FindBySettingKey("hid.keybind_b")),
            (std::vector<Key>{Key{0x48, 0}, Key{0x28, 0}}));
  EXPECT_EQ(bindings.GetKeys(*bindings.FindBySettingKey("hid.keybind_x")),
            (std::vector<Key>{Key{0x4B, kModCtrl}, Key{0x4A, 0}}));

  auto refused = registry.ApplyCommandLine(CLIArgList::Parse({"p", "--hid.keybind_b=NoSuchKey"}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Command-line option --hid.keybind_b: Setting \"hid.keybind_b\" must be key "
                                     "names joined by commas: \"NoSuchKey\" is not a key.");
  // H alone would be accepted, but one unknown name refuses the whole text and the earlier value
  // stays.
  EXPECT_FALSE(registry.SetText("hid.keybind_b", "H,Nope"));
  EXPECT_EQ(registry.GetText("hid.keybind_b"), "H,Down");
  EXPECT_TRUE(registry.SetText("hid.keybind_b", ""));  // no key at all unbinds the control
}

TEST_F(InputSystemTest, KeyboardPadFollowsHeldKeysAndBindings) {
  ASSERT_TRUE(input_.GetKeyBindings().SetKeys(Action("hid.keybind_y"), {Key{0x46, kModShift}}));  // Shift+F
  struct Case {
    std::set<uint32_t> held;
    KeyboardPadState expected;
  };
  // Each direction pushes its axis fully to 32767 or -32767; opposite keys cancel to 0, and a
  // diagonal such as A with Up keeps both axes at full deflection.
  const Case cases[] = {
      {{}, {}},
      {{0x57}, {0, 0, 32767}},                          // W: up
      {{0x28}, {0, 0, -32767}},                         // Down arrow
      {{0x57, 0x53}, {0, 0, 0}},                        // up and down cancel
      {{0x41, 0x26}, {0, -32767, 32767}},               // left and up
      {{0x20, 0x0D, 0x10}, {kPadA | kPadStart, 0, 0}},  // extra modifiers do not matter
      {{0x46}, {}},                                     // Shift+F needs Shift
      {{0x46, 0x10}, {kPadY, 0, 0}},
      {{0x08, 0x45}, {kPadB | kPadX, 0, 0}},
  };
  for (const Case& c : cases) {
    // The predicate answers from the held set, so no real keyboard is involved; 0x10 is the
    // virtual key for Shift.
    const KeyboardPadState state =
        ReadKeyboardPad(input_.GetKeyBindings(), [&](uint32_t vk) { return c.held.contains(vk); });
    EXPECT_EQ(state, c.expected) << "buttons " << state.buttons << " x " << state.thumb_lx << " y " << state.thumb_ly;
  }
  auto space_held = [](uint32_t vk) { return vk == 0x20; };
  EXPECT_FALSE(ReadKeyboardPadInKeyboardMode(input_, space_held));
  ASSERT_TRUE(registry_.SetText("hid.mnk_mode", "true"));
  EXPECT_EQ(ReadKeyboardPadInKeyboardMode(input_, space_held), (KeyboardPadState{kPadA, 0, 0}));
}

}  // namespace
}  // namespace quor::hid

namespace quor::hid {
namespace {

TEST(KeyboardPadSourceTest, HeldKeysReachPadZeroOnlyInKeyboardMode) {
  kernel::ResetXam();
  SettingsRegistry registry;
  ui::DeclareUISettings(registry);
  InputSystem input(registry);
  ui::UISystem ui(registry, ui::UIBackend::kHeadless);
  ui::UIControl control(ui);
  XamPadState state;
  {
    // The guard's scope is the time the pad is installed. D is still held when the block ends, and
    // pad 0 reads as not connected again.
    ScopeGuard installed = InstallKeyboardPad(input, ui);
    control.KeyDown(ui::keys::Letter('D'));
    control.KeyDown(ui::keys::kSpace);
    control.RunFrame();
    EXPECT_EQ(XamInputGetState(0, 0, &state), kXamDeviceNotConnected);  // keyboard mode is off

    ASSERT_TRUE(registry.SetText("hid.mnk_mode", "true"));
    // No frame runs between setting the mode and this read, so the mode is looked up when the pad
    // is read, and keys already held count at once.
    ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
    EXPECT_EQ(state.gamepad.buttons, kPadA);
    EXPECT_EQ(state.gamepad.left_x, 32767);
    EXPECT_EQ(state.gamepad.left_y, 0);
    EXPECT_EQ(XamInputGetState(1, 0, &state), kXamDeviceNotConnected);

    control.KeyUp(ui::keys::kSpace);
    control.RunFrame();
    ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
    EXPECT_EQ(state.gamepad.buttons, 0);
  }
  EXPECT_EQ(XamInputGetState(0, 0, &state), kXamDeviceNotConnected);
  kernel::ResetXam();
}

// A tap that goes down and up between two reads of the pad (a slow frame) is still a press: the next
// state read holds the button, the one after does not, and the keystroke reader sees it down and up.
TEST(KeyboardPadSourceTest, AKeyTappedBetweenReadsCountsOnceForEachReader) {
  kernel::ResetXam();
  SettingsRegistry registry;
  ui::DeclareUISettings(registry);
  InputSystem input(registry);
  ASSERT_TRUE(registry.SetText("hid.mnk_mode", "true"));
  ui::UISystem ui(registry, ui::UIBackend::kHeadless);
  ui::UIControl control(ui);
  // Declared after input and ui, the guard is destroyed before them, so the pad goes while both
  // still exist.
  ScopeGuard installed = InstallKeyboardPad(input, ui);
  XamPadState state;
  XamKeystroke keystroke;
  // A tap before a reader's first read is not its.
  control.Tap(ui::keys::kEnter);
  control.RunFrame();
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.gamepad.buttons, 0);
  // This is the keystroke reader's first read, so from here on both readers have a starting point
  // and later taps count.
  EXPECT_EQ(XamInputGetKeystrokeEx(0, 0, &keystroke), kXamEmpty);

  control.Tap(ui::keys::kSpace);
  control.Tap(ui::keys::Letter('D'));  // a direction tapped too: the stick is pushed for that one read
  control.RunFrame();
  EXPECT_FALSE(ui.IsVirtualKeyDown(0x20)) << "let go before the read";
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.gamepad.buttons, kPadA);
  EXPECT_EQ(state.gamepad.left_x, 32767);
  // No frame lies between the two reads: it is the read itself that uses up the tap.
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.gamepad.buttons, 0) << "once";
  EXPECT_EQ(state.gamepad.left_x, 0);
  // The state reads took nothing from this reader, which keeps its own account of taps. The tap on
  // D brings no keystroke, since nothing is left after the down and up of Space.
  ASSERT_EQ(XamInputGetKeystrokeEx(0, 0, &keystroke), kXamSuccess);
  EXPECT_EQ(keystroke.virtual_key, 0x5800);
  EXPECT_EQ(keystroke.flags, kXamKeystrokeDown);
  ASSERT_EQ(XamInputGetKeystrokeEx(0, 0, &keystroke), kXamSuccess) << "the up comes with the next read";
  EXPECT_EQ(keystroke.virtual_key, 0x5800);
  EXPECT_EQ(keystroke.flags, kXamKeystrokeUp);
  EXPECT_EQ(XamInputGetKeystrokeEx(0, 0, &keystroke), kXamEmpty);

  // Two taps between reads are one press; a key held across reads stays held.
  control.Tap(ui::keys::kSpace);
  control.Tap(ui::keys::kSpace);
  control.KeyDown(ui::keys::Letter('E'));
  control.RunFrame();
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  EXPECT_EQ(state.gamepad.buttons, kPadA | kPadX);
  ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
  // The press of Space was used up by the read before, while E, still held, keeps giving X.
  EXPECT_EQ(state.gamepad.buttons, kPadX);
  kernel::ResetXam();
}

}  // namespace
}  // namespace quor::hid
