/*
 * Files a level's results and checkpoint into the table row numbered by the level's index. Both
 * functions check the row before touching the record and compare scores as signed values, so a
 * stored 0xFFFFFFFF counts as -1.
 */
#include "game/states/progress_records.h"

#include "game/character/character.h"
#include "game/data/memory_stream.h"
#include "game/services/progress_data.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

namespace {

constexpr int kMergedColumns = 13;
constexpr int kBestScoreColumn = 13;
constexpr int kScoreColumn = 1;
constexpr int kCheckpointStreamBytes = 1024;

bool InTable(int32_t row) { return row >= 0 && row < ProgressData::kRows; }

}  // namespace

bool IsLowerBetterColumn(int32_t column) { return column == 0 || column == 2 || column == 11; }

void MergeBestRecords(ProgressData* record, int32_t row, uint32_t results[kResultColumns], uint8_t overwrite) {
  if (record == nullptr || results == nullptr || !InTable(row)) return;
  uint32_t* values = record->table[row];
  // A zero in column 0 marks an empty row. Without this case a first time of 500 would lose
  // against 0, as lower is better there.
  if (values[0] == 0) {
    for (int c = 0; c < kMergedColumns; ++c) values[c] = results[c];
  } else {
    for (int c = 0; c < kMergedColumns; ++c) {
      // The columns are stored unsigned but compared as signed values.
      const auto fresh = static_cast<int32_t>(results[c]);
      const auto old = static_cast<int32_t>(values[c]);
      const bool better = IsLowerBetterColumn(c) ? fresh < old : fresh > old;
      if (overwrite != 0 || better) values[c] = results[c];
    }
  }
  // This runs after the merge so that overwriting cannot lose the best score: if 2500 replaces
  // 3000 in column 1, column 13 still holds 3000.
  if (static_cast<int32_t>(values[kBestScoreColumn]) < static_cast<int32_t>(values[kScoreColumn]))
    values[kBestScoreColumn] = values[kScoreColumn];
  results[kBestScoreColumn] = values[kBestScoreColumn];
}

void SaveProgressCheckpoint(ProgressData* record, World* world) {
  if (record == nullptr || world == nullptr || world->player == nullptr || world->levelInfo == nullptr) return;
  const int32_t row = world->levelInfo->index;
  if (!InTable(row) || world->stats == nullptr || world->player->HasAuxState() == 0) return;
  // A tie passes, so the checkpoint is still saved when the same score has already been merged
  // into the row.
  if (world->stats->words[kScoreColumn] < static_cast<int32_t>(record->GetStat(row, kScoreColumn))) return;
  MemoryStream stream;
  stream.Open(kStreamWrite, 0, nullptr);
  stream.Reserve(kCheckpointStreamBytes);
  world->player->SaveAuxState(stream);
  // The length is read while the stream still holds its buffer.
  const int32_t length = stream.Tell();
  uint8_t* buffer = stream.ReleaseBuffer();
  record->SetRowBlob(row, buffer, buffer != nullptr ? length : 0, true);
}
