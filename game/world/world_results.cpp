// The level's score and the results filed when a level ends.
#include "game/world/world_results.h"

#include <algorithm>
#include <cmath>

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kLastLevel = 20;
constexpr int32_t kLastLevelAchievement = 11;
constexpr int32_t kFlawlessAchievement = 12;
constexpr int32_t kHardMode = 2;

// Truncated toward zero; 2^31 - 1 and above the largest value, NaN and below -2^31 the smallest.
int64_t Truncate(double value) {
  // The comparison is negated so that NaN, which fails every comparison, ends here too. Both
  // limits are tested before the cast, as casting a double that does not fit is undefined.
  if (!(value > -2147483649.0)) return INT32_MIN;
  if (value >= 2147483647.0) return INT32_MAX;
  return static_cast<int64_t>(value);
}

}  // namespace

int32_t World::ComputeLevelScore(uint8_t completed) {
  if (levelInfo == nullptr || stats == nullptr) return 0;
  const double base = guest_data::kScoreBaseFactor * levelInfo->scoreScale;
  // The time played is counted in steps, so the par time is multiplied by 60. A par time of 120
  // gives 7200 steps: 6000 played leaves 1200, and 8000 played is raised to 0 below.
  int64_t time_bonus = int64_t{levelInfo->parTime} * 60 - stats->words[0];
  if (time_bonus < 0) time_bonus = 0;
  const int64_t time_term = Truncate(static_cast<double>(time_bonus) * base * guest_data::kScoreTimeFactor);
  const int64_t count_term = Truncate(stats->words[5] * base * guest_data::kScoreCountFactor);
  int64_t rewards = 0;
  const int32_t listed = level != nullptr ? level->typeCounts[kCharacterTypeCode] : 0;
  for (int32_t i = 0; i < listed; ++i) {
    auto* c = static_cast<Character*>(level->typeLists[kCharacterTypeCode][i]);
    if (Character::IsOpposingSide(c, player) != 0) rewards += c->defeatValue;
  }
  // The values are added as integers and scaled once, so a fraction is dropped once and not for
  // each character.
  const int64_t opponent_term = Truncate(static_cast<double>(rewards) * base);
  int64_t score = opponent_term + count_term;
  // An unfinished level is scored on opponents and count alone. The sum is kept in 64 bits so that
  // it can be clamped before it is narrowed.
  if (completed != 0) score += int64_t{levelInfo->completionBonus} - time_term;
  // The sum of the terms stays a 32-bit score.
  return static_cast<int32_t>(std::clamp<int64_t>(score, INT32_MIN, INT32_MAX));
}

void SubmitLevelResults(World* world) {
  if (world == nullptr || world->progress == nullptr || world->levelInfo == nullptr) return;
  // The score must be in the stats before the merge, which is given them as a whole.
  world->stats->words[1] = world->ComputeLevelScore(0);
  GetLevelStateServices().MergeBestRecords(world->progress, world->levelInfo->index, *world->stats, 1);
  StartSessionStatsThread(world->progress);
}

void SubmitCompletedLevelResults(World* world) {
  if (world == nullptr) return;
  ProgressData* progress = world->progress;
  const int32_t level = world->levelInfo != nullptr ? world->levelInfo->index : -1;
  if (progress != nullptr && level != -1) {
    LevelStateServices& states = GetLevelStateServices();
    const int32_t mode = ProgressMode(progress);
    // A missing player counts as not kind 4, so this is true only with a real kind-4 player.
    const bool kind4 = world->IsPlayerNotKind4() == 0;
    if (kind4) {
      world->stats->words[1] = world->ComputeLevelScore(1);
      states.MergeBestRecords(progress, level, *world->stats, mode != 0 ? 1 : 0);
      if (mode == 0) states.SaveProgressCheckpoint(progress, world);
      // In mode 2 the session thread starts only after level 20: completing level 5 starts none.
      // In other modes each level completed by a kind-4 player starts it. It works on a copy of
      // the record, so the merge has to come first.
      if (!(mode == kHardMode && level != kLastLevel)) StartSessionStatsThread(progress);
    } else {
      // The level counts as played: its time column 1 leaves it out of the column sums.
      progress->SetStat(level, 0, 1);
    }
    // In mode 0 a player of another kind does not move the record on to the next level. When there
    // is no next level, the header word keeps its value.
    if (kind4 || mode != 0) {
      const int32_t next = states.GetNextLevelIndex(world->levelInfo);
      if (next != -1) progress->SetHeaderWord(static_cast<uint32_t>(next));
    }
    if (level == kLastLevel) {
      world->AwardAchievement(kLastLevelAchievement);
      // The sum is read after the merge above, so a kind-4 player's result for this last level is
      // already part of it.
      if (mode == kHardMode && progress->SumColumn(2, -1) == 0) world->AwardAchievement(kFlawlessAchievement);
      if (StorageManager* storage = states.GetStorageManager()) {
        // The flag is set before the save worker starts, so that it is in place when the worker
        // runs.
        storage->SetSlotFlagA(1, mode);
        storage->StartSaveWorker();
      }
    }
    // AwardAchievement starts the thread only for a bit that is newly set. This call covers the
    // other levels and achievements that were already awarded.
    world->StartAchievementThread();
  }
  world->levelFinished = 1;
}
