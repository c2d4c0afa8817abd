#pragma once
// The level-order file: the 23 rows of a run, each with its level, an alternate played once the time
// limit is used up (or a mark that the row is then skipped), and the row's scoring words. Reading it
// marks the front end's level descriptions with their row.

#include <cstdint>
#include <functional>

class LevelInfo;
class MemoryStream;

inline constexpr int kLevelOrderRows = 23;
// The front end's row tables have this many entries; rows past the 23 are never used.
inline constexpr int kLevelOrderCapacity = 32;
inline constexpr int kLevelOrderFileBytes = 4 + kLevelOrderRows * 20;
// A level id of -1 leaves its row empty: a run of fewer levels than rows names them on its first rows.
inline constexpr int32_t kNoLevel = -1;
// Alternate ids with a meaning of their own.
inline constexpr int32_t kNoAlternate = -1;
inline constexpr int32_t kSkippedAfterTimeLimit = -2;

struct LevelOrderRow {
  int32_t levelId = -1;
  int32_t alternateId = kNoAlternate;
  uint32_t wordB = 0;
  int32_t rankingWord = 0;
  uint32_t wordD = 0;
};

// The file's rows. False after a data fault naming the stream's file (a file too short for its rows);
// the rows are then all without a level.
bool ReadLevelOrder(MemoryStream& stream, LevelOrderRow rows[kLevelOrderRows]);

// Fills the row tables from the rows and marks each level named with its row and the row's words; a
// row's alternate is the row's level itself when it has none. A row of level kNoLevel stays empty; any
// other id that names no level is a data fault naming the file, that row stays without levels and the
// rest are still applied. False after a fault.
bool ApplyLevelOrder(const LevelOrderRow rows[kLevelOrderRows], const std::function<LevelInfo*(int32_t)>& find,
                     LevelInfo* row_levels[kLevelOrderCapacity], LevelInfo* row_alternates[kLevelOrderCapacity],
                     const char* file_name);
