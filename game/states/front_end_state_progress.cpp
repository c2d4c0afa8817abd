// The front end's level order, time limit and run operations over the working progress record.
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/states/front_end_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/states/title_state.h"
#include "game/states/gameplay_state.h"

namespace {

// With rows counted from 0, the last row has no successor, so GetNextLevel stops there and
// ContinueRun never resumes beyond it.
constexpr int32_t kLastRow = kLevelOrderRows - 1;
constexpr int32_t kFirstLevelSound = 4;

bool IsRow(int32_t row) { return row >= 0 && row < kLevelOrderRows; }

// Null when there is no gameplay state or it has no active holder; HasTimeLeftAfter then falls
// back on the recorded times.
World* GameplayWorld() {
  LevelStateBase* gameplay = GetGameplayState();
  return gameplay != nullptr && gameplay->activeHolder != nullptr ? gameplay->activeHolder->world : nullptr;
}

}  // namespace

// Adds up stat 0 of rows 0 to row_count - 1, skipping rows whose normal level is missing or does
// not count time. The flag is read from the normal level even where the alternate was the one
// taken. A count of 0 gives 0.
int32_t FrontEndState::GetElapsedTimeBefore(int32_t row_count) const {
  if (progress == nullptr) return 0;
  if (row_count == -1) row_count = progress->CountUsedRows();
  // Keeps the loop inside the rows of the level order, whatever count the record or a caller
  // supplies.
  if (row_count > kLevelOrderRows) row_count = kLevelOrderRows;
  // Summed wide: times of a damaged save must not wrap the total below the limit.
  int64_t total = 0;
  for (int32_t r = 0; r < row_count; ++r)
    if (rowLevels[r] != nullptr && rowLevels[r]->countsLevelTime != 0)
      total += static_cast<int32_t>(progress->GetStat(r, 0));
  // The total is pinned to the 32-bit range instead of cut, so an enormous sum still compares as
  // over the limit in RowChoice.
  if (total > INT32_MAX) return INT32_MAX;
  if (total < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(total);
}

// The caller must have checked the row. The limit itself counts as used up: 215999 before the row
// still gives the normal level, 216000 the alternate. Row 0 has nothing before it, so it gives its
// normal level. The result is null where the chosen entry is empty.
LevelInfo* FrontEndState::RowChoice(int32_t row) const {
  return GetElapsedTimeBefore(row) >= kTimeLimit ? rowAlternates[row] : rowLevels[row];
}

LevelInfo* FrontEndState::GetLevelForRow(int32_t row) const { return IsRow(row) ? RowChoice(row) : nullptr; }

LevelInfo* FrontEndState::GetLevelOrderEntry(int32_t position) {
  return IsRow(position) ? rowLevels[position] : nullptr;
}

bool FrontEndState::HasTimeLeftAfter(int32_t row) const {
  // A level in play answers for itself, and the row is then not looked at.
  if (World* world = GameplayWorld()) return world->HasTimeLeft() != 0;
  // From a front-end screen there is no level in play: the row's recorded time is all there is.
  return GetElapsedTimeBefore(row + 1) < kTimeLimit;
}

// While time is left the run moves to the very next row, even if that row holds nothing. Once time
// is up it looks further ahead for a row whose choice may be selected.
LevelInfo* FrontEndState::GetNextLevel(const LevelInfo* current) {
  if (current == nullptr) return nullptr;
  const int32_t row = current->index;
  // This also turns away levels outside the order, whose index is -1.
  if (row < 0 || row >= kLastRow) return nullptr;
  if (HasTimeLeftAfter(row)) return GetLevelForRow(row + 1);
  // With time up after row 3, if the choice of row 4 is not selectable and that of row 5 is, the
  // run goes on with row 5. Null comes back when no later row qualifies.
  for (int32_t next = row + 1; next < kLevelOrderRows; ++next) {
    const LevelInfo* taken = RowChoice(next);
    if (taken != nullptr && taken->selectable != 0) return GetLevelForRow(next);
  }
  return nullptr;
}

bool FrontEndState::IsLevelWithinTimeLimit(int32_t level_id) const {
  const LevelInfo* level = FindLevel(level_id);
  if (level == nullptr) return false;
  const int32_t row = level->index;
  if (!IsRow(row)) return true;
  // Only a normal level with a different alternate can run out of time. The alternate itself, or a
  // row holding the same level twice, stays within the limit.
  if (rowAlternates[row] != rowLevels[row] && level == rowLevels[row])
    return GetElapsedTimeBefore(row) < kTimeLimit;
  return true;
}

bool FrontEndState::IsLevelAvailable(int32_t level_id) {
  const LevelInfo* level = FindLevel(level_id);
  if (level == nullptr) return false;
  // Levels outside the order do not depend on progress.
  if (level->index == -1) return true;
  // Without a working record no row is played yet.
  const int32_t used = progress != nullptr ? progress->CountUsedRows() : 0;
  // The row right after the used ones is open too: with 3 used rows (0 to 2), index 3 passes and
  // index 4 is refused.
  if (level->index > used) return false;
  return IsLevelWithinTimeLimit(level_id);
}

LevelInfo* FrontEndState::GetAlternateLevel(int32_t level_id) const {
  for (int32_t r = 0; r < kLevelOrderRows; ++r)
    if (rowLevels[r] != nullptr && rowLevels[r]->fileId == level_id) return rowAlternates[r];
  return nullptr;
}

// The first row with this alternate decides. It gives the same id back where the row's two entries
// are one level, and -1 where the row has no normal level or no row matches.
int32_t FrontEndState::GetNormalLevelId(int32_t level_id) const {
  for (int32_t r = 0; r < kLevelOrderRows; ++r)
    if (rowAlternates[r] != nullptr && rowAlternates[r]->fileId == level_id)
      return rowLevels[r] != nullptr ? rowLevels[r]->fileId : -1;
  return -1;
}

// Rows whose alternate is the same level as the normal one do not count, which is where this
// differs from a plain search of the alternates.
bool FrontEndState::IsAlternateLevelId(int32_t level_id) const {
  for (int32_t r = 0; r < kLevelOrderRows; ++r)
    if (rowAlternates[r] != nullptr && rowAlternates[r]->fileId == level_id && rowLevels[r] != nullptr &&
        rowLevels[r]->fileId != level_id)
      return true;
  return false;
}

bool FrontEndState::IsRankedRow(int32_t row) const {
  return IsRow(row) && rowLevels[row] != nullptr && rowLevels[row]->scoreScale > 0;
}

bool FrontEndState::HasSavedCheckpoint(int32_t level_id) {
  if (progress == nullptr) return false;
  const LevelInfo* level = FindLevel(level_id);
  return level != nullptr && level->index != -1 && progress->RowBlob(level->index) != nullptr;
}

void FrontEndState::LoadProgressSlot(int32_t slot) { ReloadProgress(slot); }

bool FrontEndState::ReloadProgress(int32_t slot) {
  // A negative slot means the working record's own slot, or slot 0 when there is no record.
  if (slot < 0) slot = progress != nullptr ? progress->slot : 0;
  // Without a storage manager there is nothing to load: the working record stays, refused by no one.
  if (storage == nullptr) return true;
  return ReplaceProgress(storage->GetProgress(slot) != nullptr ? storage->CloneProgress(slot)
                                                               : storage->CreateProgress(slot));
}

// The earlier copy is freed first, so only one exists at a time. Without a working record the copy
// is a newly made record, not null.
void FrontEndState::SnapshotProgress() {
  GameDelete(progressBefore);
  progressBefore = GameNew<ProgressData>();
  if (progressBefore != nullptr && progress != nullptr) progressBefore->CopyFrom(progress);
}

void FrontEndState::StartNewRun(int32_t slot, bool empty_record) {
  // A record a level in play holds is left as it is, and so is the run.
  if (empty_record) {
    // Without a storage manager the test is skipped and the run starts on the record already held.
    if (storage != nullptr && !ReplaceProgress(storage->CreateProgress(slot))) return;
  } else {
    if (!ReloadProgress(slot)) return;
    // Slot 0 keeps the statistics it was loaded with; any other slot argument has them cleared
    // before the run starts.
    if (slot != 0 && progress != nullptr) progress->ClearStats(false);
  }
  // A corrupt record starts nothing.
  if (progress != nullptr && progress->corrupt == 0) pendingLevel = GetLevelForRow(0);
}

void FrontEndState::ContinueRun() {
  if (progress == nullptr) return;
  // A record of slot 0 goes on at its first unused row: 5 used rows lead to row 5. A record of any
  // other slot resumes at its header word instead. The row bound is tested before rowLevels is
  // indexed, and the header word is compared unsigned, so a huge value becomes the last row and
  // not a negative index.
  int32_t row = progress->CountUsedRows();
  // Past the order's last level (all its rows, or the first empty one) the run goes on where it stood.
  if (row >= kLevelOrderRows || progress->slot != 0 || rowLevels[row] == nullptr)
    row = progress->header_word >= static_cast<uint32_t>(kLastRow) ? kLastRow : static_cast<int32_t>(progress->header_word);
  pendingLevel = GetLevelForRow(row);
}

void FrontEndState::ContinueFromSlot(int32_t slot) {
  // When the record is refused, the pending level stays as it was.
  if (storage == nullptr || !ReplaceProgress(storage->CloneProgress(slot))) return;
  ContinueRun();
}

// A level outside the order gets a new record of slot 1, while a level of the order keeps the
// working record and is resolved through its row.
void FrontEndState::SelectLevel(int32_t level_id) {
  LevelInfo* level = FindLevel(level_id);
  if (level == nullptr) return;
  LevelInfo* chosen = level;
  if (level->index == -1) {
    if (storage != nullptr && !ReplaceProgress(storage->CreateProgress(1))) return;
  } else {
    // Asking for a normal level whose time is used up therefore starts the row's alternate, and
    // returnLevelId receives the alternate's id.
    chosen = GetLevelForRow(level->index);
  }
  if (chosen == nullptr) return;
  pendingLevel = chosen;
  returnLevelId = chosen->fileId;
  // Tests the requested level's row. Other sounds are stopped first so that this one plays alone.
  if (level->index == 0) {
    if (SoundManager* sounds = engine != nullptr ? engine->sound_manager() : nullptr) {
      sounds->StopAll();
      sounds->PlaySound(kFirstLevelSound);
    }
  }
}
