/*
 * Carries a title through Init, Run and Shutdown, calling the virtual hooks along the way. Init
 * declares settings, applies the command line and the config file, runs the actions and then
 * builds the UI and input, stopping at the first step that fails. Run repeats a frame until the
 * title has ended; a signal or a closed window only requests that end, and a grace period limits
 * the wait for it. Shutdown takes the systems down and works out the exit code. Replacement
 * factories must be set before Init copies them.
 */
#include "platform/quor/app/app.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/quor/app/app_control.h"
#include "platform/quor/app/cli_help.h"
#include "platform/quor/hid/input_system_impl.h"
#include "platform/quor/hid/keyboard_pad_source.h"
#include "platform/quor/log.h"
#include "platform/quor/title_state.h"
#include "platform/quor/ui/system_dialog.h"
#include "platform/quor/ui/ui_system_impl.h"

namespace quor::app {
namespace {

using Clock = std::chrono::steady_clock;
// A period of 16 ms allows at most about 62 frames a second.
constexpr auto kFramePeriod = std::chrono::milliseconds(16);

// The signal that asked the title to end, 0 while none has.
std::atomic<int> g_interrupted{0};
std::atomic<int> g_exit_grace_ms{5000};

struct Factories {
  std::mutex mutex;
  control::UIFactory ui;
  control::InputFactory input;
};

// The static is built on first use, so setting a factory does not depend on the order in which
// globals are initialised.
Factories& TheFactories() {
  static Factories factories;
  return factories;
}

// Only stores the number, because logging is not allowed inside a signal handler. The loop in Run
// picks it up on its next pass.
void OnInterrupt(int signal) { g_interrupted.store(signal); }

// Ctrl+C, a request to terminate (a session's end, a service stop) and a closed terminal all ask the
// title to end as the close button does.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char* EndSignalText(int signal) {
  switch (signal) {
    case SIGTERM: return "Terminated";
    case SIGHUP: return "Hung up";
    default: return "Interrupted";
  }
}

control::UIParts MakeUI(SettingsRegistry& registry, ui::UIBackend backend) {
  auto system = std::make_unique<ui::UISystem>(registry, backend);
  control::UIParts parts;
  // If Start fails, the frame function stays empty and Run works without a window. The lambda
  // borrows the system through a raw pointer, so it must not be called after the UI is destroyed.
  if (system->Start()) parts.frame = [raw = system.get()] { return raw->Frame(); };
  parts.ui = std::move(system);
  return parts;
}

}  // namespace

App::App(std::string name) : App(std::move(name), GetSettingsRegistry()) {}

App::App(std::string name, SettingsRegistry& registry) : SettingOwner(registry), name_(std::move(name)) {}

App::~App() = default;

Result<void> App::Init(const CLIArgList& args) {
  // Logs the error and marks the app failed, which makes Shutdown return 1, then passes the error
  // on.
  auto fail = [this](const Error& error) -> Result<void> {
    ReportError(error);
    MarkFailed();
    return std::unexpected(error);
  };
  SettingsRegistry& registry = settings();
  // Settings are declared first because the help text and the command line both work from this
  // registry.
  DeclarePathSettings(registry);
  ui::DeclareUISettings(registry);
  hid::DeclareInputSettings(registry);
  if (auto configured = OnConfigure(registry); !configured) return fail(configured.error());

  if (AsksForHelp(args)) {
    const std::string help = FormatCliHelp(name_, registry, GetCliActions());
    std::fwrite(help.data(), 1, help.size(), stdout);
    std::fflush(stdout);
    help_shown_ = true;
    // Leaves Init through an error with code 0 but not through fail, so nothing is logged as an
    // error and Shutdown returns 0.
    return MakeError("The help was shown.", 0);
  }

  // The command line is checked first, so a broken one never names the file to read. Its layer
  // is above the file's, so the order does not change which value counts.
  if (auto applied = registry.ApplyCommandLine(args); !applied) return fail(applied.error());
  const std::string config_file = registry.GetTextOr("app.config_file", "");
  if (!config_file.empty()) {
    // A broken file is left as it is until a save keeps it aside; its values are not used.
    if (auto loaded = registry.Load(config_file); !loaded)
      log::Write("core", log::kError, "{} The defaults are used instead.", loaded.error().message);
  }

  // Actions run after the command line and the file have been applied, in the order given; the
  // first that fails ends Init.
  const std::vector<std::string>& actions = args.actions();
  for (size_t i = 0; i < actions.size(); ++i)
    if (auto done = OnAction(ActionHit{actions[i], i}); !done) return fail(done.error());
  if (auto modules = OnModules(); !modules) return fail(modules.error());
  if (auto registered = OnRegisterModules(); !registered) return fail(registered.error());

  const Requirements requirements = GetRequirements();
  control::UIFactory ui_factory;
  control::InputFactory input_factory;
  {
    // The factories are copied under the lock and called after it is released. One that sets a
    // factory itself would otherwise block on the same mutex.
    Factories& factories = TheFactories();
    std::lock_guard lock(factories.mutex);
    ui_factory = factories.ui;
    input_factory = factories.input;
  }
  if (requirements.ui) {
    control::UIParts parts = ui_factory ? ui_factory(registry) : MakeUI(registry, ui::ChooseUIBackend());
    ui_ = std::move(parts.ui);
    ui_frame_ = std::move(parts.frame);
  }
  if (requirements.input)
    input_ = input_factory ? input_factory(registry) : std::make_unique<hid::InputSystem>(registry);
  // The keyboard pad needs the concrete UISystem. With another UI from a factory the cast gives
  // null and no pad is installed.
  if (auto* system = dynamic_cast<ui::UISystem*>(ui_.get()); system != nullptr && input_ != nullptr)
    keyboard_pad_ = hid::InstallKeyboardPad(*input_, *system);
  // The console's device selector and message boxes are shown in the window; without one the
  // kernel answers them itself.
  if (ui_ != nullptr && ui_->IsAvailable()) system_dialogs_ = ui::InstallSystemDialogs(*ui_);

  // Comes last, so the hook finds the UI and input already in place.
  if (auto initialised = OnInit(); !initialised) return fail(initialised.error());
  return {};
}

void App::Run() {
  struct sigaction action {};
  struct sigaction previous[std::size(kEndSignals)] {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  // The earlier handlers are kept in previous and put back after the loop.
  for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &action, &previous[i]);

  // With no frame function there is no window to close, and the loop never calls it.
  bool window_open = static_cast<bool>(ui_frame_);
  Clock::time_point exit_requested_at{};
  bool exit_seen = false;
  while (!TitleEnded()) {
    const Clock::time_point frame_start = Clock::now();
    // exchange reads and clears in one step, so a signal is handled once and one arriving just
    // afterwards waits for the next pass. Two signals within one pass count as the later one.
    if (const int signal = g_interrupted.exchange(0); signal != 0) {
      log::Write("core", log::kInfo, "{}: ending the title.", EndSignalText(signal));
      RequestTitleExit(0);
    }
    OnRun();
    if (window_open && !ui_frame_()) {
      // The window is not drawn again, but the loop goes on so the title can end by itself.
      window_open = false;
      RequestTitleExit(0);
    }
    if (TitleExitRequested()) {
      // The first pass that sees the request starts the clock. With the initial 5000 ms, the loop
      // gives up on a pass more than five seconds later.
      if (!exit_seen) {
        exit_seen = true;
        exit_requested_at = Clock::now();
      } else if (Clock::now() - exit_requested_at > std::chrono::milliseconds(g_exit_grace_ms.load())) {
        log::Write("core", log::kWarning, "The title did not end after its exit was requested.");
        break;
      }
    }
    // Sleeps to a point counted from the frame's start: 5 ms of work leaves 11 ms of sleep, and 20
    // ms of work leaves none.
    std::this_thread::sleep_until(frame_start + kFramePeriod);
  }
  for (size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previous[i], nullptr);
  // Skipped when the grace period ran out, since the title has not ended then.
  if (TitleEnded()) OnTitleExit(TitleExitCode());
}

int App::Shutdown() {
  // A second call skips the teardown and just returns the exit code.
  if (!shut_down_) {
    shut_down_ = true;
    OnStop();
    OnShutdown();
    // The guards go before the input and UI objects they were installed on, and the frame function
    // goes before the UI it may point into.
    keyboard_pad_ = ScopeGuard();
    system_dialogs_ = ScopeGuard();
    input_.reset();
    ui_frame_ = nullptr;
    ui_.reset();
    OnRelease();
  }
  if (help_shown_) return 0;
  return failed_ ? 1 : TitleExitCode();
}

Requirements App::GetRequirements() const { return {}; }
Result<void> App::OnConfigure(SettingsRegistry&) { return {}; }
std::span<const CliAction> App::GetCliActions() const { return {}; }

// The base class refuses every action, so a title that offers some must override this.
Result<void> App::OnAction(const ActionHit& hit) {
  return MakeError("Unknown command-line action \"" + std::string(hit.name) + "\".");
}

Result<void> App::OnModules() { return {}; }
Result<void> App::OnRegisterModules() { return {}; }
Result<void> App::OnInit() { return {}; }
void App::OnRun() {}
void App::OnShutdown() {}

void App::ReportError(const Error& error) { log::Write("core", log::kError, "{}", error.message); }

CrashOptions App::GetCrashOptions() const { return {}; }
void App::OnStop() {}
void App::OnRelease() {}
void App::OnTitleLaunch() {}

void App::OnTitleExit(int exit_code) {
  log::Write("core", log::kInfo, "{}: the title ended (exit code {}).", name_, exit_code);
}

namespace control {

void SetUIFactory(UIFactory factory) {
  Factories& factories = TheFactories();
  std::lock_guard lock(factories.mutex);
  factories.ui = std::move(factory);
}

void SetInputFactory(InputFactory factory) {
  Factories& factories = TheFactories();
  std::lock_guard lock(factories.mutex);
  factories.input = std::move(factory);
}

void UseUIBackend(ui::UIBackend backend) {
  // The backend is captured by value because the factory runs later, inside Init.
  SetUIFactory([backend](SettingsRegistry& registry) { return MakeUI(registry, backend); });
}

void SetExitGraceMilliseconds(int milliseconds) { g_exit_grace_ms.store(milliseconds); }

// Takes the same path as Ctrl+C without a real signal: Run sees the value on its next pass.
void RaiseInterrupt() { g_interrupted.store(SIGINT); }

}  // namespace control
}  // namespace quor::app
