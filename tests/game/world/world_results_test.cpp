// The level's results: the score, what a lost and a completed level file into the progress record, the
// session statistics thread against the local online service, and the achievement thread with a write
// that fails and a world destroyed while it runs.
#include "game/world/world_results.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/character/character.h"
#include "game/framework/engine.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/world/level.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"
#include "platform/quor/kernel/async_request.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/game/world/world_motion_fixture.h"

namespace k = quor::kernel;

namespace {

constexpr int32_t U = 0x10000;

// The states' side of the results: what was merged, kept and shown.
class RecordingStates : public LevelStateServices {
 public:
  int32_t GetNextLevelIndex(const LevelInfo*) override { return next; }
  uint8_t IsScoredLevel(int32_t level_index) override { return level_index == 1 || level_index == 3 ? 1 : 0; }
  void MergeBestRecords(ProgressData* progress, int32_t level, LevelResultRecord& results, uint8_t flag) override {
    merges.push_back(level * 10 + flag);
    // The columns that reach the totals: time and score.
    progress->SetStat(level, 0, static_cast<uint32_t>(results.words[0]));
    progress->SetStat(level, 1, static_cast<uint32_t>(results.words[1]));
  }
  void SaveProgressCheckpoint(ProgressData*, World*) override { ++checkpoints; }
  void PushOverlayScreen(int32_t screen, int32_t argument) override { screens.push_back({screen, argument}); }
  int32_t next = -1;
  std::vector<int32_t> merges;
  int checkpoints = 0;
  std::vector<std::pair<int32_t, int32_t>> screens;
};

class WorldResultsTest : public world_test::OnlineWorldTest {
 protected:
  LevelStateServices* states() override { return &states_; }
  World& Build() {
    StartWorld();
    PumpSignIn();
    progress_ = &progress_record_;
    World& world = MakeWorld();
    EXPECT_TRUE(LoadParts(world));
    info_->index = 5;
    info_->scoreScale = 2;
    info_->parTime = 100;  // 6,000 steps
    info_->completionBonus = 500;
    return world;
  }
  Character& AddCharacter(World& world, int32_t kind, int32_t side, int32_t reward) {
    auto* c = new Character(3, &world);
    c->kind = kind;
    c->side = side;
    c->defeatValue = reward;
    EXPECT_TRUE(world.level->AddEntity(c));
    c->typeCode = kCharacterTypeCode;
    return *c;
  }
  // The player (kind 4, side -1), two opponents worth 10 and 20 and one ally worth 40.
  void AddCast(World& world) {
    world.player = &AddCharacter(world, 4, -1, 0);
    AddCharacter(world, 5, 1, 10);
    AddCharacter(world, 5, 1, 20);
    AddCharacter(world, 5, -1, 40);
    world.level->FinishLoading();
  }
  // (For up to ten seconds: a loaded machine can be slow to run the thread.)
  static void WaitForSession() {
    for (int i = 0; i < 10000 && SessionStatsThreadState() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  static void WaitForAchievements(World& world) {
    for (int i = 0; i < 10000 && world.achievementThreadRunning.load() != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  RecordingStates states_;
  ProgressData progress_record_;
};

TEST_F(WorldResultsTest, TheScoreAddsOpponentsPickupsAndForACompletedLevelItsBonusAndTime) {
  World& world = Build();
  AddCast(world);
  world.stats->words[5] = 3;
  struct Case {
    const char* what;
    int32_t time;
    uint8_t completed;
    int32_t score;
  };
  // base 2: opponents 30 x 2 = 60, pickups 3 x 2 x 10 = 60; the time term is 2 x (6000 - time) x -0.01.
  const Case cases[] = {
      {"lost at once", 0, 0, 120},
      {"completed over par", 7000, 1, 620},
      {"completed at par", 6000, 1, 620},
      {"completed quickly", 1000, 1, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    world.stats->words[0] = c.time;
    EXPECT_EQ(world.ComputeLevelScore(c.completed), c.score);
  }
  // A term beyond 32 bits is held to the largest score, and so is their sum.
  world.stats->words[5] = 0x7FFFFFFF;
  EXPECT_EQ(world.ComputeLevelScore(1), 0x7FFFFFFF);
  world.stats->words[5] = -0x7FFFFFFF;
  EXPECT_EQ(world.ComputeLevelScore(0), -0x7FFFFFFF - 1 + 60);  // the term held to the smallest
  // Without its level the world scores its pickups alone.
  world.stats->words[5] = 3;
  Level* level = world.level;
  world.level = nullptr;
  EXPECT_EQ(world.ComputeLevelScore(0), 60);
  world.level = level;
}

TEST_F(WorldResultsTest, ALostLevelMergesItsScoreAndStartsTheSessionThread) {
  World& world = Build();
  AddCast(world);
  world.stats->words[0] = 900;
  SubmitLevelResults(&world);
  EXPECT_EQ(world.stats->words[1], 60);  // the opponents only
  EXPECT_EQ(states_.merges, (std::vector<int32_t>{51}));
  WaitForSession();
  EXPECT_EQ(SessionStatsThreadState(), 0u);
  // Without a progress record nothing is read or started.
  states_.merges.clear();
  world.progress = nullptr;
  SubmitLevelResults(&world);
  EXPECT_TRUE(states_.merges.empty());
}

TEST_F(WorldResultsTest, ACompletedLevelFilesItsResultsByModeAndPlayer) {
  World& world = Build();
  AddCast(world);
  struct Case {
    const char* what;
    int32_t mode, level, player_kind, next;
    std::vector<int32_t> merges;
    int checkpoints;
    uint32_t header, time_column, achievements;
  };
  const Case cases[] = {
      {"mode 0", 0, 5, 4, 6, {50}, 1, 6, 0, 0},
      {"mode 2", 2, 5, 4, 6, {51}, 0, 6, 0, 0},
      {"another player in mode 0", 0, 5, 5, 6, {}, 0, 99, 1, 0},
      {"another player in mode 1", 1, 5, 5, 6, {}, 0, 6, 1, 0},
      {"the last level in mode 2", 2, 20, 4, -1, {201}, 0, 99, 0, (1u << 11) | (1u << 12)},
      {"the last level in mode 0", 0, 20, 4, -1, {200}, 1, 99, 0, 1u << 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    states_.merges.clear();
    states_.checkpoints = 0;
    states_.next = c.next;
    progress_record_.ClearStats(true);
    progress_record_.saved_slot = c.mode;
    progress_record_.header_word = 99;
    info_->index = c.level;
    world.player->kind = c.player_kind;
    world.achievementMask = 0;
    world.levelFinished = 0;
    SubmitCompletedLevelResults(&world);
    EXPECT_EQ(states_.merges, c.merges);
    EXPECT_EQ(states_.checkpoints, c.checkpoints);
    EXPECT_EQ(progress_record_.header_word, c.header);
    if (c.time_column == 1) {
      EXPECT_EQ(progress_record_.GetStat(c.level, 0), 1u);
    }
    EXPECT_EQ(world.achievementMask, c.achievements);
    EXPECT_EQ(world.levelFinished, 1);
    WaitForAchievements(world);
    WaitForSession();
  }
  // The last level sets its mode's options flag; without a progress record only the finish is marked.
  EXPECT_EQ(GetEngine()->storage_manager()->GetOptions()->slot0_flag_a, 1);
  world.progress = nullptr;
  world.levelFinished = 0;
  states_.merges.clear();
  SubmitCompletedLevelResults(&world);
  EXPECT_EQ(world.levelFinished, 1);
  EXPECT_TRUE(states_.merges.empty());
}

TEST_F(WorldResultsTest, TheSessionThreadWritesTotalsThatBeatTheStoredRating) {
  World& world = Build();
  ASSERT_EQ(LiveServices::gActiveUser.load(), 0);
  const uint64_t self = Sys_UserGetXuid(0);
  // Levels 1 and 3 are scored: times 300 and 500, scores 40 and 60; mode 1 reads view 4.
  progress_record_.saved_slot = 1;
  progress_record_.uploaded_rows = 0b101;
  progress_record_.SetStat(1, 0, 300);
  progress_record_.SetStat(1, 1, 40);
  progress_record_.SetStat(3, 0, 500);
  progress_record_.SetStat(3, 1, 60);
  sdk::online::ClearRecordedCalls();
  StartSessionStatsThread(&progress_record_);
  // The main thread may change its record at once: the thread reads its own copy.
  progress_record_.SetStat(3, 1, 9999);
  WaitForSession();
  ASSERT_EQ(SessionStatsThreadState(), 0u);
  const auto row = sdk::online::LeaderboardRow(4, self);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->rating, 100);
  // The total time, and each scored level's time and score in level order (entry k at 2k - 2, 2k - 1).
  LiveServices::ReadOwnStats(nullptr);
  EXPECT_EQ(LiveServices::GetOwnFirstColumn(4), 800u);
  LiveServices::ReadStatsDetail(4, self);
  EXPECT_EQ(LiveServices::GetDetailColumn(0, 0), 300u);
  EXPECT_EQ(LiveServices::GetDetailColumn(1, 1), 40u);
  EXPECT_EQ(LiveServices::GetDetailColumn(2, 0), 500u);
  EXPECT_EQ(LiveServices::GetDetailColumn(3, 1), 60u);
  // An equal score with a longer total time is not better: nothing more is written.
  progress_record_.SetStat(3, 1, 60);
  progress_record_.SetStat(3, 0, 800);
  sdk::online::ClearRecordedCalls();
  StartSessionStatsThread(&progress_record_);
  WaitForSession();
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_NE(call.call, "SessionWriteStats");
  (void)world;
}

TEST_F(WorldResultsTest, AFailedSessionStepEndsOnlyThatSubmission) {
  Build();
  const uint64_t self = Sys_UserGetXuid(0);
  progress_record_.SetStat(1, 0, 300);
  uint32_t score = 40;
  for (const char* step : {"ReadStats", "SessionCreate", "SessionJoin", "SessionStart", "SessionWriteStats"}) {
    SCOPED_TRACE(step);
    score += 10;  // each round beats the stored rating
    progress_record_.SetStat(1, 1, score);
    sdk::online::FailNextCall(step, 1627);
    StartSessionStatsThread(&progress_record_);
    WaitForSession();
    ASSERT_EQ(SessionStatsThreadState(), 0u);
    const auto before = sdk::online::LeaderboardRow(2, self);
    EXPECT_TRUE(!before.has_value() || before->rating != score);
    // The next level's results are written once the service answers again.
    StartSessionStatsThread(&progress_record_);
    WaitForSession();
    const auto row = sdk::online::LeaderboardRow(2, self);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->rating, score);
  }
}

TEST_F(WorldResultsTest, AchievementsAreWrittenOnTheirThreadAndAFailureIsShownByTheStep) {
  World& world = Build();
  // With nothing awarded nothing is written, and nothing has failed.
  world.StartAchievementThread();
  WaitForAchievements(world);
  world.Update();
  EXPECT_TRUE(k::WrittenAchievements().empty());
  EXPECT_TRUE(states_.screens.empty());
  world.AwardAchievement(3);
  world.AwardAchievement(3);  // once only
  WaitForAchievements(world);
  using Written = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(k::WrittenAchievements(), (Written{{0, 3}}));
  EXPECT_NE(world.achievementThread, kSysNullHandle);
  world.Update();
  EXPECT_EQ(world.achievementThread, kSysNullHandle);  // closed by the step once it ended
  EXPECT_TRUE(states_.screens.empty());

  // Any failed write is shown, from the main thread's next step; the bits stay for the next write.
  for (uint32_t status : {1627u, 5u}) {
    SCOPED_TRACE(status);
    k::FailAchievementWrites(status);
    world.AwardAchievement(status == 1627u ? 7 : 9);
    WaitForAchievements(world);
    EXPECT_TRUE(states_.screens.empty());
    world.Update();
    ASSERT_EQ(states_.screens.size(), 1u);
    EXPECT_EQ(states_.screens[0].second, -1);
    states_.screens.clear();
  }
  k::FailAchievementWrites(0);
  world.AwardAchievement(1);
  WaitForAchievements(world);
  const auto written = k::WrittenAchievements();
  ASSERT_GE(written.size(), 4u);
  EXPECT_EQ(Written(written.end() - 4, written.end()), (Written{{0, 1}, {0, 3}, {0, 7}, {0, 9}}));
}

TEST_F(WorldResultsTest, AnAwardWhileTheThreadRunsIsWrittenByTheNextAndTheWorldWaitsForIt) {
  World& world = Build();
  k::HoldRequests(k::kRequestProfile);
  world.AwardAchievement(2);
  world.AwardAchievement(4);  // the thread runs: no second one, no new mask for it
  for (int i = 0; i < 500 && k::PendingRequestCount(k::kRequestProfile) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(k::PendingRequestCount(k::kRequestProfile), 1u);
  EXPECT_EQ(world.achievementThreadRunning.load(), 1u);
  // The world is destroyed while its thread waits: the destruction waits for it.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    k::CompletePendingRequests(k::kRequestProfile);
  });
  world.Destroy();
  release.join();
  k::HoldRequests(0);
  EXPECT_EQ(world.achievementThread, kSysNullHandle);
  using Written = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(k::WrittenAchievements(), (Written{{0, 2}}));
}

}  // namespace
