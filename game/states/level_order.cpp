/*
 * Turns the level-order file into the front end's row tables. ReadLevelOrder decodes the bytes
 * into plain rows, and ApplyLevelOrder then looks up each row's levels through the caller's find
 * function and copies the row's words into them. Both report faults through QuitOnDataFault and
 * carry on to a false result, so callers have to check it.
 */
#include "game/states/level_order.h"

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/world/level_info.h"

bool ReadLevelOrder(MemoryStream& stream, LevelOrderRow rows[kLevelOrderRows]) {
  // Clearing first leaves each row at kNoLevel when the file is shorter than 4 + 23 * 20 = 464
  // bytes, and ApplyLevelOrder skips such rows.
  for (int r = 0; r < kLevelOrderRows; ++r) rows[r] = LevelOrderRow{};
  if (stream.size() < kLevelOrderFileBytes) {
    QuitOnDataFault(stream.source_name(), "the level order holds %d bytes, not the %d of its %d rows", stream.size(),
                    kLevelOrderFileBytes, kLevelOrderRows);
    return false;
  }
  stream.Seek(0, 0);
  ReadU32(stream);  // not used
  for (int r = 0; r < kLevelOrderRows; ++r) {
    // Row r starts at byte 4 + 20 * r, so row 2 is at 44; the five reads must keep this order.
    LevelOrderRow& row = rows[r];
    row.levelId = static_cast<int32_t>(ReadU32(stream));
    row.alternateId = static_cast<int32_t>(ReadU32(stream));
    row.wordB = ReadU32(stream);
    row.rankingWord = static_cast<int32_t>(ReadU32(stream));
    row.wordD = ReadU32(stream);
  }
  return true;
}

bool ApplyLevelOrder(const LevelOrderRow rows[kLevelOrderRows], const std::function<LevelInfo*(int32_t)>& find,
                     LevelInfo* row_levels[kLevelOrderCapacity], LevelInfo* row_alternates[kLevelOrderCapacity],
                     const char* file_name) {
  for (int r = 0; r < kLevelOrderCapacity; ++r) row_levels[r] = row_alternates[r] = nullptr;
  bool ok = true;
  for (int r = 0; r < kLevelOrderRows; ++r) {
    const LevelOrderRow& row = rows[r];
    if (row.levelId == kNoLevel) continue;
    LevelInfo* level = find ? find(row.levelId) : nullptr;
    if (level == nullptr) {
      QuitOnDataFault(file_name, "row %d names level %d, which no level description has", r, row.levelId);
      ok = false;
      continue;
    }
    const bool has_alternate = row.alternateId != kNoAlternate && row.alternateId != kSkippedAfterTimeLimit;
    LevelInfo* alternate = level;
    if (has_alternate) {
      // An empty find function never gets here, because the level lookup above has then already
      // failed.
      alternate = find(row.alternateId);
      if (alternate == nullptr) {
        QuitOnDataFault(file_name, "row %d names alternate level %d, which no level description has", r,
                        row.alternateId);
        ok = false;
        continue;
      }
    }
    row_levels[r] = level;
    row_alternates[r] = alternate;
    // Marks are written only once both lookups succeeded. A level named by two rows keeps those of
    // the later one.
    level->index = r;
    level->parTime = static_cast<int32_t>(row.wordB);
    level->scoreScale = row.rankingWord;
    level->completionBonus = static_cast<int32_t>(row.wordD);
    // A row marked as skipped after the time limit does not count level time either, even with a
    // positive ranking word.
    level->countsLevelTime = row.alternateId == kNoAlternate && row.rankingWord > 0 ? 1 : 0;
    level->selectable = row.alternateId == kSkippedAfterTimeLimit ? 0 : 1;
    if (has_alternate) {
      alternate->index = r;
      alternate->parTime = level->parTime;
      alternate->scoreScale = level->scoreScale;
      alternate->completionBonus = level->completionBonus;
      alternate->countsLevelTime = level->countsLevelTime;
    }
  }
  return ok;
}
