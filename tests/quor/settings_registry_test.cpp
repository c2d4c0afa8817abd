#include "platform/quor/settings_registry.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace quor {
namespace {

class SettingsRegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("orvandel-settings-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    Declare(registry_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void Declare(SettingsRegistry& registry) {
    registry.Declare("ui.fullscreen", SettingKind::kBool, "true");
    registry.Declare("ui.window_width", SettingKind::kInt, "0");
    registry.Declare("hid.keybind_a", SettingKind::kText, "Space");
    DeclarePathSettings(registry);
  }

  std::filesystem::path dir_;
  SettingsRegistry registry_;
};

TEST_F(SettingsRegistryTest, HighestLayerWins) {
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "true");
  ASSERT_TRUE(registry_.SetText(SettingsRegistry::kLayerApplication, "ui.fullscreen", "false"));
  EXPECT_FALSE(registry_.GetBool("ui.fullscreen", true));
  ASSERT_TRUE(registry_.SetText(SettingsRegistry::kLayerCommandLine, "ui.fullscreen", "true"));
  EXPECT_TRUE(registry_.GetBool("ui.fullscreen"));
  // The player's change drops the command-line value so it takes effect at once.
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  EXPECT_FALSE(registry_.GetBool("ui.fullscreen", true));
  EXPECT_EQ(registry_.GetLayerText(SettingsRegistry::kLayerApplication, "ui.fullscreen"), "false");
}

TEST_F(SettingsRegistryTest, RejectsUnknownKeysAndBadValues) {
  struct Case {
    const char* key;
    const char* value;
  };
  for (Case c : {Case{"no.such", "1"}, Case{"ui.fullscreen", "yes"}, Case{"ui.window_width", "12px"},
                 Case{"ui.window_width", ""}}) {
    auto result = registry_.SetText(c.key, c.value);
    ASSERT_FALSE(result) << c.key << "=" << c.value;
    EXPECT_NE(result.error().message.find(c.key), std::string::npos);
  }
  EXPECT_FALSE(registry_.SetText(7, "ui.fullscreen", "true"));
  EXPECT_EQ(registry_.GetText("ui.window_width"), "0");
}

TEST_F(SettingsRegistryTest, SaveWritesTomlThatANewRegistryReadsBack) {
  ASSERT_TRUE(registry_.SetText("ui.fullscreen", "false"));
  ASSERT_TRUE(registry_.SetText("ui.window_width", "1280"));
  ASSERT_TRUE(registry_.SetText("hid.keybind_a", "Shift+A"));
  const auto path = dir_ / "nested" / "settings.toml";
  ASSERT_TRUE(registry_.Save(path));

  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("fullscreen = false"), std::string::npos) << text;
  EXPECT_NE(text.find("window_width = 1280"), std::string::npos) << text;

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
    std::ofstream out(path);
    out << "[ui]\nfullscreen = false\nwindow_width = = 3\n";
  }
  auto loaded = registry_.Load(path);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().message.find(path.string()), std::string::npos);
  EXPECT_NE(loaded.error().message.find("line 3"), std::string::npos) << loaded.error().message;
  EXPECT_EQ(registry_.GetText("ui.fullscreen"), "true");
  // A missing file is simply no values.
  EXPECT_TRUE(registry_.Load(dir_ / "absent.toml"));
}

TEST_F(SettingsRegistryTest, CommandLineOptionsMustBeDeclared) {
  const char* good[] = {"p", "--game_data_root", "g", "--ui.window_width=960"};
  ASSERT_TRUE(registry_.ApplyCommandLine(CLIArgList::Parse(4, good)));
  EXPECT_EQ(registry_.GetText("game_data_root"), "g");
  EXPECT_EQ(registry_.GetInt("ui.window_width"), 960);

  const char* bad[] = {"p", "--gmae_data_root", "g"};
  auto result = registry_.ApplyCommandLine(CLIArgList::Parse(3, bad));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("--gmae_data_root"), std::string::npos);
}

}  // namespace
}  // namespace quor
