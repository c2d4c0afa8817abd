/*
 * Drives a TitleApp through its life, from Init over LaunchTitle and Run to Shutdown, with small
 * C++ functions standing in for the title's code. A test puts one of them in a function table at
 * kCode, builds an image around it and hands that to a RecordingApp, which notes the hooks called
 * and the errors reported. Exit state, the UI factory, the log capture and the pads are shared by
 * the whole process, so the fixture and some tests reset them between lives. Results are read from
 * the exit code, the recorded calls, the settings registry and the captured log.
 */
#include "platform/quor/app/title_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/quor/app/app_control.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/hid/key_bindings.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/ui/ui_control.h"
#include "platform/quor/ui/ui_keys.h"
#include "platform/quor/log_control.h"
#include "platform/quor/ppc/function_table.h"
#include "platform/quor/title_state.h"

namespace quor::app {
namespace {

namespace fs = std::filesystem;

// Guest address of the entry function in the tables below; the unbound call aims 0x40 past it.
constexpr uint32_t kCode = 0x820A0000;

class TempDir {
 public:
  TempDir() {
    // The process id keeps test programs running at the same time apart, and the counter keeps
    // folders within one process apart.
    path_ = fs::temp_directory_path() / ("quor_app_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path Write(const std::string& name, const std::string& text) const {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path_ / name, std::ios::binary) << text;
    return path_ / name;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// A file that cannot be opened reads as empty text, so compare with non-empty content to prove
// that a file is there.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

constexpr CliAction kActions[] = {{"known", "A known action"}};

// An app recording the hooks quor calls, in order.
class RecordingApp : public TitleApp {
 public:
  RecordingApp(const ppc::PPCImage& image, SettingsRegistry& registry) : TitleApp("test", image, registry) {}
  Result<void> OnConfigure(SettingsRegistry& registry) override {
    calls.push_back("configure");
    // The default of 1 tells the sources apart: the tests expect 1 when nothing applies, 9 from a
    // config file, and 4 or 5 from the command line.
    registry.Declare("test.value", SettingKind::kInt, "1");
    return {};
  }
  Result<void> OnAction(const ActionHit& hit) override {
    // Noted before the name is judged, so a refused action is recorded too. Names other than
    // "known" go to the base class, whose refusal the bad command line test relies on.
    calls.push_back("action:" + std::string(hit.name));
    if (hit.name == "known") return {};
    return App::OnAction(hit);
  }
  Result<void> OnInit() override {
    calls.push_back("init");
    ui_present = GetUI() != nullptr;
    return {};
  }
  std::span<const CliAction> GetCliActions() const override { return kActions; }
  void OnShutdown() override { calls.push_back("shutdown"); }
  // Collected instead of shown, so that tests can check that a failure is reported exactly once
  // and what it says.
  void ReportError(const Error& error) override { errors.push_back(error.message); }

  std::vector<std::string> calls;
  std::vector<std::string> errors;
  bool ui_present = false;
};

// Never set back to zero: a test takes the count before a life and compares it with the count
// after.
std::atomic<int> g_entry_runs{0};
std::string g_title_path;

void EntryReturns7(ppc::PPCContext& ctx, uint8_t*) {
  ++g_entry_runs;
  // Translated while the title runs, when "game:" stands for the game data folder; the test
  // compares the result after the life is over.
  g_title_path = XamTranslateTitlePath("game:\\info.bar");
  // Register r3 carries a function's return value in the PowerPC calling convention, so this 7
  // becomes the title's exit code.
  ctx.r[3] = 7;
}

void EntryCallsUnbound(ppc::PPCContext& ctx, uint8_t* base) {
  // The table has no function at 0x820A0040, so this call is a guest fault, and the log is
  // expected to name that address.
  ppc::CallIndirect(ctx, base, kCode + 0x40, ppc::CurrentBounds());
}

// Runs until the title is asked to end, like a game loop.
void EntryWaitsForExit(ppc::PPCContext& ctx, uint8_t*) {
  while (!TitleExitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ctx.r[3] = 0;
}

// The title ending itself by unwinding its thread, as a title launch does.
void EntryUnwinds(ppc::PPCContext&, uint8_t*) {
  // The exit code must be requested before the throw, because the unwind object carries none.
  RequestTitleExit(3);
  throw kernel::TitleExitUnwind{};
}

// A title that meets a fault still ends through its own launch, which asks for code 0.
void EntryFaultsThenLaunches(ppc::PPCContext&, uint8_t*) {
  kernel::ReportTitleFault();
  XamLoaderLaunchTitle("game:\\default.xex", 0);
}

// Not derived from std::exception, so a handler for that type does not catch it; only a catch-all,
// or one naming this type, would.
struct NotAnException {};
void EntryThrowsSomethingElse(ppc::PPCContext&, uint8_t*) { throw NotAnException{}; }

// The tables passed here hold one entry at kCode and then a zero pair. Tests that never launch the
// title pass nullptr instead.
ppc::PPCImage ImageWithEntry(const ppc::FunctionMapping* mappings) {
  return ppc::PPCImage{kCode, 0x4D5C1C, 0x82000000, 0x5E0000, mappings, {}, nullptr, nullptr};
}

class TitleAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Exit requests and codes outlive an app object, so what an earlier test left must go before a
    // new life starts.
    ResetTitleState();
    // No window in tests.
    control::SetUIFactory([](SettingsRegistry&) { return control::UIParts{}; });
    log::control::BeginCapture();
  }
  void TearDown() override {
    log::control::EndCapture();
    control::SetUIFactory(nullptr);
    control::SetExitGraceMilliseconds(5000);
    ResetTitleState();
  }
  CLIArgList Args(std::vector<std::string> args) {
    // Parse expects the program name first, as in argv: "--help" becomes "orvandel", "--help". The
    // list is taken by value, so the caller's own stays as it was.
    args.insert(args.begin(), "orvandel");
    return CLIArgList::Parse(args);
  }
  // A whole life, as the host runs it.
  int RunLife(RecordingApp& app, const CLIArgList& args) {
    // Each step runs only if the one before succeeded, but Shutdown is called in any case and
    // gives the exit code, also after a failed Init or launch.
    if (app.Init(args) && app.LaunchTitle()) app.Run();
    return app.Shutdown();
  }

  SettingsRegistry registry_;
  TempDir dir_;
};

TEST_F(TitleAppTest, InitCallsTheHooksInOrderAndTheTitleRunsToItsExitCode) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryReturns7)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  RecordingApp app(image, registry_);
  const int runs = g_entry_runs;
  // Mixes both option forms, "--name value" and "--name=value", with the same action given twice.
  // Each mention must reach OnAction, in order, after configuring and before OnInit.
  const int code = RunLife(app, Args({"--game_data_root", dir_.path().string(), "known", "--test.value=5", "known"}));
  EXPECT_EQ(code, 7);
  EXPECT_EQ(g_entry_runs, runs + 1);
  EXPECT_EQ(app.calls, (std::vector<std::string>{"configure", "action:known", "action:known", "init", "shutdown"}));
  EXPECT_EQ(registry_.GetInt("test.value"), 5);
  EXPECT_TRUE(app.errors.empty());
  // The title's "game:" device is the game data folder.
  EXPECT_EQ(fs::path(g_title_path), fs::absolute(dir_.path()) / "info.bar");
}

TEST_F(TitleAppTest, MissingOrUnreadableGameImageFailsNamingTheFile) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryReturns7)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  fs::create_directories(dir_.path() / "as_folder" / "default.xex");
  // The first root has no default.xex at all; the second has one that is a folder, so it exists
  // but cannot be read as an image. Both must fail before the entry function runs.
  for (const fs::path& root : {dir_.path(), dir_.path() / "as_folder"}) {
    SCOPED_TRACE(root.string());
    ResetTitleState();
    RecordingApp app(image, registry_);
    const int runs = g_entry_runs;
    EXPECT_NE(RunLife(app, Args({"--game_data_root", root.string()})), 0);
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_NE(app.errors[0].find((root / "default.xex").string()), std::string::npos) << app.errors[0];
    EXPECT_EQ(g_entry_runs, runs);
    EXPECT_EQ(app.calls.back(), "shutdown");
  }
}

TEST_F(TitleAppTest, BadCommandLinesFailInitWithAClearMessage) {
  const ppc::PPCImage image = ImageWithEntry(nullptr);
  // In turn: an undeclared option, text where a number belongs, an unknown action, an option at
  // the end with no value, and an option followed by another option. In the last case
  // "--game_data_root" must not be swallowed as the config file's name.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--no_such_option", "1"}, "--no_such_option"},
      {{"--test.value=abc"}, "test.value"},
      {{"unknown_action"}, "unknown_action"},
      {{"--game_data_root"}, "Command-line option --game_data_root needs a value."},
      {{"--app.config_file", "--game_data_root", "g"}, "--app.config_file needs a value."},
  };
  for (const Case& c : cases) {
    RecordingApp app(image, registry_);
    EXPECT_FALSE(app.Init(Args(c.args)));
    EXPECT_NE(app.Shutdown(), 0);
    ASSERT_EQ(app.errors.size(), 1u);
    EXPECT_NE(app.errors[0].find(c.message), std::string::npos) << app.errors[0];
    // A bad command line must stop Init before OnInit, so an app's own setup never sees settings
    // that were refused.
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "init"), 0);
  }
}

TEST_F(TitleAppTest, HelpPrintsOptionsWithDefaultsAndActionsAndEndsWithZero) {
  ui::DeclareUISettings(registry_);
  // Set at the application layer so that the "default: false" expected in the help below does not
  // hang on the declared default.
  ASSERT_TRUE(registry_.SetText(SettingsRegistry::kLayerApplication, "ui.fullscreen", "false"));
  // If the help read this file, the log would name it, as it does for a broken config file; the
  // last check of this test relies on that.
  const fs::path config = dir_.Write("settings.toml", "not toml at all\n");
  // Help wins over an unknown option beside it, and it is found after other options too.
  for (const auto& args : {std::vector<std::string>{"--help"}, std::vector<std::string>{"-h", "--no_such_option"},
                           std::vector<std::string>{"--app.config_file", config.string(), "--help"}}) {
    SCOPED_TRACE(args.front());
    RecordingApp app(ImageWithEntry(nullptr), registry_);
    testing::internal::CaptureStdout();
    // Init returns false because there is nothing to run, yet this is no failure: no error is
    // reported and Shutdown gives 0.
    EXPECT_FALSE(app.Init(Args(args)));
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(app.Shutdown(), 0);
    EXPECT_TRUE(app.errors.empty());
    EXPECT_EQ(std::count(app.calls.begin(), app.calls.end(), "init"), 0);
    EXPECT_TRUE(help.starts_with("Usage: test ")) << help;
    for (const char* line : {"--test.value=NUMBER", "--game_data_root=PATH   ", "Folder of the game's files (no default)\n",
                             "--ui.fullscreen=true|false", "Show the game full screen (default: false)\n",
                             "--app.config_file=PATH", "(default: settings.toml)", "--help, -h", "\nActions:\n",
                             "  known ", "A known action\n"})
      EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
  }
  // The help reads no file.
  EXPECT_FALSE(log::control::Captured(config.string()));
}

TEST_F(TitleAppTest, BrokenConfigFileIsReportedAndKeptWhileDefaultsApply) {
  const std::string broken = "[test]\nvalue = 9\nthis is not toml\n";
  const fs::path config = dir_.Write("settings.toml", broken);
  RecordingApp app(ImageWithEntry(nullptr), registry_);
  ASSERT_TRUE(app.Init(Args({"--app.config_file", config.string()})));
  EXPECT_EQ(registry_.GetInt("test.value"), 1);
  EXPECT_TRUE(log::control::Captured(config.string()));
  EXPECT_TRUE(log::control::Captured("line 3"));
  EXPECT_TRUE(log::control::Captured(". The defaults are used instead."));
  app.Shutdown();
  // Compared after Shutdown, so that a write at the end of the app's life would be caught too; the
  // user's text must stay byte for byte.
  EXPECT_EQ(ReadFile(config), broken);
}

TEST_F(TitleAppTest, ConfigFileValuesApplyBelowTheCommandLine) {
  const fs::path config = dir_.Write("settings.toml", "[test]\nvalue = 9\n");
  {
    RecordingApp app(ImageWithEntry(nullptr), registry_);
    ASSERT_TRUE(app.Init(Args({"--app.config_file=" + config.string()})));
    EXPECT_EQ(registry_.GetInt("test.value"), 9);
    app.Shutdown();
  }
  // A fresh registry, so that nothing from the first app's life can affect the result: the file
  // says 9, the command line says 4, and 4 must win.
  SettingsRegistry other;
  RecordingApp app(ImageWithEntry(nullptr), other);
  ASSERT_TRUE(app.Init(Args({"--app.config_file=" + config.string(), "--test.value", "4"})));
  EXPECT_EQ(other.GetInt("test.value"), 4);
  app.Shutdown();
}

TEST_F(TitleAppTest, AGuestFaultEndsTheTitleWithAnError) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryCallsUnbound)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  RecordingApp app(image, registry_);
  // The entry function never sets a code itself; the 1 comes from the fault.
  EXPECT_EQ(RunLife(app, Args({"--game_data_root", dir_.path().string()})), 1);
  EXPECT_TRUE(log::control::Captured("0x820A0040"));
}

TEST_F(TitleAppTest, AnUnwoundTitleThreadEndsTheTitleWithItsRequestedCode) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryUnwinds)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  RecordingApp app(image, registry_);
  EXPECT_EQ(RunLife(app, Args({"--game_data_root", dir_.path().string()})), 3);
}

TEST_F(TitleAppTest, AFaultReportedBeforeTheTitleLaunchEndsWithCodeOne) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryFaultsThenLaunches)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  RecordingApp app(image, registry_);
  // The launch asks for code 0 after the fault was reported, and the fault must win, or a broken
  // run would look like a clean end.
  EXPECT_EQ(RunLife(app, Args({"--game_data_root", dir_.path().string()})), 1);
  EXPECT_TRUE(log::control::Captured("the title ended (exit code 1)"));
}

TEST_F(TitleAppTest, AnythingElseUnwindingTheTitleThreadIsAnError) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryThrowsSomethingElse)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  RecordingApp app(image, registry_);
  EXPECT_EQ(RunLife(app, Args({"--game_data_root", dir_.path().string()})), 1);
}

TEST_F(TitleAppTest, RunEndsOnInterruptOrWindowCloseOnceTheTitleHasEnded) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryWaitsForExit)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");

  // The frame reports the window closed on its third call.
  std::atomic<int> frames{0};
  control::SetUIFactory([&](SettingsRegistry&) {
    control::UIParts parts;
    // Gives true, true, then false. The count of 3 checked below also shows that the frame is not
    // called again once it has reported the close.
    parts.frame = [&] { return ++frames < 3; };
    return parts;
  });
  {
    RecordingApp app(image, registry_);
    // The entry function returns only after an exit request, so coming back from this call at all
    // shows that the close was passed on to the title.
    EXPECT_EQ(RunLife(app, Args({"--game_data_root", dir_.path().string()})), 0);
    EXPECT_EQ(frames, 3);
  }

  ResetTitleState();
  // Without a frame function nothing can report a closed window, so only the interrupt can end
  // this second life.
  control::SetUIFactory([](SettingsRegistry&) { return control::UIParts{}; });
  RecordingApp app(image, registry_);
  ASSERT_TRUE(app.Init(Args({"--game_data_root", dir_.path().string()})));
  ASSERT_TRUE(app.LaunchTitle());
  // Raised before Run starts: an interrupt that is already pending must still end the title.
  control::RaiseInterrupt();
  app.Run();
  EXPECT_TRUE(TitleEnded());
  EXPECT_EQ(app.Shutdown(), 0);
}

// Ctrl+C, a request to terminate and a closed terminal each end the title as the close button does.
TEST_F(TitleAppTest, InterruptTerminationAndHangUpEachEndTheTitle) {
  const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryWaitsForExit)}, {0, 0}};
  const ppc::PPCImage image = ImageWithEntry(mappings);
  dir_.Write("default.xex", "image");
  control::SetUIFactory([](SettingsRegistry&) { return control::UIParts{}; });
  struct Case {
    int signal;
    const char* said;
  };
  for (const Case c : {Case{SIGINT, "Interrupted: ending the title."}, Case{SIGTERM, "Terminated: ending the title."},
                       Case{SIGHUP, "Hung up: ending the title."}}) {
    SCOPED_TRACE(c.said);
    ResetTitleState();
    RecordingApp app(image, registry_);
    ASSERT_TRUE(app.Init(Args({"--game_data_root", dir_.path().string()})));
    ASSERT_TRUE(app.LaunchTitle());
    // Sent once the run loop listens for it (before, the signal would end the test program).
    std::thread sender([&] {
      struct sigaction current {};
      for (int i = 0; i < 10000; ++i) {
        // With a null new action, sigaction only reads the current handling. The loop polls every
        // millisecond, up to 10000 times, so it waits at least ten seconds before giving up.
        sigaction(c.signal, nullptr, &current);
        if (current.sa_handler != SIG_DFL) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (current.sa_handler != SIG_DFL) {
        kill(getpid(), c.signal);
      } else {
        ADD_FAILURE() << "the run loop does not listen for the signal";
        // Ends the title by another way, so that Run returns and the test fails instead of
        // hanging.
        RequestTitleExit(0);
      }
    });
    log::control::BeginCapture();
    app.Run();
    log::control::EndCapture();
    sender.join();
    EXPECT_TRUE(TitleEnded());
    EXPECT_EQ(app.Shutdown(), 0);
    // Captured text can still be searched after EndCapture.
    EXPECT_TRUE(log::control::Captured(c.said));
    struct sigaction after {};
    sigaction(c.signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << "the signal's own handling is back once the run ends";
  }
}

TEST_F(TitleAppTest, KeyboardFeedsTheFirstPadInKeyboardModeWhileTheAppLives) {
  // Pad state belongs to the process, so it is reset before the test and again after the app is
  // gone.
  kernel::ResetXam();
  // The fixture's factory supplies no UI parts, but this test needs a real UISystem to send keys
  // to; the headless one opens no window.
  control::UseUIBackend(ui::UIBackend::kHeadless);
  XamPadState state;
  {
    const ppc::FunctionMapping mappings[] = {{kCode, reinterpret_cast<uint64_t>(&EntryReturns7)}, {0, 0}};
    RecordingApp app(ImageWithEntry(mappings), registry_);
    // No default.xex is written and the title is never launched: the keyboard must reach the pad
    // from Init on.
    ASSERT_TRUE(app.Init(Args({"--hid.mnk_mode=true"})));
    auto* system = dynamic_cast<ui::UISystem*>(app.GetUI());
    ASSERT_NE(system, nullptr);
    ui::UIControl keys(*system);
    keys.KeyDown(ui::keys::kSpace);
    // The key press is followed by a frame before the pad is read, so that the UI can process it.
    keys.RunFrame();
    ASSERT_EQ(XamInputGetState(0, 0, &state), kXamSuccess);
    EXPECT_EQ(state.gamepad.buttons, hid::kPadA);
    app.Shutdown();
    // The keyboard stands in for a pad only during the app's life, so after Shutdown the first pad
    // must be reported as absent.
    EXPECT_EQ(XamInputGetState(0, 0, &state), kXamDeviceNotConnected);
  }
  kernel::ResetXam();
}

}  // namespace
}  // namespace quor::app
