// The level runner on the sample game's run level, compared line by line with a checked-in trace; the
// same run twice; and its refusals: a missing or damaged level file, a malformed input line.
//
// When the game's behaviour changes on purpose, the expected trace is written again (in one line) with
//   build/test/tools/make_sample_game /tmp/sample && build/test/tools/run_level /tmp/sample --level 1
//     --steps 900 --trace --input tests/tools/run_level/sample_run.input > tests/tools/run_level/sample_run.trace
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/level_files.h"
#include "tests/support/renderer_files.h"
#include "tests/support/sound_files.h"
#include "tests/support/world_files.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out, err;
};

// A path for the shell, appended piece by piece (g++ 12 warns falsely on a literal put before a string).
std::string Quoted(const std::string& path) {
  std::string quoted(1, '\'');
  quoted += path;
  quoted += '\'';
  return quoted;
}

Ran RunTool(const std::string& arguments) {
  const fs::path err_file = fs::temp_directory_path() / ("orvandel-run-level-err-" + std::to_string(getpid()));
  const std::string line = std::string(RUN_LEVEL_PROGRAM) + " " + arguments + " 2>'" + err_file.string() + "'";
  Ran ran;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return ran;
  char buffer[4096];
  while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) ran.out.append(buffer, got);
  const int status = pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(err_file);
  std::ostringstream text;
  text << err.rdbuf();
  ran.err = text.str();
  fs::remove(err_file);
  return ran;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const fs::path kData = fs::path(RUN_LEVEL_TEST_DATA);

class RunLevelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / ("orvandel-run-level-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    ASSERT_EQ(std::system((std::string(MAKE_SAMPLE_GAME_PROGRAM) + " '" + folder_.string() + "'").c_str()), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(folder_);
    fs::remove_all(Scratch());
    // Nothing of the suite's is left in the temporary folder.
    const std::string prefix = "orvandel-run-level-" + std::to_string(getpid());
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path()))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) ADD_FAILURE() << "left behind: " << entry.path();
  }
  static std::string Folder() { return Quoted(folder_.string()); }
  static std::string SampleRun() {
    return Folder() + " --level 1 --steps 900 --trace --input '" + (kData / "sample_run.input").string() + "'";
  }
  // The folder of the test's own files, removed with the sample folder.
  static fs::path Scratch() { return fs::temp_directory_path() / ("orvandel-run-level-" + std::to_string(getpid()) + "-files"); }
  static std::string Write(const std::string& name, const std::string& text) {
    fs::create_directories(Scratch());
    const fs::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  static fs::path folder_;
};
fs::path RunLevelTest::folder_;

// The action ids of the player, in the order they first appear in a trace.
std::vector<int> PlayerActions(const std::string& trace) {
  std::vector<int> ids;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t at = line.find(" action ");
    if (at == std::string::npos) continue;
    const int id = std::stoi(line.substr(at + 8));
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  return ids;
}

TEST_F(RunLevelTest, TheSampleRunMatchesItsTraceAndRepeatsItsHash) {
  const Ran first = RunTool(SampleRun());
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, ReadText(kData / "sample_run.trace")) << "regenerate it as this file's comment says";
  // What the trace shows, whatever its figures: the run, the leap over the gap, the engagement with the
  // opponent struck down, the pickup taken, the hang at the grab cell and the climb onto the ledge.
  const std::vector<int> actions = PlayerActions(first.out);
  size_t at = 0;
  for (int id : {21, 66, 67, 68, 115, 118, 125, 174, 175, 42, 96, 106, 107, 0}) {
    while (at < actions.size() && actions[at] != id) ++at;
    EXPECT_LT(at, actions.size()) << "the player never reached action " << id;
  }
  EXPECT_NE(first.out.find("opponent 178 "), std::string::npos) << "the opponent is struck down";
  EXPECT_NE(first.out.find("step 900 player 10.3998 2.0000 action 0 "), std::string::npos) << "on the ledge";
  ASSERT_GE(first.out.size(), 23u);
  EXPECT_EQ(first.out.compare(first.out.size() - 23, 6, "state "), 0) << first.out.substr(first.out.size() - 23);

  const Ran again = RunTool(SampleRun());
  EXPECT_EQ(again.out, first.out);
  // Without --trace only every 60th step's line, and the same state.
  const Ran sparse = RunTool(Folder() + " --level 1 --steps 900 --input '" + (kData / "sample_run.input").string() + "'");
  ASSERT_EQ(sparse.code, 0) << sparse.err;
  std::istringstream lines(sparse.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line) && line.rfind("step ", 0) == 0) {
    EXPECT_EQ(line.rfind("step " + std::to_string(60 * ++count) + " ", 0), 0u) << line;
  }
  EXPECT_EQ(count, 15);
  EXPECT_EQ(line, first.out.substr(first.out.size() - 23, 22));
  // No step at all: the state of the level as built, the same as the hash of a run of none.
  const Ran none = RunTool(Folder() + " --level 1 --steps 0");
  ASSERT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out.rfind("state ", 0), 0u) << none.out;
  EXPECT_EQ(none.out.size(), 23u) << none.out;
  EXPECT_NE(none.out, line + "\n");
  // The sample world's level has no characters.
  const Ran empty = RunTool(Folder() + " --level 0 --steps 60");
  ASSERT_EQ(empty.code, 0) << empty.err;
  EXPECT_EQ(empty.out.rfind("step 60 player - - action - - opponent - entities ", 0), 0u) << empty.out;
  // Another seed is another game's rand: the run still repeats for it.
  EXPECT_EQ(RunTool(SampleRun() + " --seed 7").out, RunTool(SampleRun() + " --seed 7").out);
}

// The checked-in input that plays the sample game's level to its end, holding what the controller's buttons
// hold (a ledge jump holds on too, up climbs too): the sample run, then on from the ledge into the exit,
// where the level is completed; the run goes on with the player done, and repeats.
TEST_F(RunLevelTest, TheSampleGameIsPlayedToItsCompletedEnd) {
  const std::string complete = Folder() + " --level 1 --steps 900 --input '" +
                               (kData / "sample_complete.input").string() + "'";
  const Ran ran = RunTool(complete + " --trace");
  ASSERT_EQ(ran.code, 0) << ran.err;
  const std::vector<int> actions = PlayerActions(ran.out);
  ASSERT_GE(actions.size(), 3u);
  EXPECT_EQ(std::vector<int>(actions.end() - 3, actions.end()), (std::vector<int>{0, 1, 189})) << ran.out;
  EXPECT_NE(ran.out.find("step 792 player 11.4618 2.0000 action 1 "), std::string::npos) << "walking into the exit";
  EXPECT_NE(ran.out.find("step 900 player 11.4618 2.0000 action 189 "), std::string::npos) << "done where it ended";
  const size_t end = ran.out.find("\ncompleted at step ");
  ASSERT_NE(end, std::string::npos) << ran.out.substr(ran.out.size() - 200);
  EXPECT_EQ(ran.out.substr(end + 1, ran.out.find('\n', end + 1) - end - 1), "completed at step 792");
  EXPECT_EQ(ran.out.find("\nstate ", end), ran.out.find('\n', end + 1)) << "the end line comes just before the state";
  // Without --trace, the same end and the same state; a second run repeats it.
  const Ran sparse = RunTool(complete);
  ASSERT_EQ(sparse.code, 0) << sparse.err;
  EXPECT_EQ(sparse.out.substr(sparse.out.find("completed at")), ran.out.substr(end + 1));
  EXPECT_EQ(RunTool(complete).out, sparse.out);
  // Stopped before the exit, the level is not completed.
  const Ran short_of = RunTool(Folder() + " --level 1 --steps 791 --input '" +
                               (kData / "sample_complete.input").string() + "'");
  ASSERT_EQ(short_of.code, 0) << short_of.err;
  EXPECT_EQ(short_of.out.find("completed"), std::string::npos) << short_of.out;
}

// The checked-in input as a player at 15 to 30 frames a second gives it: the whole shifted later, each press
// and release moved a little either way and then put on the next frame read (a multiple of 2 to 4 steps),
// and some strikes let go one step after they were pressed.
struct Jitter {
  int frame_steps;  // steps between two reads of the controller: 2 (30 frames a second) to 4 (15)
  int shift;        // steps the whole input comes later
  uint32_t seed;    // the moves of each line, and which strikes are short
};

std::string JitteredInput(const std::string& text, const Jitter& j) {
  uint32_t state = j.seed * 2654435761u + 1;
  auto next = [&state](uint32_t n) {  // xorshift: the same copy in every build
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % n;
  };
  std::istringstream lines(text);
  std::string line, out, previous;
  int64_t last = 0;
  while (std::getline(lines, line)) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    int64_t step = 0;
    if (!(words >> step)) continue;
    std::string commands;
    std::getline(words, commands);
    step += j.shift + static_cast<int64_t>(next(25)) - 12;
    step = (step + j.frame_steps - 1) / j.frame_steps * j.frame_steps;
    const bool short_strike = previous.find("strike") != std::string::npos && next(2) == 0;
    if (short_strike || step <= last) step = last + 1;
    out += std::to_string(step) + commands + "\n";
    last = step;
    previous = commands;
  }
  return out;
}

// Soft locks: in every copy the level ends, completed or lost (the player falls into the gap and is
// defeated), and until then the player never stays in one action at one place for 10 s (600 steps). Among
// these copies are a leap that lands short of the far floor, a stop at its edge from which the engaged
// stance drops the player back into the gap, and an opponent struck down while the player stood engaged.
TEST_F(RunLevelTest, PressesAsSlowFramesGiveThemNeverLeaveThePlayerStuck) {
  const Jitter copies[] = {
      {4, 15, 1}, {4, 0, 2},  {4, 30, 3},  {4, 8, 4},  {3, 22, 5},  {3, 5, 6},
      {3, 12, 7}, {2, 27, 8}, {2, 10, 9},  {2, 0, 10}, {4, 19, 11}, {3, 30, 12},
  };
  const std::string base = ReadText(kData / "sample_complete.input");
  std::map<std::string, int> ends;
  for (const Jitter& j : copies) {
    const std::string input = JitteredInput(base, j);
    SCOPED_TRACE("frames of " + std::to_string(j.frame_steps) + " steps, shift " + std::to_string(j.shift) +
                 ", seed " + std::to_string(j.seed) + ":\n" + input);
    const Ran ran = RunTool(Folder() + " --level 1 --steps 1200 --trace --input '" + Write("jitter.input", input) + "'");
    ASSERT_EQ(ran.code, 0) << ran.err;
    // The end line comes after the steps: the step it names is where the player is done.
    const size_t end_at = std::min(ran.out.find("\ncompleted at step "), ran.out.find("\ndefeated at step "));
    ASSERT_NE(end_at, std::string::npos) << "the level neither completed nor ended:" << ran.out.substr(ran.out.size() - 300);
    const std::string end = ran.out.substr(end_at + 1, ran.out.find('\n', end_at + 1) - end_at - 1);
    const int64_t done = std::stoll(end.substr(end.rfind(' ') + 1));
    std::istringstream lines(ran.out.substr(0, end_at));
    std::string line, place;
    int64_t since = 0, longest = 0, longest_at = 0;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string word, x, y, action;
      int64_t step = 0;
      words >> word >> step >> word >> x >> y >> word >> action;
      if (step > done) break;
      if (x + " " + y + " " + action != place) {
        place = x + " " + y + " " + action;
        since = step;
      }
      if (step - since + 1 > longest) {
        longest = step - since + 1;
        longest_at = since;
      }
    }
    EXPECT_LE(longest, 600) << "stuck from step " << longest_at;
    ++ends[end.substr(0, end.find(' '))];
  }
  // The table plays both ends of the level.
  EXPECT_GT(ends["completed"], 0);
  EXPECT_GT(ends["defeated"], 0);
}

// Drawing each step's frame changes nothing the run prints.
TEST_F(RunLevelTest, ADrawnRunPrintsWhatTheUndrawnOnePrints) {
  const std::string run = Folder() + " --level 1 --steps 240 --trace --input '" + (kData / "sample_run.input").string() + "'";
  const Ran undrawn = RunTool(run);
  const Ran drawn = RunTool(run + " --draw");
  ASSERT_EQ(undrawn.code, 0) << undrawn.err;
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  EXPECT_EQ(drawn.out, undrawn.out);
  EXPECT_NE(undrawn.out.find("step 240 "), std::string::npos) << undrawn.out;
}

// The second level, the keep, played to its end by its checked-in input: the plate, the gate it raises, the
// leap over the trap door, the crumbling block and the strike trap's gallery, into the way out.
TEST_F(RunLevelTest, TheKeepIsPlayedToItsCompletedEnd) {
  const std::string complete = Folder() + " --level 2 --steps 720 --input '" +
                               (kData / "keep_complete.input").string() + "'";
  const Ran ran = RunTool(complete + " --trace");
  ASSERT_EQ(ran.code, 0) << ran.err;
  const std::vector<int> actions = PlayerActions(ran.out);
  size_t at = 0;
  for (int id : {21, 22, 0, 21, 66, 67, 68, 21, 189}) {
    while (at < actions.size() && actions[at] != id) ++at;
    EXPECT_LT(at, actions.size()) << "the player never reached action " << id;
  }
  for (int id : {164, 165, 182}) EXPECT_EQ(std::find(actions.begin(), actions.end(), id), actions.end()) << id;
  EXPECT_NE(ran.out.find("step 300 player 2.9843 0.0000 action 0 "), std::string::npos) << "waiting on the plate";
  const size_t end = ran.out.find("\ncompleted at step ");
  ASSERT_NE(end, std::string::npos) << ran.out.substr(ran.out.size() - 200);
  EXPECT_EQ(ran.out.substr(end + 1, ran.out.find('\n', end + 1) - end - 1), "completed at step 666");
  EXPECT_EQ(RunTool(complete).out.substr(RunTool(complete).out.find("completed at")), ran.out.substr(end + 1));
  // Run straight on without the leap, the player drops through the trap door: the level is not completed.
  const std::string straight = Write("straight.input", "181 right\n");
  const Ran fell = RunTool(Folder() + " --level 2 --steps 720 --trace --input '" + straight + "'");
  ASSERT_EQ(fell.code, 0) << fell.err;
  const std::vector<int> falling = PlayerActions(fell.out);
  EXPECT_NE(std::find(falling.begin(), falling.end(), 165), falling.end()) << fell.out.substr(0, 2000);
  EXPECT_EQ(fell.out.find("completed"), std::string::npos);
}

TEST_F(RunLevelTest, HelpListsTheCommandNamesTheInputTakes) {
  const Ran help = RunTool("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find(" up=0 right=1 down=2 left=3 enter=4 use=5 leap=6 ledge=7 drop=8 climb=9 low=10 shift=11 "
                          "hold=12 block=13 strike=14 engage=15\n"),
            std::string::npos)
      << help.out;
}

TEST_F(RunLevelTest, AMalformedInputLineIsRefusedWithItsNumber) {
  struct Case {
    const char* text;
    const char* says;
  };
  const Case cases[] = {
      {"1 right\n# a comment\n\nx right\n", "input line 4: \"x\" is not a step"},
      {"1 right\n0 -\n", "input line 2: \"0\" is not a step"},
      {"10 right\n10 left\n", "input line 2: step 10 does not come after step 10"},
      {"1 right jump\n", "input line 1: \"jump\" is no command"},
      {"1 32\n", "input line 1: \"32\" is no command"},
      {"1\n", "input line 1: no command after the step"},
      {"1 - right\n", "input line 1: \"-\" stands alone"},
      {"1 right\n99999999999999999999 -\n", "input line 2:"},
      // Parsed, but the level's binding file gives no button for command 31.
      {"1 right\n5 31\n", "input line 2: no button of the level's binding file \"bindings.bin\" gives command 31"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::string input = Write("bad.input", k.text);
    const Ran ran = RunTool(Folder() + " --level 1 --steps 10 --input '" + input + "'");
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "") << "nothing runs";
    EXPECT_NE(ran.err.find("run_level: " + input + ": " + k.says), std::string::npos) << ran.err;
  }
  const Ran missing = RunTool(Folder() + " --input /nonexistent/run.input");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("/nonexistent/run.input: cannot read the input file"), std::string::npos) << missing.err;
}

// A game folder the engine starts on with a level "broken.lvl": the given description bytes alone, or (none
// given) over the sample run's files, the sample run's level with the given part file "broken.obj" in place
// of its characters (the folder's third level); for `name` "broken.m" the bytes are its map mesh instead.
std::string DamagedFolder(const std::string& name, const archive_builder::Bytes& description,
                          const archive_builder::Bytes& part) {
  const fs::path folder = fs::temp_directory_path() / ("orvandel-run-level-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(folder);
  archive_builder::ArchiveBuilder builder(9);
  renderer_files::AddRendererFiles(builder, {renderer_files::ConfigEntry{}}, 6);
  const int32_t part_id = builder.Add(name == "broken.m" ? name : "broken.obj", part, archive_builder::kStored, 7);
  archive_builder::Bytes bytes = description;
  if (bytes.empty()) {
    const std::map<std::string, int32_t> ids = world_files::AddSampleRun(builder, 7, true);
    level_files::Description d;
    d.geometry = ids.at(region_files::kLevelGeometryName);
    d.region = ids.at("regions.bin");
    d.map = name == "broken.m" ? part_id : ids.at(level_files::kSampleMapName);
    d.parts = {ids.at(world_files::kSampleRunRegionPartName), part_id};
    bytes = level_files::DescriptionBytes(d);
  }
  builder.Add("broken.lvl", bytes, archive_builder::kStored, 7);
  sound_files::AddSoundFiles(builder, sound_files::SampleSoundSet(), 7);
  EXPECT_TRUE(builder.Write(folder.string()));
  return folder.string();
}

TEST_F(RunLevelTest, AMissingOrDamagedLevelEndsTheRunNamingItsFile) {
  const archive_builder::Bytes good_part = level_files::PartFileBytes({});
  archive_builder::Bytes cut_part = level_files::PartFileBytes({{0, level_files::RecordBytes({"m", 0, 0, 0, 1, 1, 1, ""})}});
  cut_part.resize(cut_part.size() - 3);
  struct Case {
    const char* what;
    archive_builder::Bytes description, part;
    const char* file;
    int level;  // "broken.lvl" in the folder's file order
  };
  const Case cases[] = {
      {"a description cut short", {1, 0, 0, 0, 0xFF}, good_part, "broken.lvl", 0},
      {"a part file cut short", {}, cut_part, "broken.obj", 2},
      {"a part file shorter than its count", {}, {3, 0}, "broken.obj", 2},
      {"a part file whose count has its top bit set", {}, {3, 0, 0, 0x80}, "broken.obj", 2},
      {"a map mesh that is no mesh", {}, {'x', 'o', 'f'}, "broken.m", 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string folder = DamagedFolder(k.file, k.description, k.part);
    const Ran ran = RunTool(Quoted(folder) + " --steps 5 --level " + std::to_string(k.level));
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find(std::string("run_level: ") + k.file + ": "), std::string::npos) << ran.err;
    fs::remove_all(folder);
  }
  const Ran none = RunTool(Folder() + " --level 3");
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("run_level: the game folder has no level 3 (3 level descriptions)"), std::string::npos)
      << none.err;
  const Ran no_folder = RunTool("/nonexistent/game");
  EXPECT_EQ(no_folder.code, 1);
  EXPECT_NE(no_folder.err.find("run_level: /nonexistent/game: no such folder"), std::string::npos) << no_folder.err;
}

// A cut index or names file, or an archive cut or with a byte flipped, ends the run with a line naming that
// file, not the first file that could not be found because of it.
TEST_F(RunLevelTest, ADamagedIndexNamesFileOrArchiveIsTheFileTheRunNames) {
  struct Case {
    const char* file;
    const char* what;
    std::function<void(std::string&)> damage;
  };
  const Case cases[] = {
      {"info.bar", "cut", [](std::string& bytes) { bytes.resize(100); }},
      {"names.bar", "cut", [](std::string& bytes) { bytes.resize(300); }},
      {"data007.bar", "cut", [](std::string& bytes) { bytes.resize(bytes.size() / 4); }},
      // The sample's LZMA archive: its packed bytes no longer decode.
      {"data006.bar", "flipped", [](std::string& bytes) { bytes[bytes.size() / 2] ^= 0x5A; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.what);
    const fs::path copy = fs::temp_directory_path() / ("orvandel-run-level-" + std::to_string(getpid()) + "-damaged");
    fs::remove_all(copy);
    fs::copy(folder_, copy, fs::copy_options::recursive);
    std::string bytes = ReadText(copy / c.file);
    ASSERT_GT(bytes.size(), 400u);
    c.damage(bytes);
    std::ofstream(copy / c.file, std::ios::binary | std::ios::trunc) << bytes;
    const Ran ran = RunTool(Quoted(copy.string()) + " --level 1 --steps 5");
    fs::remove_all(copy);
    EXPECT_EQ(ran.code, 1);
    EXPECT_EQ(ran.out, "");
    EXPECT_NE(ran.err.find("run_level: " + (copy / c.file).string() + ": "), std::string::npos) << ran.err;
  }
}

}  // namespace
