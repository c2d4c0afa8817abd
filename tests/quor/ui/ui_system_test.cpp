/*
 * Tests the UI system mostly on the headless backend, where a control object queues input and runs
 * frames by hand. Keys reach listeners and dialogs when the next frame runs, so the tests queue
 * events first and check afterwards. A listener stays registered as long as its guard, and a
 * dialog stays open until its Draw returns false or the system stops. The remaining tests cover
 * choosing a backend, a display that cannot be opened, key numbering, and a real window that
 * follows the settings where there is a display.
 */
#include "platform/quor/ui/ui_system_impl.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif
#include <imgui.h>

#include "platform/quor/log_control.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"
#include "tests/launcher/support/test_host.h"

namespace quor::ui {
namespace {

namespace k = keys;

// Keeps a copy of every event it is given and can be told to mark events handled or to run a
// callback during delivery.
struct RecordingListener : IUIEventListener {
  std::vector<UIEvent> events;
  int attached = 0;
  bool mark_handled = false;
  std::function<void()> on_event;
  void OnUIAttached() override { ++attached; }
  void OnUIEvent(UIEvent& event) override {
    // The copy is taken before this listener sets handled, so the flag recorded is the one left by
    // listeners called earlier.
    events.push_back(event);
    if (mark_handled) event.handled = 1;
    if (on_event) on_event();
  }
};

// Draws a window each frame and remembers what the key state looked like while it drew.
struct ProbeDialog : DialogBase {
  // The counters belong to the test and are held by pointer, because the dialog is handed over to
  // the UI system and may be gone by the time they are checked.
  int* draws;
  int* closed;
  int frames_open;
  std::function<void()> during_draw;
  ProbeDialog(int* d, int* c, int frames) : draws(d), closed(c), frames_open(frames) {}
  bool Draw() override {
    ++*draws;
    ImGui::Begin("Probe");
    ImGui::TextUnformatted("probe text");
    ImGui::End();
    // Runs inside the frame but after the window has ended, so a callback can read key state or
    // show another dialog.
    if (during_draw) during_draw();
    // Counts down after drawing: with 3 the results are true, true, false, so the dialog is drawn
    // three times and closes in the third frame.
    return --frames_open > 0;
  }
  void OnClosed() override { ++*closed; }
};

class UISystemTest : public testing::Test {
 protected:
  // The settings are declared after ui_ was built on the same registry, so building a UISystem
  // must not depend on them.
  UISystemTest() { DeclareUISettings(registry_); }
  SettingsRegistry registry_;
  UISystem ui_{registry_, UIBackend::kHeadless};
  UIControl control_{ui_};
};

TEST_F(UISystemTest, ListenersGetKeyEventsUntilTheirGuardEnds) {
  RecordingListener first, second;
  first.mark_handled = true;
  ScopeGuard first_guard = ui_.RegisterListener(first);
  // Held in an optional so that the test can end this registration at a moment of its choosing.
  std::optional<ScopeGuard> second_guard = ui_.RegisterListener(second);
  EXPECT_EQ(first.attached, 1);

  control_.KeyDown(k::Function(2));
  control_.KeyDown(k::Function(2), 0, /*repeat=*/true);
  control_.KeyUp(k::Function(2));
  control_.Tap(k::kRightShift);
  ASSERT_TRUE(control_.RunFrame());

  // Down, repeat and up for F2, then down and up from the Shift tap make five.
  ASSERT_EQ(second.events.size(), 5u);
  EXPECT_EQ(second.events[0].kind, kUIEventKeyDown);
  EXPECT_EQ(second.events[0].key_code, 113u);  // F2
  EXPECT_EQ(second.events[0].flags, 0);
  EXPECT_EQ(second.events[0].handled, 1);  // later listeners still see a handled event
  // The repeat is told apart from the first press by its flags, which were zero above.
  EXPECT_NE(second.events[1].flags, 0);
  EXPECT_EQ(second.events[2].kind, kUIEventKeyUp);
  EXPECT_EQ(second.events[3].key_code, 0x10u);  // either Shift reports the generic number

  second_guard.reset();
  EXPECT_EQ(control_.ListenerCount(), 1u);
  control_.Tap(k::kEscape);
  control_.RunFrame();
  // Still five: the Escape tap went to the first listener only.
  EXPECT_EQ(second.events.size(), 5u);
  EXPECT_EQ(first.events.back().key_code, 27u);

  first_guard = ScopeGuard();  // replacing the guard ends the registration
  EXPECT_EQ(control_.ListenerCount(), 0u);
}

TEST_F(UISystemTest, ListenerEndingAnotherDuringDeliveryIsSafe) {
  RecordingListener first, second;
  std::optional<ScopeGuard> second_guard;
  // Runs while an event is being delivered. The registration must be checked again before each
  // listener is called, or the second one would be called after its guard had ended. Resetting
  // again on the key-up event does nothing.
  first.on_event = [&] { second_guard.reset(); };
  ScopeGuard first_guard = ui_.RegisterListener(first);
  second_guard = ui_.RegisterListener(second);
  control_.Tap(k::kA);
  control_.RunFrame();
  EXPECT_EQ(first.events.size(), 2u);
  // The second listener was registered before the tap, so only its removal during delivery keeps
  // it from seeing events.
  EXPECT_TRUE(second.events.empty());
}

TEST(UISystemLifetimeTest, GuardOutlivingTheSystemIsHarmless) {
  SettingsRegistry registry;
  RecordingListener listener;
  ScopeGuard guard;
  {
    // The inner block destroys the system while the guard is still held. Ending the guard
    // afterwards must not reach into the destroyed system; the test passes by getting through that
    // step.
    UISystem ui(registry, UIBackend::kHeadless);
    guard = ui.RegisterListener(listener);
  }
  guard = ScopeGuard();
  SUCCEED();
}

TEST_F(UISystemTest, DialogIsDrawnEachFrameAndClosedWhenDrawReturnsFalse) {
  int draws = 0, closed = 0;
  ui_.ShowDialog(std::make_unique<ProbeDialog>(&draws, &closed, 3));
  EXPECT_EQ(control_.DialogCount(), 1u);
  control_.RunFrame();
  control_.RunFrame();
  EXPECT_EQ(draws, 2);
  EXPECT_EQ(closed, 0);
  ASSERT_TRUE(control_.FindText("probe text"));
  EXPECT_EQ(control_.FindText("probe text")->window, "Probe");
  control_.RunFrame();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(control_.DialogCount(), 0u);
  // The closing frame still drew the text before Draw returned false, so one more frame is needed
  // for it to disappear.
  control_.RunFrame();
  EXPECT_EQ(draws, 3);
  EXPECT_FALSE(control_.FindText("probe text"));
}

TEST_F(UISystemTest, DialogShownWhileDrawingStartsNextFrame) {
  int draws = 0, closed = 0, inner_draws = 0, inner_closed = 0;
  auto outer = std::make_unique<ProbeDialog>(&draws, &closed, 1);
  // The new dialog arrives while the open ones are being drawn. It has to wait for the next frame,
  // so the loop over the dialogs is not disturbed and inner_draws is still 0 after the first
  // frame.
  outer->during_draw = [&] { ui_.ShowDialog(std::make_unique<ProbeDialog>(&inner_draws, &inner_closed, 5)); };
  ui_.ShowDialog(std::move(outer));
  control_.RunFrame();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(inner_draws, 0);
  control_.RunFrame();
  EXPECT_EQ(inner_draws, 1);
}

TEST_F(UISystemTest, StopClosesDialogsWithOnClosed) {
  int draws = 0, closed = 0;
  // A hundred frames is far more than the test runs, so only Stop can be what closes it.
  ui_.ShowDialog(std::make_unique<ProbeDialog>(&draws, &closed, 100));
  control_.RunFrame();
  ui_.Stop();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(control_.DialogCount(), 0u);
}

TEST_F(UISystemTest, KeyStateIsSeenByTheFrameAfterThePress) {
  struct Seen {
    bool a_pressed = false, a_down = false, f5_pressed = false;
    uint8_t modifiers = 0;
  };
  std::vector<Seen> seen;
  int draws = 0, closed = 0;
  auto dialog = std::make_unique<ProbeDialog>(&draws, &closed, 100);
  // Key state exists only inside a frame, so it is sampled while the dialog draws, one entry per
  // frame, and checked after the last one.
  dialog->during_draw = [&] {
    seen.push_back({k::IsKeyPressed(k::kA), k::IsKeyDown(k::kA), k::IsKeyPressed(k::Function(5)), k::GetModifiers()});
  };
  ui_.ShowDialog(std::move(dialog));

  control_.KeyDown(k::kA, k::kModShift);
  control_.RunFrame();
  control_.KeyDown(k::kA, k::kModShift, /*repeat=*/true);  // a held key's repeats are not presses
  control_.RunFrame();
  control_.KeyUp(k::kA);
  // Down and up both arrive before one frame. The press still has to be seen in that frame,
  // although the key is up again by then.
  control_.Tap(k::Function(5));
  control_.RunFrame();
  control_.KeyDown(k::kLeftCtrl);  // a held modifier key counts as held
  control_.RunFrame();

  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].a_pressed && seen[0].a_down);
  EXPECT_EQ(seen[0].modifiers, k::kModShift);
  EXPECT_FALSE(seen[1].a_pressed);
  EXPECT_TRUE(seen[1].a_down);
  EXPECT_FALSE(seen[2].a_down);
  EXPECT_TRUE(seen[2].f5_pressed);
  EXPECT_EQ(seen[2].modifiers, 0);
  EXPECT_EQ(seen[3].modifiers, k::kModCtrl);
  // The left Ctrl key answers to two virtual keys, the general Ctrl 0x11 and its own 0xA2. The
  // letter A, 0x41, was let go two frames earlier and reads as up.
  EXPECT_TRUE(ui_.IsVirtualKeyDown(0x11));
  EXPECT_TRUE(ui_.IsVirtualKeyDown(0xA2));
  EXPECT_FALSE(ui_.IsVirtualKeyDown(0x41));
  // Outside a frame there is no key state.
  EXPECT_FALSE(k::IsKeyDown(k::kLeftCtrl));
}

TEST_F(UISystemTest, DisplaySettingsReadZeroWhenUnsetOrUnusable) {
  EXPECT_TRUE(ui_.GetFullscreen());
  EXPECT_EQ(ui_.GetWindowWidth(), 0);
  ASSERT_TRUE(registry_.SetText("ui.window_width", "1280"));
  EXPECT_FALSE(registry_.SetText("ui.window_height", "-5"));  // out of range: refused
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  EXPECT_EQ(ui_.GetWindowWidth(), 1280);
  // The refused -5 left the default 0 in place.
  EXPECT_EQ(ui_.GetWindowHeight(), 0);
  EXPECT_FALSE(ui_.GetFullscreen());
  EXPECT_FALSE(registry_.SetText("ui.window_width", "99999999"));
  // A refused value does not reset the setting either: the last good width stays.
  EXPECT_EQ(ui_.GetWindowWidth(), 1280);
}

TEST(UIBackendTest, NoDisplayMeansNoUI) {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied because the pointers from getenv may stop being valid once the environment is changed
  // below.
  const std::string saved_display = display ? display : "", saved_wayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(ChooseUIBackend(), UIBackend::kNone);
  setenv("DISPLAY", ":99", 1);
  // The choice rests on the display being named; whether it can be opened is found out later, in
  // Start.
  EXPECT_EQ(ChooseUIBackend(), UIBackend::kWindow);
  if (display) setenv("DISPLAY", saved_display.c_str(), 1); else unsetenv("DISPLAY");
  if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);

  SettingsRegistry registry;
  // Built on a registry with no declarations. With no backend, Start and Frame have to return
  // false and do nothing worse.
  UISystem ui(registry, UIBackend::kNone);
  EXPECT_FALSE(ui.IsAvailable());
  EXPECT_FALSE(ui.Start());
  EXPECT_FALSE(ui.Frame());
}

TEST(UIBackendTest, DisplayWithNoServerSaysSoOnceAndGivesNoWindow) {
  // Names a display where no server is expected. The other two variables are cleared so that SDL
  // cannot turn to Wayland or to a driver chosen by the environment and succeed after all.
  orvandel_test::ScopedEnv display("DISPLAY", ":9999");
  orvandel_test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  orvandel_test::ScopedEnv driver("SDL_VIDEODRIVER", std::nullopt);
#ifdef __SANITIZE_ADDRESS__
  // SDL's start-up loads the desktop's bus library, which keeps allocations past its unloading.
  __lsan::ScopedDisabler system_libraries_leak;
#endif
  SettingsRegistry registry;
  DeclareUISettings(registry);
  UISystem ui(registry, UIBackend::kWindow);
  log::control::BeginCapture();
  EXPECT_FALSE(ui.Start());
  log::control::EndCapture();
  EXPECT_FALSE(ui.IsAvailable());
  EXPECT_FALSE(ui.Frame());
  // Counts the expected sentence by its start and end, leaving the reason in the middle free to
  // vary.
  int said = 0;
  for (const auto& line : log::control::CapturedLines()) {
    EXPECT_EQ(line.category, "ui") << line.text;
    if (line.text.starts_with("No window can be opened on the display \":9999\"") &&
        line.text.ends_with("the program runs without a window."))
      ++said;
  }
  EXPECT_EQ(said, 1);
  // Together with the count above, this shows that the sentence was the only thing logged.
  EXPECT_EQ(log::control::CapturedLines().size(), 1u);
}

TEST(UIKeysTest, NumberingNamesAndVirtualKeys) {
  // Ties a key's number and name to its Windows virtual key. F2, for example, is key 573 and
  // virtual key 113, one above F1 in both numberings.
  struct Case {
    int key;
    const char* name;
    uint32_t virtual_key;
  };
  const Case cases[] = {
      {512, "Tab", 0x09},          {513, "LeftArrow", 0x25}, {516, "DownArrow", 0x28},
      {525, "Enter", 0x0D},        {526, "Escape", 0x1B},    {536, "0", 0x30},
      {546, "A", 0x41},            {571, "Z", 0x5A},         {572, "F1", 0x70},
      {573, "F2", 113},            {595, "F24", 0x87},       {596, "Apostrophe", 0xDE},
      {606, "GraveAccent", 0xC0},  {612, "Keypad0", 0x60},   {628, "KeypadEqual", 0x92},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(k::GetKeyName(c.key), c.name) << c.key;
    EXPECT_EQ(k::VirtualKeyOf(c.key), c.virtual_key) << c.key;
    if (c.key != k::kKeypadEnter) {
      // The mapping has to work backwards as well, so that a virtual key leads to the same key
      // number.
      EXPECT_EQ(k::KeyFromVirtualKey(c.virtual_key), c.key) << c.key;
    }
  }
  // 511 and 629 lie just outside the key numbers at either end. They give an empty name and
  // virtual key 0, not a null pointer or a read past a table.
  EXPECT_STREQ(k::GetKeyName(511), "");
  EXPECT_STREQ(k::GetKeyName(629), "");
  EXPECT_EQ(k::VirtualKeyOf(629), 0u);
  // Both ends of each range are tested along with the number just past it: 535 is still a modifier
  // and 536 is the digit 0, while 595 is F24 and 596 the apostrophe.
  EXPECT_TRUE(k::IsModifierKey(527) && k::IsModifierKey(535) && !k::IsModifierKey(536));
  EXPECT_TRUE(k::IsFunctionKey(572) && k::IsFunctionKey(595) && !k::IsFunctionKey(596));
  // Every key has a distinct name.
  std::set<std::string> names;
  for (int key = k::kFirst; key <= k::kLast; ++key) names.insert(k::GetKeyName(key));
  // A name used twice would enter the set once and leave it smaller than the number of keys.
  EXPECT_EQ(names.size(), size_t(k::kCount));
}

}  // namespace
}  // namespace quor::ui

namespace quor::ui {
namespace {

// Needs a display (the CI run has none; run under Xvfb to include it).
// The window system applies a size or mode change when its event arrives, which a loaded machine can
// delay past one frame: frames run until the change shows, for at most ten seconds.
template <typename Shown>
bool FramesUntil(UISystem& ui, Shown shown) {
  // The steady clock is not moved by changes to the system time, so the limit holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the first frame, so no frame runs if the change already shows.
  // A frame that fails ends the wait at once with false.
  while (!shown()) {
    if (!ui.Frame() || std::chrono::steady_clock::now() > deadline) return false;
    // The pause gives the window system time to act and keeps the loop from spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(UIWindowTest, WindowFollowsTheDisplaySettings) {
  if (ChooseUIBackend() != UIBackend::kWindow) GTEST_SKIP() << "no display";
#ifdef __SANITIZE_ADDRESS__
  // The desktop's GL and bus libraries keep allocations past their unloading.
  __lsan::ScopedDisabler system_libraries_leak;
#endif
  SettingsRegistry registry;
  DeclareUISettings(registry);
  // Set before Start so that the window can open at this size, not in the default full-screen
  // mode.
  ASSERT_TRUE(registry.SetText("ui.fullscreen", "false"));
  ASSERT_TRUE(registry.SetText("ui.window_width", "800"));
  ASSERT_TRUE(registry.SetText("ui.window_height", "450"));
  UISystem ui(registry, UIBackend::kWindow);
  // Building the system does not open a window; it becomes available only through Start.
  EXPECT_FALSE(ui.IsAvailable());
  ASSERT_TRUE(ui.Start());
  UIControl control(ui);
  int draws = 0, closed = 0;
  ui.ShowDialog(std::make_unique<ProbeDialog>(&draws, &closed, 1000));
  ASSERT_TRUE(ui.Frame());
  EXPECT_EQ(draws, 1);
  // The result is not checked here, because the comparisons below print the size actually reached
  // if the wait ran out.
  FramesUntil(ui, [&] { return control.WindowWidth() == 800 && control.WindowHeight() == 450; });
  EXPECT_EQ(control.WindowWidth(), 800);
  EXPECT_EQ(control.WindowHeight(), 450);
  EXPECT_FALSE(control.WindowFullscreen());

  ASSERT_TRUE(registry.SetText("ui.window_width", "960"));
  ASSERT_TRUE(registry.SetText("ui.window_height", "540"));
  // Nothing is restarted after the settings change: running frames is enough for the window to
  // pick up the new size.
  ASSERT_TRUE(ui.Frame());
  FramesUntil(ui, [&] { return control.WindowWidth() == 960; });
  EXPECT_EQ(control.WindowWidth(), 960);
  ASSERT_TRUE(registry.SetText("ui.fullscreen", "true"));
  ASSERT_TRUE(ui.Frame());
  FramesUntil(ui, [&] { return control.WindowFullscreen(); });
  EXPECT_TRUE(control.WindowFullscreen());
  ui.Stop();
  // The dialog was shown once and closed once, whichever way it ended, so Stop must not report a
  // second close.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(ui.IsAvailable());
}

}  // namespace
}  // namespace quor::ui
