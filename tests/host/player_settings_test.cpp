/*
 * Drives the player settings panel through a real UI system without a window: it taps keys and
 * clicks drawn texts, then checks what is shown, what the settings registry holds and what the
 * panel reports. The registry is process-wide, so SetUp clears its layers before building the UI
 * and input systems on it. Open shows a panel, and since input takes effect when frames run, the
 * helpers run one after each tap or click. ScriptedInput stands between panel and input system
 * where a test needs a failure.
 */
#include "host/player_settings.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/quor/hid/input_system_impl.h"
#include "platform/quor/log_control.h"
#include "platform/quor/settings_registry.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"

namespace host {
namespace {

namespace keys = quor::ui::keys;
using quor::hid::BindingAction;
using quor::hid::Key;

// The real input system, with switches that make the registry know no controls or fail.
class ScriptedInput : public quor::hid::IInputSystem, public quor::hid::IKeyBindingRegistry {
 public:
  // Keeps a reference, so the real system has to outlive this object. With no switch set, calls
  // pass straight through.
  explicit ScriptedInput(quor::hid::IInputSystem& real) : real_(real) {}
  bool knows_none = false;
  bool fail_set = false;
  // The one action whose reset fails; while it is empty, no action compares equal to it and resets
  // are passed on.
  std::optional<BindingAction> fail_reset;

  bool GetKeyboardMode() const override { return real_.GetKeyboardMode(); }
  // Returns this object instead of the real registry, so that the panel's lookups and changes pass
  // the switches above.
  IKeyBindingRegistry& GetKeyBindings() override { return *this; }
  const IKeyBindingRegistry& GetKeyBindings() const override { return *this; }
  quor::Result<Key> KeyFromName(std::string_view name) const override { return real_.KeyFromName(name); }
  std::string KeyName(const Key& key) const override { return real_.KeyName(key); }

  std::optional<BindingAction> FindBySettingKey(std::string_view key) const override {
    // Stops only the lookup by setting key, the step from a control's name to its action; the
    // bindings themselves stay in place.
    if (knows_none) return std::nullopt;
    return bindings().FindBySettingKey(key);
  }
  std::vector<Key> GetKeys(BindingAction action) const override { return bindings().GetKeys(action); }
  std::optional<BindingAction> FindActionUsingKey(const Key& key) const override {
    return bindings().FindActionUsingKey(key);
  }
  quor::Result<void> SetKeys(BindingAction action, const std::vector<Key>& keys) override {
    if (fail_set) return quor::MakeError("refused");
    return real_.GetKeyBindings().SetKeys(action, keys);
  }
  quor::Result<void> ResetToDefault(BindingAction action) override {
    if (fail_reset == action) return quor::MakeError("refused");
    return real_.GetKeyBindings().ResetToDefault(action);
  }

 private:
  const IKeyBindingRegistry& bindings() const { return real_.GetKeyBindings(); }
  quor::hid::IInputSystem& real_;
};

class PlayerSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    quor::SettingsRegistry& registry = quor::GetSettingsRegistry();
    // Settings are declared first, because the loop below clears only keys the registry already
    // knows.
    quor::DeclarePathSettings(registry);
    quor::ui::DeclareUISettings(registry);
    quor::hid::DeclareInputSettings(registry);
    for (const std::string& key : registry.DeclaredKeys())
      for (int layer = quor::SettingsRegistry::kLayerApplication; layer < quor::SettingsRegistry::kLayerCount; ++layer)
        registry.ClearLayerValue(layer, key);
    // Set again after the clearing, to give the panel the same windowed default as the application
    // sets.
    ASSERT_TRUE(registry.SetText(quor::SettingsRegistry::kLayerApplication, "ui.fullscreen", "false"));
    // Process id and test name together give each test its own folder, also when several test
    // processes run at once.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvandel-panel-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    config_ = dir_ / "settings.toml";
    // Has to point into the test's folder before anything is saved, as the save tests look for the
    // file there.
    ASSERT_TRUE(registry.SetText(quor::SettingsRegistry::kLayerCommandLine, "app.config_file", config_.string()));
    ui_ = std::make_unique<quor::ui::UISystem>(registry, quor::ui::UIBackend::kHeadless);
    control_ = std::make_unique<quor::ui::UIControl>(*ui_);
    input_ = std::make_unique<quor::hid::InputSystem>(registry);
  }
  void TearDown() override {
    // The order matters: control_ was built on *ui_ and goes first, and ui_ goes before input_,
    // which a panel still on show may point to. Left to the destructor, the members would go in
    // reverse order, input_ before ui_.
    control_.reset();
    ui_.reset();
    std::filesystem::remove_all(dir_);
  }

  quor::SettingsRegistry& registry() { return quor::GetSettingsRegistry(); }

  void Open(quor::hid::IInputSystem* input = nullptr) {
    // Set before the panel gets the address; the panel clears it when it closes, which is how the
    // tests see that it did.
    open_ = true;
    auto panel = std::make_unique<PlayerSettings>(ui_.get(), input ? input : input_.get(), &open_);
    // Taken before ownership moves to the UI system. It is valid only until that dialog closes, so
    // after a close the tests look at open_ instead.
    panel_ = panel.get();
    ui_->ShowDialog(std::move(panel));
    // A new tab bar lays its tabs out before it draws them.
    for (int i = 0; i < 3; ++i) Frame();
  }
  void Frame() { control_->RunFrame(); }
  bool Shows(std::string_view text) { return control_->FindText(text).has_value(); }
  bool ShowsStart(std::string_view start) {
    for (const auto& drawn : control_->DrawnTexts())
      if (drawn.text.starts_with(start)) return true;
    return false;
  }
  // The text drawn whole, over one line or several in a row.
  bool ShowsWrapped(std::string_view text) {
    // Tries each drawn text as the first line and joins the following ones with single spaces
    // until the wanted length is reached. For "Fullscreen scales the game to the display." (42
    // characters), lines of 21 and 20 characters join to 42 and match. A wrong start is given up
    // once it is long enough, and the next one is tried.
    const auto& drawn = control_->DrawnTexts();
    for (size_t first = 0; first < drawn.size(); ++first) {
      std::string joined;
      for (size_t i = first; i < drawn.size() && joined.size() < text.size(); ++i) {
        joined += (joined.empty() ? "" : " ") + drawn[i].text;
        if (joined == text) return true;
      }
    }
    return false;
  }
  // Clicks the text and lets the next frame show the result.
  void Click(std::string_view text) {
    ASSERT_TRUE(control_->ClickText(text)) << "no \"" << text << "\" on screen";
    Frame();
  }
  void Press(int key, uint8_t modifiers = 0) {
    control_->Tap(key, modifiers);
    Frame();
  }
  // Gives "?" for a setting without a value, so a missing binding shows up as a failed comparison.
  std::string Binding(const char* setting_key) { return registry().GetTextOr(setting_key, "?"); }

  std::filesystem::path dir_, config_;
  std::unique_ptr<quor::ui::UISystem> ui_;
  std::unique_ptr<quor::ui::UIControl> control_;
  std::unique_ptr<quor::hid::InputSystem> input_;
  bool open_ = false;
  PlayerSettings* panel_ = nullptr;  // owned by the UI system while open
};

TEST_F(PlayerSettingsTest, OpensWithItsControlsAndLogsOnce) {
  quor::log::control::BeginCapture();
  Open();
  Frame();
  quor::log::control::EndCapture();
  int opened = 0;
  for (const auto& line : quor::log::control::CapturedLines())
    if (line.text == "Player settings panel opened" && line.category == "core") ++opened;
  // Four frames have run by now, so a message logged per frame would be counted more than once.
  EXPECT_EQ(opened, 1);
  for (const char* text : {"Orvandel | Settings", "Controls", "Display", "Enable keyboard controls",
                           "Select a binding and press a new key. Esc cancels.", "Move up", "Jump / confirm (A)",
                           "Pause / Start", "W / Up", "Space", "Reset keyboard bindings", "Save settings", "Close"})
    EXPECT_TRUE(Shows(text)) << text;
  EXPECT_TRUE(ShowsWrapped("Steam Deck: remap the physical buttons in Steam > Controller Layout."));
  EXPECT_TRUE(panel_->status().empty());
}

TEST_F(PlayerSettingsTest, TextsWrapInsideThePanelAndThePanelStaysInsideTheWindow) {
  struct Case {
    int width, height;
  };
  // From roomy to smaller than the panel's first size of 480 x 400. Every pass opens a new panel
  // in the same UI system.
  for (const Case c : {Case{1280, 720}, Case{800, 450}, Case{520, 300}}) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(registry().SetText("ui.window_width", std::to_string(c.width)));
    ASSERT_TRUE(registry().SetText("ui.window_height", std::to_string(c.height)));
    Open();
    // Start values beyond the window on the opposite side, so that the first drawn text replaces
    // them all.
    float left = 1e9f, right = 0, top = 1e9f, bottom = 0;
    for (const auto& drawn : control_->DrawnTexts()) {
      EXPECT_GE(drawn.x0, 0) << drawn.text;
      EXPECT_GE(drawn.y0, 0) << drawn.text;
      EXPECT_LE(drawn.x1, float(c.width)) << drawn.text;
      EXPECT_LE(drawn.y1, float(c.height)) << drawn.text;
      left = std::min(left, drawn.x0);
      right = std::max(right, drawn.x1);
      top = std::min(top, drawn.y0);
      bottom = std::max(bottom, drawn.y1);
    }
    EXPECT_LE(right - left, 480.0f);  // the panel's first width
    if (c.width == 1280) {
      // The panel first opens in the middle of the window (later openings keep its place).
      EXPECT_GE(left, (c.width - 480) / 2.0f);
      EXPECT_LE(right, (c.width + 480) / 2.0f);
      EXPECT_GE(top, (c.height - 400) / 2.0f);  // and its first height
      EXPECT_LE(bottom, (c.height + 400) / 2.0f);
    }
    // A window 300 high cannot hold the panel's 400, so there only the bounds are checked and not
    // which texts are visible.
    if (c.height >= 450) {
      EXPECT_TRUE(ShowsWrapped("Steam Deck: remap the physical buttons in Steam > Controller Layout."));
      EXPECT_TRUE(Shows("Close"));
    }
    // Closes this pass's panel, so that the next size does not find two open.
    Press(keys::kEscape);
    ASSERT_FALSE(open_);
  }
}

TEST_F(PlayerSettingsTest, EscapeAndCloseButtonCloseThePanel) {
  for (bool by_escape : {true, false}) {
    Open();
    if (by_escape) {
      Press(keys::kEscape);
    } else {
      Click("Close");
    }
    EXPECT_FALSE(open_) << by_escape;
    EXPECT_EQ(control_->DialogCount(), 0u) << by_escape;
  }
}

TEST_F(PlayerSettingsTest, EscapeWhileCapturingCancelsTheCaptureOnly) {
  Open();
  Click("W / Up");
  // Clicking the keys of a control starts the capture, and its button then shows the prompt
  // instead of the keys.
  EXPECT_TRUE(panel_->capturing());
  EXPECT_TRUE(Shows("Press a key..."));
  // Frames without a key keep waiting for one.
  Frame();
  Frame();
  EXPECT_TRUE(panel_->capturing());
  EXPECT_TRUE(panel_->status().empty());
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "W,Up");
  // The first Escape is used up by the capture: the old keys stay and the panel remains open. Only
  // the second one, with no capture running, closes it.
  Press(keys::kEscape);
  EXPECT_FALSE(panel_->capturing());
  EXPECT_TRUE(open_);
  EXPECT_TRUE(Shows("W / Up"));
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "W,Up");
  Press(keys::kEscape);
  EXPECT_FALSE(open_);
}

TEST_F(PlayerSettingsTest, CaptureSkipsModifiersAndFunctionKeysAndNamesModifiedKeys) {
  Open();
  Click("W / Up");
  // Shift is held down, not tapped, as it is when a player reaches for a combination; by itself it
  // must not be taken as the new key.
  control_->KeyDown(keys::kLeftShift, keys::kModShift);
  Frame();
  EXPECT_TRUE(panel_->capturing());
  // Function keys are passed over without a message, with or without a modifier.
  Press(keys::Function(5), keys::kModShift);
  EXPECT_TRUE(panel_->capturing());
  // Neither key was bound, so keyboard controls are still off; this is the "before" of the check
  // after Shift+A.
  EXPECT_FALSE(input_->GetKeyboardMode());
  Press(keys::kA, keys::kModShift);
  control_->KeyUp(keys::kLeftShift);
  Frame();
  EXPECT_FALSE(panel_->capturing());
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "Shift+A");
  EXPECT_TRUE(Shows("Shift+A"));
  EXPECT_TRUE(input_->GetKeyboardMode());  // binding a key turns keyboard controls on
  EXPECT_TRUE(panel_->status().empty());

  // The panel's own names for arrows, Enter and the apostrophe, with every modifier in order.
  Click("Shift+A");
  Press(keys::kApostrophe, keys::kModCtrl | keys::kModShift | keys::kModAlt);
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "Ctrl+Shift+Alt+Quote");
  Click("Ctrl+Shift+Alt+Quote");
  Press(keys::kDownArrow, keys::kModCtrl);
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "Ctrl+Down");
}

TEST_F(PlayerSettingsTest, TakenAndUnassignableKeysKeepTheCaptureRunning) {
  Open();
  Click("W / Up");
  // Space belongs to hid.keybind_a, so it is refused. The capture goes on, and the player can try
  // another key without clicking again.
  Press(keys::kSpace);
  EXPECT_EQ(panel_->status(), "That key is already assigned to another control.");
  EXPECT_TRUE(Shows("That key is already assigned to another control."));
  EXPECT_TRUE(panel_->capturing());
  Press(keys::kCapsLock);
  EXPECT_EQ(panel_->status(), "That key cannot be assigned.");
  EXPECT_TRUE(panel_->capturing());
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "W,Up");
  EXPECT_EQ(Binding("hid.keybind_a"), "Space");
  // A key the same control already has is not another control's.
  Press(keys::kUpArrow);
  EXPECT_FALSE(panel_->capturing());
  // The new key replaces the whole list: "W,Up" becomes "Up", not a longer list.
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "Up");
}

TEST_F(PlayerSettingsTest, FailedBindingEndsTheCaptureWithAMessage) {
  ScriptedInput input(*input_);
  input.fail_set = true;
  Open(&input);
  Click("W / Up");
  Press(keys::Letter('Z'));
  EXPECT_EQ(panel_->status(), "Could not change that binding.");
  EXPECT_FALSE(panel_->capturing());
  // Keyboard controls are turned on by a binding that succeeded, so a refused one leaves them off.
  EXPECT_FALSE(input_->GetKeyboardMode());
}

TEST_F(PlayerSettingsTest, ResetReportsWhetherEveryControlWasReset) {
  ScriptedInput input(*input_);
  Open(&input);
  // Changed behind the panel's back, on the real system. Actions 0 and 5 are the ones checked
  // below as hid.keybind_lstick_up and hid.keybind_b. Z and Ctrl+Z count as different keys, so
  // both can be bound at once.
  ASSERT_TRUE(input_->GetKeyBindings().SetKeys(0, {Key{0x5A, 0}}));
  ASSERT_TRUE(input_->GetKeyBindings().SetKeys(5, {Key{0x5A, quor::hid::kModCtrl}}));
  // Draws the new bindings, so that there is a "Z" to click.
  Frame();
  Click("Z");  // start a capture: reset ends it
  Click("Reset keyboard bindings");
  EXPECT_FALSE(panel_->capturing());
  EXPECT_EQ(panel_->status(), "Default keys restored.");
  EXPECT_EQ(Binding("hid.keybind_lstick_up"), "W,Up");
  EXPECT_EQ(Binding("hid.keybind_b"), "Backspace");

  // Action 4 is hid.keybind_a. One failed reset is enough to change the message for the whole run.
  input.fail_reset = 4;
  Click("Reset keyboard bindings");
  EXPECT_EQ(panel_->status(), "Some keys could not be reset.");
  EXPECT_TRUE(Shows("Some keys could not be reset."));

  input.knows_none = true;
  Frame();
  EXPECT_FALSE(Shows("Move up"));  // rows of unknown controls are left out
  // No control is found now, so no reset is tried and none can fail, although fail_reset is still
  // set.
  Click("Reset keyboard bindings");
  EXPECT_EQ(panel_->status(), "Default keys restored.");
}

TEST_F(PlayerSettingsTest, KeyboardCheckBoxSetsTheMode) {
  Open();
  Click("Enable keyboard controls");
  EXPECT_EQ(registry().GetText("hid.mnk_mode"), "true");
  Click("Enable keyboard controls");
  EXPECT_EQ(registry().GetText("hid.mnk_mode"), "false");
}

TEST_F(PlayerSettingsTest, WindowSizeComboFollowsTheDisplayMode) {
  Open();
  Click("Display");
  EXPECT_TRUE(ShowsWrapped("Fullscreen scales the game to the display."));
  EXPECT_TRUE(Shows("Windowed"));
  // A combo is opened by clicking the value it shows, here "Automatic" because no window size is
  // set yet.
  Click("Automatic");
  Frame();
  for (const char* size : {"800 x 450", "960 x 540", "1280 x 720", "1600 x 900", "1920 x 1080"})
    EXPECT_TRUE(Shows(size)) << size;
  Click("960 x 540");
  EXPECT_EQ(registry().GetText("ui.window_width"), "960");
  EXPECT_EQ(registry().GetText("ui.window_height"), "540");
  Frame();
  EXPECT_TRUE(Shows("960 x 540"));
  EXPECT_FALSE(Shows("Automatic"));

  // Only a width and a height together make a size.
  ASSERT_TRUE(registry().SetText("ui.window_height", "0"));
  Frame();
  EXPECT_TRUE(Shows("Automatic"));

  // Measured while windowed, as the reference for the dimmed label in fullscreen further down.
  const float enabled_alpha = control_->FindText("Window size")->alpha;
  Click("Windowed");
  Frame();
  Click("Fullscreen");
  EXPECT_EQ(registry().GetText("ui.fullscreen"), "true");
  Frame();
  EXPECT_TRUE(Shows("Fullscreen"));  // the mode the combo now shows
  EXPECT_FALSE(Shows("Windowed"));
  ASSERT_TRUE(Shows("Window size"));
  EXPECT_LT(control_->FindText("Window size")->alpha, enabled_alpha);
  // The click lands on the text but must open nothing; the sizes stay hidden and the height keeps
  // its 0.
  Click("Automatic");
  Frame();
  EXPECT_FALSE(Shows("800 x 450"));  // a disabled combo does not open
  EXPECT_EQ(registry().GetText("ui.window_height"), "0");
}

TEST_F(PlayerSettingsTest, SaveWritesAFileANewRegistryReadsBack) {
  Open();
  Click("Enable keyboard controls");
  Click("Space");
  // Binds Ctrl+J in place of Space, so that the saved file also has to carry a modifier.
  Press(keys::Letter('J'), keys::kModCtrl);
  Click("Display");
  Click("Automatic");
  Frame();
  Click("1600 x 900");
  Click("Save settings");
  EXPECT_EQ(panel_->status(), "Settings saved.");
  EXPECT_TRUE(Shows("Settings saved."));

  // A separate registry knows only the defaults and what it loads, so the values below can only
  // come from the file. It needs the same declarations before it loads.
  quor::SettingsRegistry reread;
  quor::DeclarePathSettings(reread);
  quor::ui::DeclareUISettings(reread);
  quor::hid::DeclareInputSettings(reread);
  ASSERT_TRUE(reread.Load(config_));
  for (const char* key : {"hid.mnk_mode", "hid.keybind_a", "ui.window_width", "ui.window_height"}) {
    // Reads the config file layer by itself: a key missing from the file would fail here, even
    // where a default gives the same value.
    EXPECT_EQ(reread.GetLayerText(quor::SettingsRegistry::kLayerConfigFile, key), registry().GetText(key)) << key;
  }
  EXPECT_EQ(reread.GetText("hid.keybind_a"), "Ctrl+J");
  EXPECT_EQ(reread.GetText("ui.window_width"), "1600");
  quor::hid::InputSystem reread_input(reread);
  // Shows that the text "Ctrl+J" is also understood as a binding: key 0x4A (J) with Ctrl leads to
  // action 4, the one behind hid.keybind_a.
  EXPECT_EQ(reread_input.GetKeyBindings().FindActionUsingKey(Key{0x4A, quor::hid::kModCtrl}), 4);
}

TEST_F(PlayerSettingsTest, SaveFailureShowsTheError) {
  std::filesystem::create_directories(config_);  // a folder where the file should go
  Open();
  Click("Save settings");
  EXPECT_FALSE(panel_->status().empty());
  EXPECT_NE(panel_->status(), "Settings saved.");
  // The message has to name the path, so that the player knows which file could not be written.
  EXPECT_NE(panel_->status().find(config_.string()), std::string::npos);
}

}  // namespace
}  // namespace host
