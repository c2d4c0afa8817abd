// The program itself on game folders a player may have: how it ends and what it says.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class OrvandelProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvandel_program_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path SampleGame(const std::string& name) {
    const fs::path folder = root_ / name;
    EXPECT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, folder.string()));
    return folder;
  }

  // Starts the program on `game` with no display, its output into the file output().
  pid_t Start(const fs::path& game) {
    std::vector<std::string> arguments = {ORVANDEL_PROGRAM, "--game_data_root", game.string(),
                                          "--app.config_file", (root_ / "settings.toml").string(),
                                          "--user_data_root", (root_ / "profile").string(),
                                          "--cache_root", (root_ / "cache").string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("WAYLAND_DISPLAY=", 0) != 0) environment.push_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = output().string();
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
  }

  // The exit code, or -1 when it ended otherwise or did not end within a minute (then it is killed).
  static int Wait(pid_t pid) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path output() const { return root_ / "output.txt"; }
  std::string Output() const {
    std::ifstream in(output(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path root_;
};

TEST_F(OrvandelProgramTest, ABrokenGameFolderEndsWithCodeOneNamingItsFile) {
  const fs::path no_index = root_ / "no-index";
  fs::create_directories(no_index);
  std::ofstream(no_index / "default.xex") << "image";

  const fs::path cut_off = SampleGame("cut-off");
  fs::resize_file(cut_off / "info.bar", 20);
  // An archive no file of the title's start reads: refused at start all the same.
  const fs::path no_archive = SampleGame("no-archive");
  fs::remove(no_archive / "data003.bar");

  struct Case {
    fs::path folder;
    std::string fault;
  };
  const Case cases[] = {
      {no_index, "[game] error: data file \"" + (no_index / "info.bar").string() + "\": cannot be opened (No such file"},
      {cut_off, "[game] error: data file \"" + (cut_off / "info.bar").string() + "\": 20 bytes are too few"},
      {no_archive,
       "[game] error: data file \"" + (no_archive / "data003.bar").string() + "\": cannot be opened (No such file"}};
  for (const Case& c : cases) {
    const pid_t pid = Start(c.folder);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid), 1) << Output();
    const std::string shown = Output();
    EXPECT_NE(shown.find(c.fault), std::string::npos) << shown;
    EXPECT_NE(shown.find("the title ended (exit code 1)"), std::string::npos) << shown;
  }
}

// A request to terminate (a session's end, a service stop) ends the title as Ctrl+C and the close
// button do; each signal's handling is tested in the runtime's own tests.
TEST_F(OrvandelProgramTest, TerminationEndsASoundGameWithCodeZero) {
  const pid_t pid = Start(SampleGame("sample"));
  ASSERT_GT(pid, 0);
  // The signal is caught once the run loop has started, just after the title has.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Output().find("starting the title") == std::string::npos && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0) << Output();
  const std::string shown = Output();
  EXPECT_EQ(shown.find("data file"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Terminated: ending the title."), std::string::npos) << shown;
  EXPECT_NE(shown.find("the title ended (exit code 0)"), std::string::npos) << shown;
}

}  // namespace
