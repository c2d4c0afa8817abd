// A level loaded through a preload list that leaves out files it shows: it is built all the same, and the log
// names each file left unprepared (so never drawn) once, with the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/background_loader.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "platform/quor/log_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/character_files.h"
#include "tests/support/level_order_files.h"
#include "tests/support/object_files.h"
#include "tests/support/region_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"

namespace {

struct Case {
  const char* description;
  bool objects;  // as world_files::AddSampleRun takes it
  std::vector<std::string> left_out;  // of the level's own list
  std::vector<std::string> reported;  // "model NAME" or "level geometry NAME"
};

// The sample run with a preload list for each level, `left_out` taken from the list of `description`.
void AddListedRun(archive_builder::ArchiveBuilder& b, const char* description, bool objects,
                  const std::vector<std::string>& left_out) {
  world_files::AddSampleRun(b, 7, objects);
  level_order_files::AddSampleLevelOrder(b, 7);
  b.Add(guest_data::kFrontEndParticleFileName, screen_files::BackgroundFileBytes({}), archive_builder::kStored, 7);
  b.Add(guest_data::kPreloadWeightsFileName, archive_builder::Bytes{0, 0, 0, 0}, archive_builder::kStored, 7);
  std::vector<std::vector<std::string>> lists = level_order_files::SamplePreloadNames(b, objects);
  const int level = b.FindFile(description) == b.FindFile(world_files::kSampleRunDescriptionName) ? 1 : 0;
  for (const std::string& name : left_out) std::erase(lists[static_cast<size_t>(level)], name);
  for (size_t i = 0; i < lists.size(); ++i) level_order_files::AddPreloadList(b, 7, static_cast<int>(i), lists[i]);
}

class LevelPreloadReportTest : public world_test::WorldTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    data_fault_control::ResetFaults();
    Start([](archive_builder::ArchiveBuilder& b) {
      AddListedRun(b, GetParam().description, GetParam().objects, GetParam().left_out);
    });
  }
};

TEST_P(LevelPreloadReportTest, TheLevelIsBuiltAndEachFileLeftUnpreparedIsNamedOnce) {
  const Case& c = GetParam();
  TitleState* title = GetTitleState();
  GameplayState* play = GetGameplayState();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(play, nullptr);
  title->loader = GameNew<BackgroundLoader>();  // the title's, deleted with it; its own list never ran
  LevelInfo level(Id(c.description));
  quor::log::control::BeginCapture();
  play->StartLoading(&level, nullptr);
  play->FinishLoading();
  ASSERT_TRUE(play->IsWorldReady());

  const std::string list = level.fileId == Id(world_files::kSampleRunDescriptionName) ? "level01.pre" : "level00.pre";
  std::vector<std::string> said;
  for (const auto& line : quor::log::control::CapturedLines())
    if (line.text.find("is not in the preload list") != std::string::npos) said.push_back(line.text);
  quor::log::control::EndCapture();
  std::vector<std::string> expected;
  for (const std::string& what : c.reported) {
    const std::string name = what.substr(what.rfind(' ') + 1);
    expected.push_back("Level: the " + what.substr(0, what.rfind(' ')) + " \"" + name + "\" (file " +
                       std::to_string(Id(name.c_str())) + ") is not in the preload list \"" + list +
                       "\", so it is not drawn");
  }
  std::sort(said.begin(), said.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(said, expected);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, LevelPreloadReportTest,
    ::testing::Values(
        Case{level_files::kSampleDescriptionName, false, {}, {}},
        Case{level_files::kSampleDescriptionName, true, {}, {}},
        Case{level_files::kSampleDescriptionName, false,
             {region_files::kLevelGeometryName},
             {std::string("level geometry ") + region_files::kLevelGeometryName}},
        // Two characters show the runner: it is said once.
        Case{world_files::kSampleRunDescriptionName, false,
             {character_files::kRunnerModelName},
             {std::string("model ") + character_files::kRunnerModelName}},
        // Each object model shown once or many times.
        Case{level_files::kSampleDescriptionName, true,
             {object_files::kShotModelName, object_files::kSlabModelName, object_files::kBlockModelName},
             {std::string("model ") + object_files::kShotModelName, std::string("model ") + object_files::kSlabModelName,
              std::string("model ") + object_files::kBlockModelName}}));

class PreloadCancelTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    data_fault_control::ResetFaults();
    Start([](archive_builder::ArchiveBuilder& b) { AddListedRun(b, level_files::kSampleDescriptionName, false, {}); });
  }
  // How many of the files are in each preload state (none, loaded, prepared).
  static std::vector<int> States(const BackgroundLoader& loader, const std::vector<int32_t>& files) {
    std::vector<int> counts(3, 0);
    for (int32_t file : files) ++counts[loader.entry(file).state];
    return counts;
  }
};

// A load dropped while its preload runs (play left on the transition page) prepares nothing of what the
// loading thread read; the next load of the level does.
TEST_F(PreloadCancelTest, ALoadDroppedDuringItsPreloadPreparesNothing) {
  TitleState* title = GetTitleState();
  GameplayState* play = GetGameplayState();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(play, nullptr);
  title->loader = GameNew<BackgroundLoader>();  // the title's, deleted with it
  BackgroundLoader* loader = title->loader;
  LevelInfo level(Id(level_files::kSampleDescriptionName));
  play->StartLoading(&level, nullptr);
  for (int i = 0; i < 10000 && !loader->IsLoaded(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(loader->IsLoaded());
  std::vector<int32_t> listed;
  for (int32_t i = 0; i < loader->list_count(); ++i) listed.push_back(loader->listed(i));
  ASSERT_FALSE(listed.empty());
  const int count = static_cast<int>(listed.size());
  ASSERT_EQ(States(*loader, listed), (std::vector<int>{0, count, 0}));
  play->CancelLoad();
  EXPECT_EQ(play->loading, 0);
  EXPECT_EQ(play->pendingHolder, nullptr);
  EXPECT_EQ(States(*loader, listed), (std::vector<int>{0, count, 0}));
  play->StartLoading(&level, nullptr);
  play->FinishLoading();
  ASSERT_TRUE(play->IsWorldReady());
  EXPECT_EQ(States(*loader, listed), (std::vector<int>{0, 0, count}));
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
