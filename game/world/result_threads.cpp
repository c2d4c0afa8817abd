// The two online threads of the level results: the session statistics thread, which writes the game's
// totals when they beat the player's stored rating, and the world's achievement thread.
#include <atomic>

#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"
#include "game/world/world_results.h"
#include "platform/sdk/sys/sys.h"
#include "platform/sdk/sys/sys_user.h"

namespace {

constexpr uint32_t kThreadStack = 0x10000;
constexpr uint32_t kSessionStarted = 2;

std::atomic<uint32_t> gSessionRunning{0};
SysHandle gSessionThread = kSysNullHandle;
ProgressData* gSessionCopy = nullptr;

bool StatusOk() {
  const uint32_t status = LiveServices::gLastStatus.load();
  return status == LiveServices::kStatusSuccess || status == LiveServices::kStatusPending;
}

bool ActiveUserOnline() {
  const int32_t user = LiveServices::gActiveUser.load();
  return user >= 0 && user < 32 && (LiveServices::gOnlineBits.load() & (uint32_t{1} << user)) != 0;
}

// The session's calls in order, each followed by the status test; false at the first that failed.
bool WriteTotals(const ProgressData& p, uint32_t view) {
  LiveServices::CreateSession();
  if (!StatusOk()) return false;
  LiveServices::JoinSessionLocal();
  if (!StatusOk()) return false;
  LiveServices::StartSession();
  if (!StatusOk()) return false;
  uint32_t times[kRankedStatsEntries];
  uint32_t scores[kRankedStatsEntries];
  FillRankedStats(p, times, scores);
  LiveServices::WriteSessionStats(times, scores, view, p.uploaded_rows);
  if (!StatusOk()) return false;
  LiveServices::EndSession();
  if (!StatusOk()) return false;
  LiveServices::LeaveSessionLocal();
  if (!StatusOk()) return false;
  LiveServices::DeleteSession();
  return StatusOk();
}

}  // namespace

uint32_t LeaderboardViewForSelector(const int32_t& slot) {
  switch (slot) {
    case 0:
      return 2;
    case 1:
      return 4;
    case 2:
      return 5;
    default:
      return 0;
  }
}

void FillRankedStats(const ProgressData& p, uint32_t* times, uint32_t* scores) {
  times[0] = p.SumColumn(0, -1);
  scores[0] = p.SumColumn(1, -1);
  LevelStateServices& states = GetLevelStateServices();
  int found = 1;
  // A level table with fewer ranked levels leaves the remaining entries 0.
  for (int level = 0; level < ProgressData::kRows && found < kRankedStatsEntries; ++level) {
    if (states.IsScoredLevel(level) == 0) continue;
    times[found] = p.GetStat(level, 0);
    scores[found] = p.GetStat(level, 1);
    ++found;
  }
  for (; found < kRankedStatsEntries; ++found) times[found] = scores[found] = 0;
}

void StartSessionStatsThread(ProgressData* progress) {
  if (progress == nullptr || gSessionRunning.load() != 0) return;
  if (gSessionThread != kSysNullHandle) {
    Sys_CloseHandle(gSessionThread);
    gSessionThread = kSysNullHandle;
  }
  if (gSessionCopy == nullptr) gSessionCopy = new ProgressData;
  gSessionCopy->CopyFrom(progress);
  gSessionRunning.store(kSessionStarted);
  gSessionThread = Sys_CreateThread(kThreadStack, SessionStatsThread, gSessionCopy, nullptr);
}

uint32_t SessionStatsThread(void* progress_copy) {
  const ProgressData& p = *static_cast<const ProgressData*>(progress_copy);
  if (ActiveUserOnline()) {
    const uint32_t total_time = p.SumColumn(0, -1);
    const uint32_t total_score = p.SumColumn(1, -1);
    const uint32_t view = LeaderboardViewForSelector(p.saved_slot);
    LiveServices::ReadOwnStats(nullptr);
    // A failed step ends this submission only: the word is cleared below, so the next level's results
    // (when the service answers again) are still written.
    const bool read = StatusOk();
    const int64_t rating = LiveServices::GetOwnRating(view);
    const bool better = rating < int64_t{total_score} ||
                        (rating == int64_t{total_score} && LiveServices::GetOwnFirstColumn(view) > total_time);
    if (read && better) WriteTotals(p, view);
  }
  gSessionRunning.store(0);
  return 0;
}

uint32_t SessionStatsThreadState() { return gSessionRunning.load(); }

void ResetSessionStatsThread() {
  if (gSessionThread != kSysNullHandle) {
    Sys_WaitForSingleObject(gSessionThread, kSysInfinite);
    Sys_CloseHandle(gSessionThread);
    gSessionThread = kSysNullHandle;
  }
  delete gSessionCopy;
  gSessionCopy = nullptr;
  gSessionRunning.store(0);
}

void World::StartAchievementThread() {
  if (achievementThreadRunning.load() == 1) return;
  // A thread that ended is closed before the next starts (the step closes it too).
  if (achievementThread != kSysNullHandle) {
    Sys_WaitForSingleObject(achievementThread, kSysInfinite);
    Sys_CloseHandle(achievementThread);
    achievementThread = kSysNullHandle;
  }
  achievementWriteMask = achievementMask;
  achievementThreadRunning.store(1);
  achievementThread = Sys_CreateThread(kThreadStack, AchievementWriteThread, this, nullptr);
}

uint32_t AchievementWriteThread(void* world_argument) {
  auto* world = static_cast<World*>(world_argument);
  SysOverlapped request{};
  request.event = Sys_CreateEvent(false, false);
  const int32_t active = LiveServices::gActiveUser.load();
  const uint32_t user = active >= 0 ? static_cast<uint32_t>(active) : 0;
  SysAchievementEntry entries[32];
  uint32_t count = 0;
  for (uint32_t b = 0; b < 32; ++b) {
    if ((world->achievementWriteMask & (uint32_t{1} << b)) != 0) entries[count++] = {user, b};
  }
  // Any failure is reported (the awarded bits stay set, so the next award writes them again).
  bool written = true;
  if (count > 0) {
    const uint32_t started = Sys_UserWriteAchievements(count, entries, &request);
    uint32_t length = 0;
    written = started == kSysErrorIoPending ? Sys_GetOverlappedResult(&request, &length, true) : started == 0;
  }
  if (!written) world->achievementWriteFailed.store(1);
  Sys_CloseHandle(request.event);
  world->achievementThreadRunning.store(0);
  return 0;
}
