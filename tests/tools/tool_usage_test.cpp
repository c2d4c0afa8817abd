// Every tool answers "--help" with its usage and refuses an option it does not know, writing nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// The -1 default is what a test sees when the pipe could not be opened; it matches neither of the
// codes expected below, 0 and 2.
struct Ran {
  int code = -1;
  std::string out;
};

// Runs `command` in `folder`, its standard output (or, with `errors`, its standard error) read.
Ran RunTool(const fs::path& folder, const std::string& command, bool errors) {
  // The order of the redirections matters: "2>&1 >/dev/null" first points standard error at the
  // pipe and then drops standard output, while the reverse order would drop both.
  const std::string line =
      "cd '" + folder.string() + "' && " + command + (errors ? " 2>&1 >/dev/null" : " 2>/dev/null");
  Ran ran;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[512];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) ran.out.append(buffer, got);
  const int status = pclose(pipe);
  // WEXITSTATUS means something only after a normal exit, so any other end is reported as -1.
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(ToolUsage, HelpShowsTheUsageAndAnUnknownOptionIsRefused) {
  // The process id keeps test runs going on at the same time apart, and remove_all clears what an
  // earlier process with the same id may have left, so the is_empty checks start from nothing.
  const fs::path folder = fs::temp_directory_path() / ("orvandel-tool-usage-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  struct Tool {
    const char* program;
    const char* usage;
  };
  for (const Tool tool : {Tool{MAKE_SAMPLE_GAME_PROGRAM, "usage: make_sample_game DIR\n"},
                          Tool{PACK_ARCHIVES_PROGRAM, "usage: pack_archives [--lzma-archive=N]..."},
                          Tool{RUN_LEVEL_PROGRAM, "usage: run_level GAME_DIR [--level N]"}}) {
    SCOPED_TRACE(tool.program);
    for (const char* help : {"--help", "-h"}) {
      const Ran ran = RunTool(folder, std::string(tool.program) + " " + help + " x y", false);
      EXPECT_EQ(ran.code, 0);
      // rfind with position 0 can match only at the start, so the usage has to be the first thing
      // printed; the refusal below may put its error message before it.
      EXPECT_EQ(ran.out.rfind(tool.usage, 0), 0u) << ran.out;
      EXPECT_NE(ran.out.find("-h, --help"), std::string::npos) << ran.out;
    }
    const Ran refused = RunTool(folder, std::string(tool.program) + " --hepl x", true);
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.out.find("unknown option --hepl"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find(tool.usage), std::string::npos) << refused.out;
    EXPECT_TRUE(fs::is_empty(folder)) << "nothing is written";
  }
  // The one-folder tool takes no option for its folder.
  EXPECT_EQ(RunTool(folder, std::string(MAKE_SAMPLE_GAME_PROGRAM) + " --hepl", true).code, 2);
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

}  // namespace
