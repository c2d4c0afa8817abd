// LauncherMain run against temporary folders, the Windows stand-in's controls and the stand-in
// host program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "launcher/launcher.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_control.h"
#include "tests/launcher/support/test_host.h"

namespace launcher {
namespace {

namespace fs = std::filesystem;
using orvandel_test::ReadFile;
using orvandel_test::WriteFile;

const std::string kOddName = "odd \"name\"  dir\\";

// One byte per required file is enough for a folder the cases expect to be accepted. The list
// comes from the launcher itself, so the folders follow it when it changes.
void MakeGameFolder(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& name : RequiredGameFiles()) WriteFile(folder / win32::Utf8FromWide(name).value(), "x");
}

std::wstring Wide(const fs::path& path) { return win32::WideFromUtf8(path.native()).value(); }

// The number stands between the two halves of the launcher's text, so a changed error code fails
// the comparison as surely as changed wording.
std::wstring StartFailed(unsigned error) {
  return std::wstring(kStartFailedText) + std::to_wstring(error) + std::wstring(kStartFailedTextEnd);
}
std::wstring GameFailed(unsigned code) {
  return std::wstring(kGameFailedText) + std::to_wstring(code) + std::wstring(kGameFailedTextEnd);
}

// The icon is kept without the button flag; the test adds kMbOk before comparing.
struct Message {
  std::wstring text;
  unsigned icon;
};

// The defaults describe a run without argument or remembered folder that ends with 0, shows
// nothing, starts no host and leaves the remembered file alone. A row names just what differs.
// Designated initialisers must follow the order of declaration, so moving a field can stop rows
// from compiling.
struct Case {
  const char* name{};
  // Folders are named relative to the test's root folder.
  std::optional<std::string> argument{};
  // When true, the argument is passed as written and resolves against the root, which SetUp makes
  // the current directory.
  bool relative_argument = false;
  std::optional<std::string> remembered{};  // the remembered folder (absolute) ...
  std::string remembered_suffix{};          // ... with these bytes after it
  // If both are given, the remembered folder replaces these bytes.
  std::optional<std::string> remembered_bytes{};  // or exactly these bytes
  bool shift = false;
  bool game_beside_launcher = false;
  // One answer per picker shown, in order; nullopt means the player cancels.
  std::vector<std::optional<std::string>> picker{};
  bool host_missing = false;
  int host_exit = 0;
  // Runs after the other files are in place, so it can replace or remove them.
  std::function<void(const fs::path& root)> prepare{};

  int exit_code = 0;
  std::vector<Message> messages{};
  std::optional<std::string> host_game_root{};  // nothing: the host is not started
  std::optional<std::string> remembered_after{};  // nothing: the file is left as it was
  std::size_t picker_shows = 0;
  // Where each picker opened, relative to the root; "~" is home. Empty: not checked.
  std::vector<std::string> picker_starts{};
};

// GoogleTest prints parameters with this; without it a failure would show the raw bytes of the
// struct.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// Members are built before SetUp runs and destroyed after TearDown, so the environment variables
// already point into the temporary folder when the first test step begins.
class LauncherMainTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    win32::control::Reset();
    old_directory_ = fs::current_path();
    fs::current_path(root());
    fs::create_directories(bin());
    MakeGameFolder(root() / "valid");
    MakeGameFolder(root() / "other");
    MakeGameFolder(root() / kOddName);
    MakeGameFolder(root() / "broken");
    // "broken" lacks one required file, which makes it a real folder that must still be refused.
    fs::remove(root() / "broken" / "data008.bar");
    // This one sits a level deeper, so a picker opened beside it starts in "games", which can be
    // told from the root and from the folder itself.
    MakeGameFolder(root() / "games" / "broken");
    fs::remove(root() / "games" / "broken" / "info.bar");
    MakeGameFolder(root() / "dirfile");
    fs::remove(root() / "dirfile" / "info.bar");
    // The name exists but is a directory, so a check for mere existence would wrongly accept this
    // folder.
    fs::create_directory(root() / "dirfile" / "info.bar");
    // No file of this name is created; the path just tells the launcher which folder is its own.
    win32::control::SetModuleFileName(Wide(bin() / "launcher"));
  }
  void TearDown() override {
    // Leaves the temporary folder before temp_ is destroyed, so the process doesn't stay in a
    // directory that is going away.
    fs::current_path(old_directory_);
    win32::control::Reset();
  }

  const fs::path& root() const { return temp_.path(); }
  fs::path bin() const { return root() / "bin"; }
  fs::path data_folder() const { return root() / "appdata" / "Orvandel"; }
  fs::path remembered_file() const { return data_folder() / "game-folder.txt"; }
  // Must name the same file as record_env_ below, or the test would look for the record in the
  // wrong place.
  fs::path record() const { return root() / "host-record"; }

  // Declared before the environment members because their initialisers call temp_.path(), and
  // members are built in order of declaration.
  orvandel_test::TempFolder temp_;
  fs::path old_directory_;
  orvandel_test::ScopedEnv app_data_{"LOCALAPPDATA", (temp_.path() / "appdata").string()};
  orvandel_test::ScopedEnv record_env_{"ORVANDEL_TEST_HOST_RECORD", (temp_.path() / "host-record").string()};
  // Message boxes are only recorded and printed: no dialog waits for a click.
  orvandel_test::ScopedEnv display_{"DISPLAY", std::nullopt};
  orvandel_test::ScopedEnv wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_P(LauncherMainTest, FindsChecksRemembersAndStarts) {
  const Case& c = GetParam();
  auto abs = [&](const std::string& key) { return (root() / key).string(); };

  if (c.game_beside_launcher) MakeGameFolder(bin() / "game");
  if (!c.host_missing) fs::create_symlink(ORVANDEL_TEST_HOST, bin() / "orvandel");
  fs::create_directories(data_folder());
  std::optional<std::string> remembered_before = c.remembered_bytes;
  // For "valid" with the suffix "\n" the file holds the root path, "/valid" and a line break. That
  // names a different folder from "valid", so the launcher must not trim it.
  if (c.remembered) remembered_before = abs(*c.remembered) + c.remembered_suffix;
  if (remembered_before) WriteFile(remembered_file(), *remembered_before);
  if (c.prepare) c.prepare(root());

  std::wstring command_line = L"\"" + Wide(bin() / "launcher") + L"\"";
  if (c.argument) {
    const std::string given = c.relative_argument ? *c.argument : abs(*c.argument);
    // Quoting matters for kOddName, whose quotes, double blank and trailing backslash would
    // otherwise split or alter the argument.
    command_line += L" " + win32::QuoteCommandLineArgument(win32::WideFromUtf8(given).value());
  }
  win32::control::SetCommandLine(command_line);
  win32::control::SetShiftHeld(c.shift);
  std::vector<std::optional<std::wstring>> answers;
  for (const auto& key : c.picker) answers.push_back(key ? std::optional(Wide(abs(*key))) : std::nullopt);
  win32::control::ScriptFolderPicker(answers);
  // Set before the launcher runs so that the host process can inherit it, and kept in scope until
  // the checks are done.
  orvandel_test::ScopedEnv exit_env("ORVANDEL_TEST_HOST_EXIT", std::to_string(c.host_exit));

  EXPECT_EQ(LauncherMain(), c.exit_code);

  const auto shown = win32::control::MessageBoxesShown();
  // Stops here on a different count, since the loop indexes both lists.
  ASSERT_EQ(shown.size(), c.messages.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].text, c.messages[i].text);
    EXPECT_EQ(shown[i].type, win32::kMbOk | c.messages[i].icon);
    EXPECT_EQ(shown[i].caption, L"Orvandel");
    EXPECT_EQ(shown[i].owner, nullptr);
  }

  const auto shows = win32::control::FolderPickerShows();
  EXPECT_EQ(shows.size(), c.picker_shows);
  for (const auto& show : shows) {
    // Comparing with the whole mask requires its three bits together; a test for non-zero would
    // pass with one of them. Other option bits are left free.
    EXPECT_EQ(show.options & 0x860u, 0x860u);
    EXPECT_EQ(show.title, kPickerTitle);
  }
  if (!c.picker_starts.empty()) {
    ASSERT_EQ(shows.size(), c.picker_starts.size());
    for (std::size_t i = 0; i < shows.size(); ++i) {
      fs::path expected = c.picker_starts[i] == "~" ? fs::path(std::getenv("HOME")) : root() / c.picker_starts[i];
      expected = expected.lexically_normal();
      // An empty start means the root itself: root() / "" ends in a slash, which lexically_normal
      // keeps, so "/tmp/t/" has no filename and parent_path turns it into "/tmp/t".
      if (!expected.has_filename()) expected = expected.parent_path();
      EXPECT_EQ(fs::path(shows[i].start_folder), expected) << "picker " << i;
    }
  }

  const auto host = orvandel_test::ReadHostRecord(record());
  if (c.host_game_root) {
    ASSERT_TRUE(host.has_value()) << "the host was not started";
    EXPECT_EQ(host->directory, bin().string());
    // The whole list is compared, so an added, missing or reordered argument fails. Paths are
    // expected unquoted, as the host sees them after the command line has been split.
    const std::vector<std::string> expected = {
        (bin() / "orvandel").string(),
        "--game_data_root=" + abs(*c.host_game_root),
        "--app.config_file=" + (data_folder() / "settings.toml").string(),
        "--user_data_root=" + (data_folder() / "profile").string(),
        "--cache_root=" + (data_folder() / "cache").string(),
    };
    EXPECT_EQ(host->arguments, expected);
  } else {
    EXPECT_FALSE(host.has_value()) << "the host was started";
  }

  if (c.remembered_after) {
    // Compared byte for byte, so the launcher must write the absolute path with no line break
    // after it.
    EXPECT_EQ(ReadFile(remembered_file()), abs(*c.remembered_after));
  } else if (!fs::is_directory(remembered_file())) {
    // With no file before the run both sides are empty optionals, so this also catches a file that
    // should not have been created. A directory in its place has no contents to compare.
    EXPECT_EQ(ReadFile(remembered_file()), remembered_before);
  }

  // Every way out leaves COM uninitialised and no handle open.
  EXPECT_EQ(win32::control::ComInitializationDepth(), 0);
  EXPECT_EQ(win32::control::OpenHandleCount(), 0);
}

// In the table a missing file leads on to the picker with exit code 0, while an access failure
// ends the run with 1 and no picker.
const Message kMissing{std::wstring(kMissingFilesText), win32::kMbIconInformation};
const Message kAccess{std::wstring(kAccessFailedText), win32::kMbIconError};

// The first rows fix the search order: argument, remembered folder, game beside the launcher, then
// picker. Shift skips just the remembered folder. The row names become test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherMainTest,
    ::testing::Values(
        Case{.name = "ArgumentBeatsRememberedFolder", .argument = "valid", .remembered = "other",
             .host_game_root = "valid", .remembered_after = "valid"},
        Case{.name = "ArgumentBeatsRememberedFolderWithShiftHeld", .argument = "valid",
             .remembered = "other", .shift = true, .host_game_root = "valid", .remembered_after = "valid"},
        Case{.name = "RememberedFolderWithoutArgument", .remembered = "other", .game_beside_launcher = true,
             .host_game_root = "other", .remembered_after = "other"},
        Case{.name = "ShiftSkipsRememberedFolderButTakesGameBesideLauncher", .remembered = "other",
             .shift = true, .game_beside_launcher = true, .host_game_root = "bin/game",
             .remembered_after = "bin/game"},
        Case{.name = "ShiftWithoutGameBesideLauncherOpensPickerSilently", .remembered = "other",
             .shift = true, .picker_shows = 1},
        Case{.name = "NoCandidateOpensPickerWithoutMessage", .picker = {"valid"},
             .host_game_root = "valid", .remembered_after = "valid", .picker_shows = 1, .picker_starts = {"~"}},
        Case{.name = "InvalidArgumentShowsMessageThenPickerBesideIt", .argument = "games/broken", .picker = {"valid"},
             .messages = {kMissing}, .host_game_root = "valid", .remembered_after = "valid",
             .picker_shows = 1, .picker_starts = {"games"}},
        Case{.name = "PickedFolderThatFailsReopensPickerThere", .picker = {"broken", "valid"},
             .messages = {kMissing}, .host_game_root = "valid", .remembered_after = "valid",
             .picker_shows = 2, .picker_starts = {"~", "broken"}},
        Case{.name = "RememberedPathEndingInLineBreakFails", .remembered = "valid", .remembered_suffix = "\n",
             .messages = {kMissing}, .picker_shows = 1, .picker_starts = {""}},
        Case{.name = "RememberedFolderThatIsGoneOpensThePickerAtWhatIsLeftAboveIt", .remembered = "gone/game",
             .picker = {"gone", "valid"}, .messages = {kMissing, kMissing}, .host_game_root = "valid",
             .remembered_after = "valid", .picker_shows = 2, .picker_starts = {"", ""}},
        Case{.name = "RememberedPathHoldingNulFails", .remembered = "valid/default.xex",
             .remembered_suffix = std::string("\0/x", 3), .messages = {kMissing}, .picker_shows = 1},
        Case{.name = "RememberedFileThatIsAFolderReadsAsEmpty", .picker = {"valid"},
             .prepare = [](const fs::path& root) {
               // A directory under the file's name can be neither read nor written as a file. The
               // launcher must act as if nothing was remembered, and still start the host after
               // the pick.
               fs::create_directories(root / "appdata" / "Orvandel" / "game-folder.txt");
             },
             .host_game_root = "valid", .picker_shows = 1},
        Case{.name = "RememberedFileNotUtf8GivesAccessMessage", .remembered_bytes = std::string("/tmp/\xff\xfe"),
             .exit_code = 1, .messages = {kAccess}},
        Case{.name = "RelativeFolderIsPassedOnAndRememberedAbsolute", .argument = "./valid/../valid",
             .relative_argument = true, .host_game_root = "valid", .remembered_after = "valid"},
        Case{.name = "RequiredFileThatIsAFolderCountsAsMissing", .argument = "dirfile",
             .messages = {kMissing}, .picker_shows = 1},
        Case{.name = "CancellingGivesZeroAndNoMessage", .picker = {std::nullopt}, .picker_shows = 1},
        Case{.name = "HostExitZeroIsSilent", .argument = "valid", .host_game_root = "valid",
             .remembered_after = "valid"},
        Case{.name = "HostExitNonZeroIsShown", .argument = "valid", .host_exit = 42, .exit_code = 1,
             .messages = {{GameFailed(42), win32::kMbIconError}}, .host_game_root = "valid",
             .remembered_after = "valid"},
        Case{.name = "HostThatCannotStartIsShownAndFolderStillRemembered", .argument = "valid",
             .remembered = "other", .host_missing = true, .exit_code = 1,
             .messages = {{StartFailed(win32::kErrorFileNotFound), win32::kMbIconError}},
             .remembered_after = "valid"},
        Case{.name = "FolderNameWithQuotesBlanksAndTrailingBackslashReachesHostWhole",
             .argument = kOddName, .host_game_root = kOddName, .remembered_after = kOddName},
        Case{.name = "UnwritableRememberedFileIsSkipped", .argument = "valid",
             .prepare = [](const fs::path& root) {
               // Here the folder comes from the argument, so the obstacle is met when saving; the
               // game must start all the same, without a message.
               fs::create_directories(root / "appdata" / "Orvandel" / "game-folder.txt");
             },
             .host_game_root = "valid"},
        Case{.name = "PlayerDataFolderThatCannotBeCreatedGivesAccessMessage", .argument = "valid",
             .prepare = [](const fs::path& root) {
               // The test has already created the data folder, so it is removed first; a plain
               // file in place of its parent then makes creating it again fail.
               fs::remove_all(root / "appdata");
               WriteFile(root / "appdata", "not a folder");
             },
             .exit_code = 1, .messages = {kAccess}},
        Case{.name = "UnreadableFileStatusGivesAccessMessage", .argument = "valid",
             .prepare = [](const fs::path& root) {
               fs::remove(root / "valid" / "info.bar");
               // A link to itself makes the status query fail with an error instead of reporting
               // "not found". The launcher must tell the two apart: this gives kAccess, not
               // kMissing.
               fs::create_symlink("info.bar", root / "valid" / "info.bar");
             },
             .exit_code = 1, .messages = {kAccess}}),
    [](const auto& info) { return std::string(info.param.name); });

// Both passes give a valid game folder as argument, so the failure can come only from the
// launcher's own path or from the data folder.
TEST_F(LauncherMainTest, MissingLauncherPathOrDataFolderGivesAccessMessage) {
  for (int which = 0; which < 2; ++which) {
    // Clears what the first pass set and recorded; the second also expects exactly one message
    // box.
    win32::control::Reset();
    if (which == 0) {
      win32::control::SetModuleFileName(L"");
    } else {
      // Restores a usable launcher path, so that this pass fails on the data folder alone.
      win32::control::SetModuleFileName(Wide(bin() / "launcher"));
      win32::control::SetLocalAppDataFolderFails(true);
    }
    win32::control::SetCommandLine(L"launcher \"" + Wide(root() / "valid") + L"\"");
    EXPECT_EQ(LauncherMain(), 1);
    const auto shown = win32::control::MessageBoxesShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kAccessFailedText);
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(win32::control::ComInitializationDepth(), 0);
  }
}

}  // namespace
}  // namespace launcher
