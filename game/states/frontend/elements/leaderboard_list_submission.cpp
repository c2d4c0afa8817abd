// The leaderboard list's statistics submission: the saved results of slots 0 and 1 to the views of
// their saved slots, in one session whose end, leave and delete always follow; never while the world's
// session thread writes its own.
#include "game/framework/engine.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/world/world_results.h"

bool LeaderboardList::SubmitStats() {
  // Only the main thread starts the world's session thread, so it cannot begin while this one runs.
  if (SessionStatsThreadState() != 0) return false;
  Engine* engine = GetEngineOrNull();
  StorageManager* storage = engine != nullptr ? engine->storage_manager() : nullptr;
  const ProgressData* records[2] = {storage != nullptr ? storage->GetProgress(0) : nullptr,
                                    storage != nullptr ? storage->GetProgress(1) : nullptr};
  // Block A of both slots back to back (the times), then block B (the scores).
  uint32_t times[2 * kRankedStatsEntries] = {};
  uint32_t scores[2 * kRankedStatsEntries] = {};
  for (int slot = 0; slot < 2; ++slot)
    if (records[slot] != nullptr)
      FillRankedStats(*records[slot], times + slot * kRankedStatsEntries, scores + slot * kRankedStatsEntries);
  LiveServices::CreateSession();
  LiveServices::JoinSessionLocal();
  LiveServices::StartSession();
  if (records[0] != nullptr && records[1] != nullptr) {
    LiveServices::WriteSessionStatsAllViews(times, scores, records[0]->uploaded_rows);
  } else {
    for (int slot = 0; slot < 2; ++slot) {
      if (records[slot] == nullptr) continue;
      LiveServices::WriteSessionStats(times + slot * kRankedStatsEntries, scores + slot * kRankedStatsEntries,
                                      LeaderboardViewForSelector(records[slot]->saved_slot),
                                      records[slot]->uploaded_rows);
    }
  }
  LiveServices::EndSession();
  LiveServices::LeaveSessionLocal();
  LiveServices::DeleteSession();
  return true;
}
