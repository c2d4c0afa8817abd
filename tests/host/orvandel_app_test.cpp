/*
 * Runs the application against a fake UI system and checks when its settings panel opens, which
 * keys it takes and how it ends. The fixture installs a factory, which Init uses to build a
 * FakeUI; listeners, dialogs and counters live in a FakeUIState shared with the test, so they can
 * still be read after Shutdown has destroyed the UI. Tests play the part of the UI system by
 * sending events to the registered listeners and closing dialogs themselves. The last test uses
 * the real UI system with its headless backend instead.
 */
#include "host/orvandel_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "host/host_main.h"
#include "host/image_descriptor.h"
#include "platform/quor/app/app_control.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using quor::ui::UIEvent;

// What the test sees of the UI system, also after the application has destroyed it.
struct FakeUIState {
  bool available = true;
  std::vector<quor::ui::IUIEventListener*> listeners;
  std::vector<std::unique_ptr<quor::ui::IDialog>> dialogs;
  // Counts registrations and never goes down, unlike the listeners list, so a test can tell
  // "registered and released" from "never registered".
  int registrations = 0;
  bool destroyed = false;
};

class FakeUI : public quor::ui::IUISystem {
 public:
  // The state is shared, not owned: each FakeUI the factory makes within one test reports into the
  // same object.
  explicit FakeUI(std::shared_ptr<FakeUIState> state) : state_(std::move(state)) {}
  ~FakeUI() override {
    // The real system closes its dialogs when it goes.
    for (auto& dialog : state_->dialogs) dialog->OnClosed();
    state_->dialogs.clear();
    state_->destroyed = true;
  }
  bool IsAvailable() const override { return state_->available; }
  quor::ScopeGuard RegisterListener(quor::ui::IUIEventListener& listener) override {
    ++state_->registrations;
    state_->listeners.push_back(&listener);
    // The guard holds its own reference to the state, so ending the registration works even if
    // this object is already gone. It captures the listener by reference and removes it by
    // address.
    return quor::ScopeGuard([state = state_, &listener] { std::erase(state->listeners, &listener); });
  }
  void ShowDialog(std::unique_ptr<quor::ui::IDialog> dialog) override { state_->dialogs.push_back(std::move(dialog)); }
  bool GetFullscreen() const override { return false; }
  int GetWindowWidth() const override { return 0; }
  int GetWindowHeight() const override { return 0; }

 private:
  std::shared_ptr<FakeUIState> state_;
};

// By default a plain first press. Flag 1 marks a repeat, as the test of ignored keys uses it.
UIEvent Key(uint32_t code, uint8_t flags = 0, uint8_t kind = quor::ui::kUIEventKeyDown) {
  UIEvent event;
  event.kind = kind;
  event.key_code = code;
  event.flags = flags;
  return event;
}

class OrvandelAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application works on the process-wide registry: start each test from its defaults.
    quor::SettingsRegistry& registry = quor::GetSettingsRegistry();
    for (const std::string& key : registry.DeclaredKeys())
      for (int layer = quor::SettingsRegistry::kLayerApplication; layer < quor::SettingsRegistry::kLayerCount; ++layer)
        registry.ClearLayerValue(layer, key);
    quor::app::ResetTitleState();
    ui_ = std::make_shared<FakeUIState>();
    // The factory only captures the state, so a test can still change a switch such as available
    // between SetUp and Init.
    quor::app::control::SetUIFactory([state = ui_](quor::SettingsRegistry&) {
      quor::app::control::UIParts parts;
      parts.ui = std::make_unique<FakeUI>(state);
      return parts;
    });
    // The process id keeps test processes that run at the same time out of each other's folders.
    // The folder stays without a game image, which the launch test relies on.
    game_dir_ = fs::temp_directory_path() / ("orvandel_app_test_" + std::to_string(::getpid()));
    fs::create_directories(game_dir_);
    quor::log::control::BeginCapture();
  }
  void TearDown() override {
    quor::log::control::EndCapture();
    // Replaces the factory that holds this test's state, so that a later user of the process-wide
    // hook does not get a UI tied to a finished test.
    quor::app::control::SetUIFactory([](quor::SettingsRegistry&) { return quor::app::control::UIParts{}; });
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(game_dir_, ec);
    quor::app::ResetTitleState();
  }
  quor::CLIArgList Args(std::vector<std::string> args) {
    // The program name and the paths go in front of the test's own arguments. Keeping the settings
    // file in the test's folder means that no settings of the user running the tests are read.
    args.insert(args.begin(), {"orvandel", "--game_data_root", game_dir_.string(), "--app.config_file",
                               (game_dir_ / "settings.toml").string()});
    return quor::CLIArgList::Parse(args);
  }
  void Send(UIEvent& event) {
    // Walks a copy of the list, because a listener may end its registration while it handles the
    // event, which erases from the original.
    for (auto* listener : std::vector(ui_->listeners)) listener->OnUIEvent(event);
  }
  // What the UI system does when a dialog's Draw returns false.
  void CloseDialog() {
    ui_->dialogs.back()->OnClosed();
    ui_->dialogs.pop_back();
  }

  std::shared_ptr<FakeUIState> ui_;
  fs::path game_dir_;
};

TEST_F(OrvandelAppTest, WindowedDisplayIsTheApplicationDefault) {
  OrvandelApp app("orvandel", kImageDescriptor);
  ASSERT_TRUE(app.Init(Args({})));
  // Asks for the application layer alone, so a value from another layer could not make this pass.
  EXPECT_EQ(quor::GetSettingsRegistry().GetLayerText(quor::SettingsRegistry::kLayerApplication, "ui.fullscreen"),
            "false");
  app.Shutdown();
}

TEST_F(OrvandelAppTest, SettingsActionOpensThePanelAtLaunchAndF2NeverOpensASecond) {
  OrvandelApp app("orvandel", kImageDescriptor);
  ASSERT_TRUE(app.Init(Args({"settings"})));
  EXPECT_EQ(ui_->registrations, 1);
  ASSERT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_TRUE(app.settings_open());

  // 113 is the key code of F2. The press counts as handled although the panel is already open and
  // no second one appears.
  UIEvent f2 = Key(113);
  Send(f2);
  EXPECT_EQ(f2.handled, 1);
  EXPECT_EQ(ui_->dialogs.size(), 1u);

  // Once the panel has closed, F2 opens a new one.
  CloseDialog();
  EXPECT_FALSE(app.settings_open());
  UIEvent again = Key(113);
  Send(again);
  EXPECT_EQ(again.handled, 1);
  EXPECT_EQ(ui_->dialogs.size(), 1u);
  EXPECT_TRUE(app.settings_open());

  app.Shutdown();
  EXPECT_TRUE(ui_->listeners.empty());
  EXPECT_TRUE(ui_->destroyed);
}

TEST_F(OrvandelAppTest, OnlyAnUnrepeatedF2KeyPressIsTaken) {
  OrvandelApp app("orvandel", kImageDescriptor);
  ASSERT_TRUE(app.Init(Args({})));
  EXPECT_TRUE(ui_->dialogs.empty());
  // In order: a repeated F2, Escape, A, F1 and the release of F2. Each must stay unhandled so that
  // others can still use it.
  UIEvent passes[] = {Key(113, 1), Key(27), Key(65), Key(112), Key(113, 0, quor::ui::kUIEventKeyUp)};
  for (UIEvent& event : passes) {
    SCOPED_TRACE(event.key_code);
    Send(event);
    EXPECT_EQ(event.handled, 0);
    EXPECT_TRUE(ui_->dialogs.empty());
  }
  UIEvent f2 = Key(113);
  Send(f2);
  EXPECT_EQ(f2.handled, 1);
  EXPECT_EQ(ui_->dialogs.size(), 1u);
  app.Shutdown();
}

TEST_F(OrvandelAppTest, WithoutAUINothingIsRegisteredAndNoPanelOpens) {
  // Two ways to have no UI: a system that reports itself unavailable, then a factory that returns
  // no system at all. Init succeeds in both, even with the settings action asked for.
  for (bool has_system : {true, false}) {
    SCOPED_TRACE(has_system);
    ui_->available = false;
    if (!has_system)
      quor::app::control::SetUIFactory([](quor::SettingsRegistry&) { return quor::app::control::UIParts{}; });
    OrvandelApp app("orvandel", kImageDescriptor);
    EXPECT_TRUE(app.Init(Args({"settings"})));
    EXPECT_FALSE(app.listener_registered());
    EXPECT_FALSE(app.settings_open());
    EXPECT_EQ(ui_->registrations, 0);
    EXPECT_TRUE(ui_->dialogs.empty());
    app.Shutdown();
  }
}

TEST_F(OrvandelAppTest, OtherActionsReachQuorsHandling) {
  OrvandelApp app("orvandel", kImageDescriptor);
  // The action has to match "settings" as a whole; a longer word starting with it is passed on and
  // makes Init fail.
  EXPECT_FALSE(app.Init(Args({"settingsx"})));
  EXPECT_TRUE(quor::log::control::Captured("settingsx"));
  EXPECT_NE(app.Shutdown(), 0);
}

TEST_F(OrvandelAppTest, FailedInitOrLaunchStillShutsDownWithItsExitCode) {
  // Unknown option: Init fails before any UI exists.
  EXPECT_EQ(RunTitleApp(Args({"--no_such_option", "1"})), 1);
  // The fake was never built, so its destructor has not run. The second run below builds it, which
  // is why the flag can be checked again there.
  EXPECT_FALSE(ui_->destroyed);
  EXPECT_TRUE(quor::log::control::Captured("--no_such_option"));

  // No game image: Init succeeded, so Shutdown ends the registration and releases the UI.
  EXPECT_EQ(RunTitleApp(Args({"settings"})), 1);
  EXPECT_TRUE(quor::log::control::Captured((game_dir_ / "default.xex").string()));
  // One registration over both runs: the first ended before it got that far.
  EXPECT_EQ(ui_->registrations, 1);
  EXPECT_TRUE(ui_->listeners.empty());
  EXPECT_TRUE(ui_->destroyed);
}

TEST_F(OrvandelAppTest, ExceptionsEscapingTheApplicationAreReported) {
  quor::app::control::SetUIFactory([](quor::SettingsRegistry&) -> quor::app::control::UIParts {
    throw std::runtime_error("no display today");
  });
  EXPECT_EQ(RunTitleApp(Args({})), 1);
  EXPECT_TRUE(quor::log::control::Captured("no display today"));

  // An int is not a std::exception, so this reaches the handling for exceptions that carry no
  // message.
  quor::app::control::SetUIFactory([](quor::SettingsRegistry&) -> quor::app::control::UIParts { throw 42; });
  EXPECT_EQ(RunTitleApp(Args({})), 1);
  EXPECT_TRUE(quor::log::control::Captured("unknown exception"));
}

TEST_F(OrvandelAppTest, TheRealPanelShowsAtLaunchAndF2ReopensItAfterItClosed) {
  // Replaces the fake factory of SetUp, so ui_ plays no part in this test.
  quor::app::control::UseUIBackend(quor::ui::UIBackend::kHeadless);
  OrvandelApp app("orvandel", kImageDescriptor);
  ASSERT_TRUE(app.Init(Args({"settings"})));
  // The control needs the concrete UISystem, while the application hands out only the interface.
  auto* ui = dynamic_cast<quor::ui::UISystem*>(app.GetUI());
  ASSERT_NE(ui, nullptr);
  quor::ui::UIControl control(*ui);
  ASSERT_TRUE(control.RunFrame());
  EXPECT_EQ(control.DialogCount(), 1u);
  EXPECT_TRUE(control.FindText("Orvandel | Settings"));

  control.Tap(quor::ui::keys::kEscape);
  control.RunFrame();
  control.RunFrame();
  EXPECT_EQ(control.DialogCount(), 0u);
  EXPECT_FALSE(app.settings_open());

  control.Tap(quor::ui::keys::Function(2));
  control.RunFrame();
  control.RunFrame();
  EXPECT_EQ(control.DialogCount(), 1u);
  EXPECT_TRUE(control.FindText("Orvandel | Settings"));
  app.Shutdown();
}

}  // namespace
}  // namespace host
