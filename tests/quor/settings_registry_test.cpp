/*
 * Exercises the settings registry against real files in a temporary directory: layered values,
 * validation, loading TOML, command-line options, and saves that edit the player's file in place.
 * A typical test writes a file, loads it, changes a few values and saves, then compares the bytes
 * on disk or reads them into a second registry. Keys have to be declared before they are set,
 * since an undeclared key is refused. Load has to come before Save wherever the file's own text
 * matters, because a save writes only what differs from the values last loaded or saved. Calls
 * whose log output matters are bracketed by BeginCapture and EndCapture.
 */
#include "platform/quor/settings_registry.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/quor/log.h"
#include "platform/quor/log_control.h"
#include "platform/quor/toml_text_editor.h"

namespace quor {
namespace {

// Each test gets its own directory and a registry with the same declarations. A test that needs to
// prove something reached the disk declares a second registry the same way and loads the file
// there.
class SettingsRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep directories apart when several test processes run at
    // once; sharing one would be harmful because TearDown deletes the whole tree.
    dir_ = std::filesystem::temp_directory_path() /
           ("orvandel-settings-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // The test framework builds a new fixture for each test, so registry_ is empty here and
    // nothing is left from an earlier test.
    Declare(registry_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Static, so that tests can put the same keys on a local registry. The third argument is the
  // default, in the same text form GetText returns. The braces hold the allowed range of a number:
  // 0 is accepted as the default, while -5 and 16385 are refused further down.
  static void Declare(SettingsRegistry& registry) {
    registry.Declare("ui.fullscreen", SettingKind::kBool, "true");
    registry.Declare("ui.window_width", SettingKind::kInt, "0", "", {0, 16384});
    registry.Declare("ui.window_height", SettingKind::kInt, "0", "", {0, 16384});
    registry.Declare("hid.keybind_a", SettingKind::kText, "Space");
    // The check returns only the end of a sentence. The registry puts the key in front, so "must
    // not shout." reaches the caller as: Setting "hid.keybind_b" must not shout.
    registry.Declare("hid.keybind_b", SettingKind::kText, "B", "", {}, [](std::string_view value) -> Result<void> {
      if (value.find('!') != std::string_view::npos) return MakeError("must not shout.");
      return {};
    });
    // Brings in the path keys used below, such as game_data_root and cache_root; without it those
    // tests would fail on unknown keys.
    DeclarePathSettings(registry);
  }

  // Replaces the whole of settings.toml, so a test can call it again to play the part of a player
  // editing the file between two saves.
  std::filesystem::path Write(const std::string& text) const {
    const auto path = dir_ / "settings.toml";
    // Binary mode keeps line ends exactly as given, which the CRLF case depends on. The unnamed
    // stream closes at the end of this statement, so the text is on disk before the path is
    // returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Returns the bytes unchanged, also in binary mode, so that comparisons see the real line ends.
  // A file that cannot be opened reads as an empty string.
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir_;
  SettingsRegistry registry_;
};

// Walks up the layers: the declared default shows through until the application layer has a value,
// and the command line then hides the application layer.
TEST_F(SettingsRegistryTest, HighestLayerWins) {
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "true");
  ASSERT_TRUE(registry_.SetText(SettingsRegistry::kLayerApplication, "ui.fullscreen", "false"));
  // The fallback passed in is true, the opposite of what is expected, so false can only have come
  // from a stored value.
  EXPECT_FALSE(registry_.GetBool("ui.fullscreen", true));
  ASSERT_TRUE(registry_.SetText(SettingsRegistry::kLayerCommandLine, "ui.fullscreen", "true"));
  EXPECT_TRUE(registry_.GetBool("ui.fullscreen"));
  // The player's change drops the command-line value so it takes effect at once.
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  EXPECT_FALSE(registry_.GetBool("ui.fullscreen", true));
  EXPECT_EQ(registry_.GetLayerText(SettingsRegistry::kLayerApplication, "ui.fullscreen"), "false");
}

// Each case fails for its own reason: an undeclared key, a word that is not a boolean, trailing
// letters after a number, an empty number, and values just below and above the range 0 to 16384.
// The error has to name the key, so that a player can find the setting.
TEST_F(SettingsRegistryTest, RejectsUnknownKeysAndBadValues) {
  struct Case {
    const char* key;
    const char* value;
  };
  for (Case c : {Case{"no.such", "1"}, Case{"ui.fullscreen", "yes"}, Case{"ui.window_width", "12px"},
                 Case{"ui.window_width", ""}, Case{"ui.window_width", "-5"},
                 Case{"ui.window_width", "16385"}}) {
    auto result = registry_.SetText(c.key, c.value);
    ASSERT_FALSE(result) << c.key << "=" << c.value;
    EXPECT_NE(result.error().message.find(c.key), std::string::npos);
  }
  // Key and value are both good here, so it is the layer number that gets refused.
  EXPECT_FALSE(registry_.SetText(7, "ui.fullscreen", "true"));
  // Four bad values were offered for this key, and none of them may leave a trace: the default
  // still stands.
  EXPECT_EQ(registry_.GetText("ui.window_width"), "0");
}

TEST_F(SettingsRegistryTest, SaveWritesTomlThatANewRegistryReadsBack) {
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  ASSERT_TRUE(registry_.SetText("ui.window_width", "1280"));
  ASSERT_TRUE(registry_.SetText("hid.keybind_a", "Shift+A"));
  // The nested folder does not exist yet, so Save has to create it before it can write.
  const auto path = dir_ / "nested" / "settings.toml";
  ASSERT_TRUE(registry_.Save(path));

  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The setting's kind decides how it is written: booleans and integers go in bare, without the
  // quotes a text value needs.
  EXPECT_NE(text.find("fullscreen = false"), std::string::npos) << text;
  EXPECT_NE(text.find("window_width = 1280"), std::string::npos) << text;

  // A second registry holds nothing but defaults, so the values checked below can only have come
  // from the file.
  SettingsRegistry fresh;
  Declare(fresh);
  ASSERT_TRUE(fresh.Load(path));
  EXPECT_EQ(fresh.GetText("ui.fullscreen"), "false");
  EXPECT_EQ(fresh.GetInt("ui.window_width"), 1280);
  EXPECT_EQ(fresh.GetText("hid.keybind_a"), "Shift+A");
}

TEST_F(SettingsRegistryTest, BrokenFileNamesPathAndLineAndChangesNothing) {
  const auto path = dir_ / "settings.toml";
  {
    // The inner block closes the stream, which flushes the text before Load opens the file.
    std::ofstream out(path);
    // The doubled equals sign is on the third line. The second line is good by itself, which makes
    // it possible to see whether a failed load applies part of a file.
    out << "[ui]\nfullscreen = false\nwindow_width = = 3\n";
  }
  auto loaded = registry_.Load(path);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message.find(path.string()), std::string::npos);
  EXPECT_NE(loaded.error().message.find("line 3"), std::string::npos) << loaded.error().message;
  // The message is a sentence: the caller appends the next one.
  EXPECT_EQ(loaded.error().message.back(), '.');
  // Loading is all or nothing: fullscreen = false was readable, yet the default true is still in
  // force.
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "true");
  // A missing file is simply no values.
  EXPECT_TRUE(registry_.Load(dir_ / "absent.toml"));
}

TEST_F(SettingsRegistryTest, FirstSaveOverABrokenFileKeepsItBesideItself) {
  const std::string broken = "[ui]\nfullscreen = false\nwindow_width = = 3\n";
  const auto path = Write(broken);
  // The failed load is what tells the registry that the file on disk is broken, so that the next
  // save to this path keeps a copy before replacing it.
  ASSERT_FALSE(registry_.Load(path));
  // The first backup name is taken, so the copy has to go to the next free one, .bak1, and the
  // older copy must not be overwritten.
  std::ofstream(dir_ / "settings.toml.bak") << "an older copy";
  ASSERT_TRUE(registry_.SetText("ui.window_width", "960"));

  log::control::BeginCapture();
  ASSERT_TRUE(registry_.Save(path));
  log::control::EndCapture();
  EXPECT_EQ(Read(dir_ / "settings.toml.bak"), "an older copy");
  EXPECT_EQ(Read(dir_ / "settings.toml.bak1"), broken);
  // The player learns from the log where the copy went, so the full path has to be in it.
  EXPECT_TRUE(log::control::Captured((dir_ / "settings.toml.bak1").string()));
  EXPECT_NE(Read(path).find("window_width = 960"), std::string::npos);

  // Only the first save keeps a copy: the file it wrote is the player's now.
  ASSERT_TRUE(registry_.Save(path));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "settings.toml.bak2"));
}

// The copy is a condition for replacing a broken file. The backup name is a link into a folder
// that does not exist, so writing through it fails even for an administrator, whom permission bits
// would not stop. Save then has to fail and leave the original bytes alone.
TEST_F(SettingsRegistryTest, SaveIsRefusedWhenTheBrokenFileCannotBeKept) {
  const std::string broken = "fullscreen = = 1\n";
  const auto path = Write(broken);
  ASSERT_FALSE(registry_.Load(path));
  // A name that cannot be written, whoever runs the test.
  std::filesystem::create_symlink(dir_ / "no-such-folder" / "copy", dir_ / "settings.toml.bak");
  // No setting was changed, yet the save still reports the failure instead of succeeding as a save
  // with nothing to write.
  auto saved = registry_.Save(path);
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message.find("nothing was saved"), std::string::npos) << saved.error().message;
  EXPECT_EQ(Read(path), broken);
}

TEST_F(SettingsRegistryTest, RefusedValuesAreLoggedWithKeyAndLineAndKeptWithUnknownKeys) {
  const auto path = Write(
      "mystery = 5\n"
      "[ui]\n"
      "fullscreen = \"yes\"\n"
      "window_width = -5\n"
      "[tool]\n"
      "when = 1979-05-27\n"
      "flags = [1, 2]\n");
  log::control::BeginCapture();
  ASSERT_TRUE(registry_.Load(path));
  log::control::EndCapture();
  // Only warnings are collected, so the count of two also shows that the undeclared keys raise
  // none.
  std::vector<std::string> warnings;
  for (const auto& line : log::control::CapturedLines())
    if (line.level == log::kWarning) warnings.push_back(line.text);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find(path.string() + ", line 3: Setting \"ui.fullscreen\""), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find(", line 4: Setting \"ui.window_width\" must be from 0 to 16384, not -5."),
            std::string::npos)
      << warnings[1];
  // Both settings read as their defaults, as if the two lines had not been there.
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "true");
  EXPECT_EQ(registry_.GetInt("ui.window_width"), 0);

  // The player changes one setting; everything else the file held stays as it was.
  ASSERT_TRUE(registry_.SetText("ui.window_width", "800"));
  ASSERT_TRUE(registry_.Save(path));
  // Only -5 is replaced, because only window_width was changed. The refused "yes" stays as the
  // player wrote it although the registry works with true, and the date and the array, which match
  // no declared setting, come through unchanged.
  EXPECT_EQ(Read(path),
            "mystery = 5\n"
            "[ui]\n"
            "fullscreen = \"yes\"\n"
            "window_width = 800\n"
            "[tool]\n"
            "when = 1979-05-27\n"
            "flags = [1, 2]\n");
}

TEST_F(SettingsRegistryTest, ASettingsOwnTestRefusesValuesWithItsReason) {
  // The value fits the text kind, so the refusal can only come from the check given to Declare.
  const auto refused = registry_.SetText("hid.keybind_b", "A!");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Setting \"hid.keybind_b\" must not shout.");
  EXPECT_EQ(registry_.GetText("hid.keybind_b"), "B");
  EXPECT_TRUE(registry_.SetText("hid.keybind_b", "A"));
}

// Saving changes only what changed, in place: the player's comments, order, spacing and spellings
// stay, a new key goes after the last line of its table, a table the file lacks goes at the end.
TEST_F(SettingsRegistryTest, SaveChangesOnlyWhatChangedInPlace) {
  // One round: load before, apply set in order, save, and expect exactly the bytes in after. The
  // text in what labels a failure.
  struct Case {
    const char* what;
    std::string before;
    std::vector<std::pair<const char*, const char*>> set;
    std::string after;
  };
  // In the first case 0x500 is not respelled as 1280, since its value did not change, and the new
  // window_height lands before the blank line that ends its table. In the inline case the é and ü
  // take two bytes each, so a position counted in characters would cut the line in the wrong
  // place. In the CRLF case the last line has no line end: it gets one first, and the added line
  // follows the file's own style.
  const Case cases[] = {
      {"comments, spacing and spellings stay",
       "# Player settings\n[ui]\nfullscreen = true    # start full screen\nwindow_width = 0x500\n\n[hid]\n"
       "# keys\nkeybind_a = 5\n\n[tool]\nx = 1\n",
       {{"ui.fullscreen", "false"}, {"ui.window_height", "720"}, {"hid.keybind_b", "Q \"quoted\""}},
       "# Player settings\n[ui]\nfullscreen = false    # start full screen\nwindow_width = 0x500\n"
       "window_height = 720\n\n[hid]\n# keys\nkeybind_a = 5\nkeybind_b = \"Q \\\"quoted\\\"\"\n\n[tool]\nx = 1\n"},
      {"a table the file lacks", "# only comments\n", {{"hid.keybind_a", "E"}},
       "# only comments\n\n[hid]\nkeybind_a = \"E\"\n"},
      {"dotted keys", "ui.fullscreen = true\n\n[hid]\nkeybind_a = 'A'\n", {{"ui.window_width", "960"}},
       "ui.fullscreen = true\nui.window_width = 960\n\n[hid]\nkeybind_a = 'A'\n"},
      {"an inline table, after text of several bytes a character", "ui = { \"é\" = \"ü\", fullscreen = true }\n",
       {{"ui.fullscreen", "false"}, {"ui.window_width", "800"}},
       "ui = { \"é\" = \"ü\", fullscreen = false, window_width = 800 }\n"},
      {"CRLF lines, no newline at the end", "[ui]\r\nfullscreen = true", {{"ui.window_width", "800"}},
       "[ui]\r\nfullscreen = true\r\nwindow_width = 800\r\n"},
      {"a table only a header inside it makes", "[ui.extra]\nx = 1\n", {{"ui.fullscreen", "false"}},
       "[ui.extra]\nx = 1\n\n[ui]\nfullscreen = false\n"},
      {"a key at the top, before the first header's comments", "# top\n\n# display\n[ui]\nfullscreen = true\n",
       {{"cache_root", "c"}}, "# top\n\ncache_root = \"c\"\n# display\n[ui]\nfullscreen = true\n"},
      {"an empty table and a multi-line array",
       "[hid]\n[ui]\nlist = [\n  1,\n]\n", {{"hid.keybind_a", "A"}, {"ui.fullscreen", "false"}},
       "[hid]\nkeybind_a = \"A\"\n[ui]\nlist = [\n  1,\n]\nfullscreen = false\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's registry would carry values and its picture of the file from one case into the
    // next, so each case starts with a new one.
    SettingsRegistry registry;
    Declare(registry);
    const auto path = Write(c.before);
    ASSERT_TRUE(registry.Load(path));
    for (const auto& [key, value] : c.set) ASSERT_TRUE(registry.SetText(key, value)) << key;
    log::control::BeginCapture();
    ASSERT_TRUE(registry.Save(path));
    log::control::EndCapture();
    EXPECT_EQ(Read(path), c.after);
    // This message marks the fallback that rewrites the whole file. Its absence shows that the
    // text was edited in place and did not merely come out the same.
    EXPECT_FALSE(log::control::Captured("written anew"));
    SettingsRegistry fresh;
    Declare(fresh);
    ASSERT_TRUE(fresh.Load(path));
    // Reading back proves that the edited text still parses and that escaping is undone, as for Q
    // "quoted".
    for (const auto& [key, value] : c.set) EXPECT_EQ(fresh.GetText(key), value) << key;
  }
}

TEST_F(SettingsRegistryTest, SaveWithNothingChangedWritesNothing) {
  // No file, nothing set: no file made.
  const auto path = dir_ / "settings.toml";
  ASSERT_TRUE(registry_.Load(path));
  ASSERT_TRUE(registry_.Save(path));
  EXPECT_FALSE(std::filesystem::exists(path));

  // A value changed and changed back is no change; the file keeps its bytes and its time.
  Write("[ui]\nfullscreen = false\n");
  // The file is dated an hour back so that a rewrite would show even where the file system stores
  // coarse times.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  // Read back instead of reusing the computed time, which the file system may have rounded.
  const auto written = std::filesystem::last_write_time(path);
  ASSERT_TRUE(registry_.Load(path));
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "true"));
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  ASSERT_TRUE(registry_.Save(path));
  EXPECT_EQ(std::filesystem::last_write_time(path), written);

  // After a save only later changes are written: the player's edit of another line since stays.
  ASSERT_TRUE(registry_.SetText("ui.window_width", "800"));
  ASSERT_TRUE(registry_.Save(path));
  // The registry still holds false for fullscreen while the file now says true. The values of the
  // last save are what changes are measured against, so this line does not count as changed and
  // the hand edit survives.
  Write("[ui]\nfullscreen = true # by hand\nwindow_width = 800\n");
  ASSERT_TRUE(registry_.SetText("ui.window_height", "600"));
  ASSERT_TRUE(registry_.Save(path));
  // Save works on the text the file holds at that moment, not on a remembered copy; otherwise the
  // comment "by hand" would be lost.
  EXPECT_EQ(Read(path), "[ui]\nfullscreen = true # by hand\nwindow_width = 800\nwindow_height = 600\n");
}

TEST_F(SettingsRegistryTest, ASettingTakenBackIsRemovedFromTheFile) {
  const auto path = Write("[ui]\nfullscreen = false # windowed\nwindow_width = 3\n");
  ASSERT_TRUE(registry_.Load(path));
  // Only the config file layer is cleared. The value then falls back to the default, and Save
  // takes that as a line to remove, trailing comment included.
  registry_.ClearLayerValue(SettingsRegistry::kLayerConfigFile, "ui.fullscreen");
  log::control::BeginCapture();
  ASSERT_TRUE(registry_.Save(path));
  log::control::EndCapture();
  EXPECT_EQ(Read(path), "[ui]\nwindow_width = 3\n");
  EXPECT_FALSE(log::control::Captured("written anew")) << "the line goes alone";

  // Inside braces the line cannot go alone: the file is written anew, with the same values.
  Write("# gone\nui = { fullscreen = false, window_width = 3 }\nmystery = 1\n");
  ASSERT_TRUE(registry_.Load(path));
  registry_.ClearLayerValue(SettingsRegistry::kLayerConfigFile, "ui.window_width");
  log::control::BeginCapture();
  ASSERT_TRUE(registry_.Save(path));
  log::control::EndCapture();
  EXPECT_TRUE(log::control::Captured("written anew"));
  // A rewritten file need not keep its layout, so this part compares values and not bytes.
  SettingsRegistry fresh;
  Declare(fresh);
  ASSERT_TRUE(fresh.Load(path));
  EXPECT_EQ(fresh.GetText("ui.fullscreen"), "false") << Read(path);
  EXPECT_EQ(fresh.GetText("ui.window_width"), "0") << Read(path);
  // An undeclared key has to survive the rewrite too, so Load must have kept it in the config file
  // layer.
  EXPECT_EQ(fresh.GetLayerText(SettingsRegistry::kLayerConfigFile, "mystery"), "1") << Read(path);
}

TEST(TomlTextEditorTest, KeysAndStringsAreQuotedWhenTheyMustBe) {
  EXPECT_EQ(TomlTextEditor::KeyText("keybind_a-2"), "keybind_a-2");
  EXPECT_EQ(TomlTextEditor::KeyText("odd key"), "\"odd key\"");
  // Unquoted, the dot would make this a key inside a table; the quotes keep it one name.
  EXPECT_EQ(TomlTextEditor::KeyText("ui.fullscreen"), "\"ui.fullscreen\"");
  EXPECT_EQ(TomlTextEditor::KeyText(""), "\"\"");
  EXPECT_EQ(TomlTextEditor::StringText("C:\\Games \"x\"\n\x01"), "\"C:\\\\Games \\\"x\\\"\\n\\u0001\"");
  TomlTextEditor editor("[odd]\n");
  // The path gives the table first and the key last. The value is TOML text already and goes in as
  // it stands, while the editor quotes the key itself.
  ASSERT_TRUE(editor.Set({"odd", "a key"}, "1"));
  EXPECT_EQ(editor.text(), "[odd]\n\"a key\" = 1\n");
}

TEST_F(SettingsRegistryTest, KeyWrittenWithADotInItsNameIsOneSettingWhenSavedAndReadBack) {
  // In TOML a quoted key with a dot is a single top-level key, yet the registry reads it as the
  // same setting that [ui] with fullscreen would give.
  const auto path = Write("\"ui.fullscreen\" = false\n\"odd.key\" = 3\n");
  ASSERT_TRUE(registry_.Load(path));
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "false");
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "true"));
  ASSERT_TRUE(registry_.Save(path));
  SettingsRegistry fresh;
  Declare(fresh);
  ASSERT_TRUE(fresh.Load(path));
  EXPECT_EQ(fresh.GetText("ui.fullscreen"), "true") << Read(path);
  EXPECT_EQ(fresh.GetLayerText(SettingsRegistry::kLayerConfigFile, "odd.key"), "3");
  // The existing quoted line is edited. Adding a [ui] table instead would leave the file with two
  // values for one setting.
  EXPECT_EQ(Read(path), "\"ui.fullscreen\" = true\n\"odd.key\" = 3\n");
}

TEST_F(SettingsRegistryTest, ASettingTheFileLeavesNoTableForIsNotSavedAsIfItWere) {
  // Here ui is a number, so the file cannot also hold a table of that name and fullscreen has
  // nowhere to go. Save has to report that, naming the setting, and not claim success.
  const std::string text = "ui = 5\n";
  const auto path = Write(text);
  ASSERT_TRUE(registry_.Load(path));
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  const auto saved = registry_.Save(path);
  ASSERT_FALSE(saved) << "the change cannot be written: " << Read(path);
  EXPECT_NE(saved.error().message.find("ui.fullscreen"), std::string::npos) << saved.error().message;
  EXPECT_EQ(Read(path), text) << "the player's file is left as it was";
}

TEST_F(SettingsRegistryTest, CommandLineOptionsMustBeDeclared) {
  // Both spellings are covered: the value as the next argument, and the value after an equals
  // sign.
  const char* good[] = {"p", "--game_data_root", "g", "--ui.window_width=960"};
  ASSERT_TRUE(registry_.ApplyCommandLine(CLIArgList::Parse(4, good)));
  EXPECT_EQ(registry_.GetText("game_data_root"), "g");
  EXPECT_EQ(registry_.GetInt("ui.window_width"), 960);

  const char* bad[] = {"p", "--gmae_data_root", "g"};
  auto result = registry_.ApplyCommandLine(CLIArgList::Parse(3, bad));
  ASSERT_FALSE(result);
  // The message repeats the option as it was typed, dashes included, so the misspelling is easy to
  // spot.
  EXPECT_NE(result.error().message.find("--gmae_data_root"), std::string::npos);
}

TEST_F(SettingsRegistryTest, BareOptionIsTrueOnlyForYesOrNoSettings) {
  ASSERT_TRUE(registry_.ApplyCommandLine(CLIArgList::Parse({"p", "--ui.fullscreen"})));
  EXPECT_EQ(registry_.GetLayerText(SettingsRegistry::kLayerCommandLine, "ui.fullscreen"), "true");
  for (const char* option : {"--game_data_root", "--ui.window_width"}) {
    // What follows the bare option starts with dashes, so it has to be read as the next option.
    // Taking it as the value would set game_data_root to "--cache_root=c".
    auto result = registry_.ApplyCommandLine(CLIArgList::Parse({"p", option, "--cache_root=c"}));
    ASSERT_FALSE(result) << option;
    EXPECT_EQ(result.error().message, std::string("Command-line option ") + option + " needs a value.");
  }
  // The refused option must not leave an empty or partial value behind in the command-line layer.
  EXPECT_FALSE(registry_.GetLayerText(SettingsRegistry::kLayerCommandLine, "game_data_root").has_value());
}

}  // namespace
}  // namespace quor
