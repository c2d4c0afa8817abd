// The launcher program itself, copied into a folder beside the stand-in host, as a player
// starts it: no test controls, no terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

#include "tests/launcher/support/desktop_windows.h"
#include "tests/launcher/support/test_host.h"

extern char** environ;

namespace {

// The display the tests run under, if any (the fixture hides it from the launcher by default).
const std::string kTestDisplay = [] {
  const char* display = getenv("DISPLAY");
  return std::string(display ? display : "");
}();

namespace fs = std::filesystem;
using orvandel_test::ReadFile;
using orvandel_test::ScopedEnv;

class LauncherProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(bin());
    fs::copy_file(ORVANDEL_LAUNCHER_PROGRAM, bin() / "launcher");
    fs::create_symlink(ORVANDEL_TEST_HOST, bin() / "orvandel");
    fs::create_directories(game());
    for (const char* name : {"default.xex", "info.bar", "logo_veltrass.wmv"}) {
      orvandel_test::WriteFile(game() / name, "x");
    }
    for (int i = 0; i <= 8; ++i) {
      orvandel_test::WriteFile(game() / ("data00" + std::to_string(i) + ".bar"), "x");
    }
  }

  // Starts the launcher with standard input from /dev/null; returns its process id, or -1.
  pid_t Start(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), (bin() / "launcher").string());
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string err = (root() / "stderr").string();
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }
  static int Wait(pid_t pid) {
    if (pid < 0) return -1;
    int status;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Runs the launcher to its end; returns its exit code.
  int Run(std::vector<std::string> arguments) { return Wait(Start(std::move(arguments))); }
  // Runs the launcher on a terminal that types `typed`; returns its exit code and what it wrote.
  std::pair<int, std::string> RunOnTerminal(const std::string& typed) {
    const std::string program = (bin() / "launcher").string();
    int master;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return {-1, ""};
    if (pid == 0) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    [[maybe_unused]] auto written = write(master, typed.data(), typed.size());
    std::string shown;
    char buffer[256];
    for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
    close(master);
    int status;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown};
  }
  std::string Stderr() const { return ReadFile(root() / "stderr").value_or(""); }

  const fs::path& root() const { return temp_.path(); }
  fs::path bin() const { return root() / "bin"; }
  fs::path game() const { return root() / "my game"; }
  fs::path data() const { return root() / "appdata" / "Orvandel"; }

  orvandel_test::TempFolder temp_;
  ScopedEnv app_data_{"LOCALAPPDATA", (temp_.path() / "appdata").string()};
  ScopedEnv record_{"ORVANDEL_TEST_HOST_RECORD", (temp_.path() / "record").string()};
  // No desktop chooser to find: the picker has nothing to ask on.
  ScopedEnv display_{"DISPLAY", std::nullopt};
  ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(LauncherProgramTest, StartsHostWithFourPathsAndReportsItsExitCode) {
  {
    ScopedEnv exit_code("ORVANDEL_TEST_HOST_EXIT", "0");
    EXPECT_EQ(Run({game().string(), "ignored"}), 0);
    EXPECT_EQ(Stderr(), "");
    const auto host = orvandel_test::ReadHostRecord(root() / "record");
    ASSERT_TRUE(host.has_value());
    const std::vector<std::string> expected = {
        (bin() / "orvandel").string(), "--game_data_root=" + game().string(),
        "--app.config_file=" + (data() / "settings.toml").string(),
        "--user_data_root=" + (data() / "profile").string(), "--cache_root=" + (data() / "cache").string()};
    EXPECT_EQ(host->arguments, expected);
    EXPECT_EQ(ReadFile(data() / "game-folder.txt"), game().string());
  }
  {
    // The remembered folder serves the next start.
    ScopedEnv exit_code("ORVANDEL_TEST_HOST_EXIT", "7");
    fs::remove(root() / "record");
    EXPECT_EQ(Run({}), 1);
    EXPECT_TRUE(fs::exists(root() / "record"));
    EXPECT_EQ(Stderr(),
              "Orvandel [error]: The game exited with error 7. This is an experimental Windows build. "
              "Please report the error and what happened.\n");
  }
}

TEST_F(LauncherProgramTest, TheRealHostOnACutOffIndexEndsWithItsFaultShown) {
  // The fixture's one-byte "info.bar" passes the launcher's check but is no index.
  fs::remove(bin() / "orvandel");
  fs::create_symlink(ORVANDEL_HOST_PROGRAM, bin() / "orvandel");
  EXPECT_EQ(Run({game().string()}), 1);
  const std::string shown = Stderr();
  EXPECT_NE(shown.find("[game] error: data file \"" + (game() / "info.bar").string() + "\""), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Orvandel [error]: The game exited with error 1. This is an experimental Windows build. "
                       "Please report the error and what happened.\n"),
            std::string::npos)
      << shown;
}

TEST_F(LauncherProgramTest, PickerWithNothingToAskOnSaysSoInOneLineAndCancels) {
  ScopedEnv path("PATH", "");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Stderr(),
            "No folder could be asked for (\"Select your extracted game folder (containing default.xex)\"): no folder "
            "picker can be shown here and there is no terminal to ask on.\n");
  EXPECT_FALSE(fs::exists(root() / "record"));
  EXPECT_TRUE(fs::is_directory(data()));
}

TEST_F(LauncherProgramTest, PickerAsksOnTheTerminal) {
  ScopedEnv path("PATH", "");
  const auto [cancelled, prompt] = RunOnTerminal("\n");
  EXPECT_EQ(cancelled, 0);
  EXPECT_NE(prompt.find("Select your extracted game folder (containing default.xex)"), std::string::npos);
  EXPECT_FALSE(fs::exists(root() / "record"));

  const auto [code, shown] = RunOnTerminal((root() / "nowhere").string() + "\n" + game().string() + "\n");
  EXPECT_EQ(code, 0);
  EXPECT_NE(shown.find("There is no folder"), std::string::npos);
  EXPECT_TRUE(fs::exists(root() / "record"));
  EXPECT_EQ(ReadFile(data() / "game-folder.txt"), game().string());
}

// A display: the message box is a dialog there, and with no chooser program the launcher shows its
// own folder picker window. Both are closed as the player would close them.
class LauncherOnDesktopTest : public LauncherProgramTest {
 protected:
  void SetUp() override {
    if (kTestDisplay.empty()) GTEST_SKIP() << "no display";
    LauncherProgramTest::SetUp();
  }
  ScopedEnv desktop_{"DISPLAY", kTestDisplay.empty() ? std::nullopt : std::optional(kTestDisplay)};
  // The desktop's libraries keep allocations until the process ends.
  ScopedEnv leaks_{"ASAN_OPTIONS", "detect_leaks=0"};
  ScopedEnv no_chooser_{"PATH", ""};
};

TEST_F(LauncherOnDesktopTest, MessageBoxIsADialogOnTheDisplay) {
  ScopedEnv exit_code("ORVANDEL_TEST_HOST_EXIT", "7");
  const pid_t launcher = Start({game().string()});
  ASSERT_GT(launcher, 0);
  const bool shown = orvandel_test::CloseWindowTitled(kTestDisplay, "Orvandel", launcher, std::chrono::seconds(20));
  if (!shown) kill(launcher, SIGKILL);
  EXPECT_EQ(Wait(launcher), 1);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(fs::exists(root() / "record"));
  EXPECT_EQ(Stderr(), "");  // on the display, not on standard error
}

TEST_F(LauncherOnDesktopTest, OwnFolderPickerWindowOpensWithoutAChooserProgram) {
  const pid_t launcher = Start({});
  ASSERT_GT(launcher, 0);
  const bool shown = orvandel_test::CloseWindowTitled(
      kTestDisplay, "Select your extracted game folder (containing default.xex)", launcher, std::chrono::seconds(20));
  if (!shown) kill(launcher, SIGKILL);
  EXPECT_EQ(Wait(launcher), 0);  // closing the picker cancels
  ASSERT_TRUE(shown);
  EXPECT_FALSE(fs::exists(root() / "record"));
  EXPECT_EQ(Stderr(), "");
}

}  // namespace
