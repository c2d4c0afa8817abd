// Builds one level of a game folder and steps it headless, printing what happened.
//
//   run_level GAME_DIR [--level N] [--steps N] [--seed S] [--input FILE] [--trace] [--draw]

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/run_level.h"
#include "tools/tool_usage.h"

namespace {

std::string Usage() {
  std::string usage =
      "usage: run_level GAME_DIR [--level N] [--steps N] [--seed S] [--input FILE] [--trace] [--draw]\n"
      "\n"
      "Builds the world of one level of the game folder GAME_DIR as the level construction does, steps it\n"
      "headless at 60 steps a second and prints, every 60 steps (every step with --trace), a line\n"
      "  step S player X Y action ID NAME opponent ID entities N\n"
      "(the player's position in units, its action, the action of the character it faces and how many\n"
      "entities are in play), then \"completed at step S\" when the level was completed in step S or\n"
      "\"defeated at step S\" when the player was defeated in it (the level is lost), and last \"state \"\n"
      "and the hash of the world's snapshot. The same folder, level, input and seed give the same lines.\n"
      "\n"
      "  --level N     the Nth level description (\".lvl\" file) of the folder in file order, from 0 (default 0)\n"
      "  --steps N     how many steps to run (default 600)\n"
      "  --seed S      the seed of the game's rand (default 1)\n"
      "  --input FILE  lines \"STEP COMMAND...\": the commands the player holds from that step on (steps\n"
      "                count from 1 and rise from line to line), as numbers 0 to 31 or these names, \"-\" for\n"
      "                none; \"#\" starts a comment:\n"
      "               ";
  // The list comes from the table the parser looks names up in, so the help shows what is
  // accepted, as in " up=0".
  for (const CommandName& n : CommandNames()) {
    // Appended piece by piece: g++ 12 warns falsely on a literal put before a string.
    usage += ' ';
    usage += n.name;
    usage += '=';
    usage += std::to_string(n.command);
  }
  usage +=
      "\n"
      "  --trace       a line every step\n"
      "  --draw        draw each step's frame and present it, as the level state does (the lines stay the same)\n"
      "  -h, --help    show this and exit\n"
      "\n"
      "Exit codes: 0 the run ended; 1 a missing or damaged level or game file, or an input line refused;\n"
      "2 a command line it cannot take.\n";
  return usage;
}

// Returns the exit code for a failed run, so that a caller can report and leave main in one
// statement.
int Fail(const std::string& what) {
  std::fprintf(stderr, "run_level: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = Usage();
  if (tools::AsksForHelp(argc, argv)) return tools::ShowUsage(usage.c_str());
  std::string game_dir, input_path;
  int64_t level = 0, steps = 600, seed = 1;
  bool trace = false, draw = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Reads the word after the option and steps over it only when it parses within the range. For
    // "--steps 10", i moves to the "10" here and the loop's own ++i then goes past it; on failure
    // i and the target stay as they were.
    auto value = [&](int64_t low, int64_t high, int64_t* out) {
      return i + 1 < argc && ParseNumber(argv[i + 1], low, high, out) ? (++i, true) : false;
    };
    if (arg == "--level") {
      // The upper bound keeps the number within an int, to which it is narrowed for Build.
      if (!value(0, 1 << 20, &level)) return tools::RefuseCommandLine("run_level", "--level needs a number", usage.c_str());
    } else if (arg == "--steps") {
      if (!value(0, INT32_MAX, &steps))
        return tools::RefuseCommandLine("run_level", "--steps needs a number", usage.c_str());
    } else if (arg == "--seed") {
      if (!value(0, UINT32_MAX, &seed))
        return tools::RefuseCommandLine("run_level", "--seed needs a number (0 to 4294967295)", usage.c_str());
    } else if (arg == "--input") {
      // The next word is taken as the path whatever it looks like, even when it begins with "-".
      if (i + 1 >= argc) return tools::RefuseCommandLine("run_level", "--input needs a file", usage.c_str());
      input_path = argv[++i];
    } else if (arg == "--trace") {
      trace = true;
    } else if (arg == "--draw") {
      draw = true;
    } else if (!arg.empty() && arg[0] == '-') {
      std::string what = "unknown option ";
      what += arg;
      return tools::RefuseCommandLine("run_level", what, usage.c_str());
    } else if (game_dir.empty()) {
      game_dir = arg;
    } else {
      return tools::RefuseCommandLine("run_level", "one game folder only", usage.c_str());
    }
  }
  if (game_dir.empty()) return tools::RefuseCommandLine("run_level", "", usage.c_str());

  std::vector<HeldCommands> input;
  if (!input_path.empty()) {
    // The input is read and parsed before the engine starts, so a malformed script is refused
    // without loading the game folder.
    std::ifstream file(input_path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The file's own state is tested, not the text stream's: inserting an empty buffer marks the
    // text stream failed, yet an empty file is a valid script with no records.
    if (!file) return Fail(input_path + ": cannot read the input file");
    std::string error;
    auto parsed = ParseInput(text.str(), &error);
    if (!parsed) return Fail(input_path + ": " + error);
    input = std::move(*parsed);
  }

  RunLevel run;
  // Build runs only after Start succeeds, and error() then tells of whichever of the two failed.
  if (!run.Start(game_dir) || !run.Build(static_cast<int>(level), static_cast<uint32_t>(seed))) return Fail(run.error());
  // Binding follows Build because the buttons come from the built level's binding file.
  if (!run.Bind(input)) return Fail(input_path + ": " + run.error());
  run.set_drawing(draw);
  // Index of the first record whose step has not come yet. With records at steps 1 and 30, steps 1
  // to 29 hold the first one's commands and step 30 replaces them with the second's; before the
  // first record nothing is held.
  size_t next = 0;
  std::vector<uint32_t> held;
  for (int64_t step = 1; step <= steps; ++step) {
    while (next < input.size() && input[next].step <= step) held = input[next++].commands;
    run.Step(held);
    // Checked after each step and before its line is printed, so a run that hits a data fault ends
    // with exit code 1 and prints neither that step's line nor a state hash.
    if (run.Faulted()) return Fail(run.error());
    // The default 600 steps give ten lines without --trace; --steps 0 gives none, and the hash is
    // then that of the world as built.
    if (trace || step % 60 == 0) std::printf("%s\n", run.TraceLine().c_str());
  }
  // Completion or defeat does not stop the loop, so this line comes after the last step's trace
  // and the hash covers all the steps asked for.
  if (const std::string end = run.EndLine(); !end.empty()) std::printf("%s\n", end.c_str());
  std::printf("state %s\n", run.StateHash().c_str());
  return 0;
}
