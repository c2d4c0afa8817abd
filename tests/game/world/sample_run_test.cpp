// The sample run end to end: the level built from its files, 600 fixed steps with frames, the camera on
// the player, the guard's command list running to its end, the pools timing out, and the completed
// level's results reaching the local online store.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "game/character/character.h"
#include "game/framework/engine.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/world/camera.h"
#include "game/world/level_construction.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"
#include "game/world/world_results.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/game/world/world_motion_fixture.h"
#include "tests/support/world_files.h"

namespace k = quor::kernel;

namespace {

// A front end that merges a level's time and score into its row.
class MergingStates : public LevelStateServices {
 public:
  void MergeBestRecords(ProgressData* progress, int32_t level, LevelResultRecord& results, uint8_t) override {
    progress->SetStat(level, 0, static_cast<uint32_t>(results.words[0]));
    progress->SetStat(level, 1, static_cast<uint32_t>(results.words[1]));
  }
};

class SampleRunTest : public world_test::OnlineWorldTest {
 protected:
  LevelStateServices* states() override { return &states_; }
  MergingStates states_;
  ProgressData progress_record_;
};

TEST_F(SampleRunTest, TheSampleLevelPlaysSixHundredStepsAndFilesItsResults) {
  render_test::ModelEngineTest::Start([](archive_builder::ArchiveBuilder& b) { world_files::AddSampleRun(b, 7); });
  PumpSignIn();
  ASSERT_EQ(LiveServices::gActiveUser.load(), 0);
  progress_ = &progress_record_;
  World& world = MakeWorld(world_files::kSampleRunDescriptionName);
  info_->index = 2;
  info_->scoreScale = 1;
  info_->parTime = 60;
  info_->completionBonus = 1000;
  int calls = 0;
  while (world.IsLevelBuilt() == 0 && calls++ < 100) BuildLevelStep(&world);
  ASSERT_EQ(world.IsLevelBuilt(), 1);
  auto* guard = static_cast<Character*>(world.FindEntityByName("guard"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(guard->commandList, nullptr);
  Entity* exit = world.FindEntityByName("exit");
  ASSERT_EQ(exit->visible, 0);

  bool effect_ran = false, flash_ran = false;
  int frames_drawn = 0;
  for (int step = 1; step <= 600; ++step) {
    world.Update();
    effect_ran = effect_ran || world.effectTimers[0] > 0;
    flash_ran = flash_ran || world.flashTimers[0] >= 0;
    if (step % 4 == 0) {
      world.Render(renderer_);
      frames_drawn += world.Draw(renderer_);
    }
  }
  EXPECT_EQ(world.stepCount, 600u);
  EXPECT_EQ(world.stats->words[0], 600);
  EXPECT_EQ(frames_drawn, 150);
  // The camera follows the player in its region.
  EXPECT_EQ(world.camera->followedEntity, world.player);
  EXPECT_EQ(world.camera->region, world.FindEntityByName("room_a"));
  // The guard's list ran to its end: the exit is on, the list is gone and nothing points at it.
  EXPECT_EQ(exit->visible, 1);
  EXPECT_EQ(guard->commandList, nullptr);
  EXPECT_EQ(guard->link(), world.GetValueForCharacterMode(guard));
  // Its effect and flash started and timed out.
  EXPECT_TRUE(effect_ran);
  EXPECT_TRUE(flash_ran);
  EXPECT_EQ(world.effectTimers[0], 0);
  EXPECT_EQ(world.flashTimers[0], -1);

  // The completed level: 600 steps under a par of 3,600, so the time term adds to the bonus.
  const uint64_t self = Sys_UserGetXuid(0);
  SubmitCompletedLevelResults(&world);
  EXPECT_EQ(world.levelFinished, 1);
  const int32_t score = world.stats->words[1];
  EXPECT_EQ(score, 1000 + 30);
  for (int i = 0; i < 2000 && SessionStatsThreadState() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(SessionStatsThreadState(), 0u);
  const auto row = sdk::online::LeaderboardRow(2, self);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->rating, score);
}

}  // namespace
