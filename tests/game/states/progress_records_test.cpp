// A level's results merged into the progress record's best values.
#include "game/states/progress_records.h"

#include <gtest/gtest.h>

#include "game/services/progress_data.h"

namespace {

// The old values seed columns 0 (time), 1 (score) and 13 (best score) of one row; the want values
// are what those columns hold after the merge.
struct MergeCase {
  const char* what;
  uint32_t old_time, old_score, old_best;
  uint32_t time, score;
  uint8_t overwrite;
  uint32_t want_time, want_score, want_best;
};

TEST(ProgressRecordsTest, MergeKeepsTheBetterValueOfEachColumn) {
  // An old time of 0 marks a row as never finished, so the first case takes the score 10 over 900.
  // The best is still the larger of old best and new score, even under overwrite: 1200 against
  // 1000 stays 1200.
  const MergeCase cases[] = {
      {"a row never finished takes every result", 0, 900, 900, 5000, 10, 0, 5000, 10, 900},
      {"a lower time replaces, a lower score does not", 6000, 800, 800, 5000, 700, 0, 5000, 800, 800},
      {"a higher time does not replace, a higher score does", 4000, 800, 800, 5000, 900, 0, 4000, 900, 900},
      {"overwrite replaces every column", 4000, 800, 800, 5000, 700, 1, 5000, 700, 800},
      {"the best score never decreases", 4000, 800, 1200, 3000, 1000, 1, 3000, 1000, 1200},
      // Stored unsigned, compared signed: 0x80000000 is below any positive score.
      {"comparisons are signed", 4000, 5, 5, 4000, 0x80000000u, 0, 4000, 5, 5},
      {"a negative time counts as lower", 4000, 5, 5, 0xFFFFFFFFu, 5, 0, 0xFFFFFFFFu, 5, 5},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProgressData record;
    record.SetStat(3, 0, c.old_time);
    record.SetStat(3, 1, c.old_score);
    record.SetStat(3, 13, c.old_best);
    // The other columns start at zero; the merge itself fills column 13.
    uint32_t results[kResultColumns] = {c.time, c.score};
    MergeBestRecords(&record, 3, results, c.overwrite);
    EXPECT_EQ(record.GetStat(3, 0), c.want_time);
    EXPECT_EQ(record.GetStat(3, 1), c.want_score);
    EXPECT_EQ(record.GetStat(3, 13), c.want_best);
    EXPECT_EQ(results[13], c.want_best);  // the caller reads the best back
  }
}

TEST(ProgressRecordsTest, MergeComparesEachColumnTheWayItIsBetter) {
  ProgressData record;
  // The non-zero time in column 0 makes the row count as finished; otherwise the first merge would
  // take every 40 without comparing.
  for (int c = 0; c < 13; ++c) record.SetStat(0, c, 50);
  uint32_t lower[kResultColumns];
  uint32_t higher[kResultColumns];
  for (int c = 0; c < kResultColumns; ++c) {
    lower[c] = 40;
    higher[c] = 60;
  }
  MergeBestRecords(&record, 0, lower, 0);
  for (int c = 0; c < 13; ++c) EXPECT_EQ(record.GetStat(0, c), IsLowerBetterColumn(c) ? 40u : 50u) << c;
  // This merges into the row the first call left: columns 0, 2 and 11 hold 40 and refuse 60, while
  // the others go from 50 to 60.
  MergeBestRecords(&record, 0, higher, 0);
  for (int c = 0; c < 13; ++c) EXPECT_EQ(record.GetStat(0, c), IsLowerBetterColumn(c) ? 40u : 60u) << c;
  for (int c = 0; c < 14; ++c) EXPECT_EQ(IsLowerBetterColumn(c), c == 0 || c == 2 || c == 11) << c;
  EXPECT_FALSE(IsLowerBetterColumn(-1));
}

// Overwrite is set, so no comparison could be what keeps the values out.
TEST(ProgressRecordsTest, MergeIgnoresAMissingRecordOrARowOutsideTheTable) {
  uint32_t results[kResultColumns] = {1, 2};
  MergeBestRecords(nullptr, 0, results, 1);
  ProgressData record;
  MergeBestRecords(&record, 23, results, 1);
  MergeBestRecords(&record, -1, results, 1);
  EXPECT_EQ(record.SumColumn(1, 23), 0u);
  // An ignored merge leaves the caller's array alone too: a merged score of 2 would have put 2
  // here.
  EXPECT_EQ(results[13], 0u);
}

}  // namespace
