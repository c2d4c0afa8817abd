// The level order over a catalogue without an engine: the marks of the file's rows, the time limit, the
// choice of a row's level and of the next level, availability, and the run operations.
#include <gtest/gtest.h>

#include "game/services/options_data.h"
#include "tests/game/states/front_end_fixture.h"

namespace {

using front_end_test::FrontEndTest;
using level_order_files::Row;

constexpr uint32_t kLimit = 216000;

// Row 0 timed; row 1 ranked with level 5 as its alternate; row 2 skipped after the limit; row 3 level 3,
// unranked; rows 4 to 22 empty.
std::vector<Row> MixedRows() { return {{100, -1, 11, 1, 21}, {101, 105, 12, 2, 22}, {102, -2, 13, 3, 23}, {103}}; }

// Rows 0 to 4 timed levels 0 to 4, row 5 level 6 with level 7 as its alternate, rows 6 to 22 empty.
std::vector<Row> TimedRows() {
  return {{100, -1, 0, 1}, {101, -1, 0, 1}, {102, -1, 0, 1}, {103, -1, 0, 1}, {104, -1, 0, 1}, {106, 107, 0, 1}};
}

TEST_F(FrontEndTest, TheFileMarksEachRowsLevelAndAlternate) {
  ASSERT_TRUE(Apply(MixedRows()));
  struct Case {
    int level;
    int32_t row;
    uint8_t timed, played_after_limit;
    int32_t word_b, ranking, word_d;
  } cases[] = {
      {0, 0, 1, 1, 11, 1, 21},
      {1, 1, 0, 1, 12, 2, 22},
      {5, 1, 0, 1, 12, 2, 22},  // the alternate takes its row's words, untimed
      {2, 2, 0, 0, 13, 3, 23},  // -2: never timed, not played after the limit
      {3, 3, 0, 1, 0, 0, 0},
      {4, -1, 0, 1, 0, 0, 0},   // named by no row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const LevelInfo& l = *Level(c.level);
    EXPECT_EQ(l.index, c.row);
    EXPECT_EQ(l.countsLevelTime, c.timed);
    EXPECT_EQ(l.selectable, c.played_after_limit);
    EXPECT_EQ(l.parTime, c.word_b);
    EXPECT_EQ(l.scoreScale, c.ranking);
    EXPECT_EQ(l.completionBonus, c.word_d);
  }
  EXPECT_EQ(state_.rowAlternates[0], Level(0));
  EXPECT_EQ(state_.rowAlternates[1], Level(5));
  EXPECT_EQ(state_.rowAlternates[2], Level(2));
  EXPECT_EQ(state_.rowLevels[3], Level(3));
  // The rows past the last given are empty, and that is no fault.
  for (int r = 4; r < kLevelOrderRows; ++r) {
    EXPECT_EQ(state_.rowLevels[r], nullptr) << r;
    EXPECT_EQ(state_.rowAlternates[r], nullptr) << r;
  }
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
  EXPECT_EQ(state_.GetAlternateLevel(Id(1)), Level(5));
  EXPECT_EQ(state_.GetAlternateLevel(Id(4)), nullptr);
  EXPECT_EQ(state_.GetNormalLevelId(Id(5)), Id(1));
  EXPECT_EQ(state_.GetNormalLevelId(Id(0)), Id(0));
  EXPECT_EQ(state_.GetNormalLevelId(Id(4)), -1);
  EXPECT_TRUE(state_.IsAlternateLevelId(Id(5)));
  EXPECT_FALSE(state_.IsAlternateLevelId(Id(0)));
  EXPECT_TRUE(state_.IsRankedRow(1));
  EXPECT_FALSE(state_.IsRankedRow(3));
  EXPECT_FALSE(state_.IsRankedRow(23));
  EXPECT_FALSE(state_.IsRankedRow(-1));
}

TEST_F(FrontEndTest, AFileTooShortOrNamingAnUnknownLevelIsADataFaultNamingIt) {
  MemoryStream cut(kStreamRead, 100, std::vector<uint8_t>(100).data());
  cut.set_source_name("order.bin");
  LevelOrderRow rows[kLevelOrderRows];
  EXPECT_FALSE(ReadLevelOrder(cut, rows));
  EXPECT_EQ(data_fault_control::FaultCount(), 1);
  EXPECT_NE(data_fault_control::LastFault().find("order.bin"), std::string::npos);

  data_fault_control::ResetFaults();
  EXPECT_FALSE(Apply({{100}, {999}, {101, 998}, {102}}));
  EXPECT_EQ(data_fault_control::FaultCount(), 2);
  EXPECT_NE(data_fault_control::LastFault().find("order.bin"), std::string::npos);
  EXPECT_NE(data_fault_control::LastFault().find("998"), std::string::npos);
  // The rows left empty are never read through.
  EXPECT_EQ(state_.rowLevels[1], nullptr);
  EXPECT_EQ(state_.rowLevels[2], nullptr);
  EXPECT_EQ(state_.GetLevelForRow(1), nullptr);
  Level(0)->index = 0;
  EXPECT_EQ(state_.GetNextLevel(Level(0)), nullptr);
  EXPECT_EQ(state_.rowLevels[3], Level(2));
}

// A level on two rows would carry both rows' marks and file its results under the later one: the later
// row is a fault naming the file, the level keeps the first row's marks, and the later row stays empty.
TEST_F(FrontEndTest, ALevelNamedOnASecondRowIsADataFaultAndKeepsItsFirstRow) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    int repeated_level;
  } cases[] = {
      {"as a row's level twice", {{100, -1, 7, 1}, {101}, {100, -1, 9, 2}}, 0},
      {"as a level, then as an alternate", {{100, -1, 7, 1}, {101, 100, 9, 2}}, 0},
      {"as an alternate, then as a level", {{101, 100, 7, 1}, {100, -1, 9, 2}}, 0},
      {"as an alternate twice", {{101, 105, 7, 1}, {102, 105, 9, 2}}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_fault_control::ResetFaults();
    for (int i = 0; i < front_end_test::kLevels; ++i) Level(i)->index = -1;
    EXPECT_FALSE(Apply(c.rows));
    EXPECT_EQ(data_fault_control::FaultCount(), 1);
    const std::string fault = data_fault_control::LastFault();
    EXPECT_NE(fault.find("order.bin"), std::string::npos) << fault;
    EXPECT_NE(fault.find(std::to_string(Id(c.repeated_level))), std::string::npos) << fault;
    const int later = static_cast<int>(c.rows.size()) - 1;
    EXPECT_EQ(state_.rowLevels[later], nullptr);
    EXPECT_EQ(state_.rowAlternates[later], nullptr);
    EXPECT_EQ(Level(c.repeated_level)->index, 0);
    EXPECT_EQ(Level(c.repeated_level)->parTime, 7);
    EXPECT_EQ(Level(c.repeated_level)->scoreScale, 1);
  }
  // A row whose alternate is its own level names it once.
  data_fault_control::ResetFaults();
  EXPECT_TRUE(Apply({{100, 100, 7, 1}, {101}}));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
  EXPECT_EQ(state_.rowAlternates[0], Level(0));
}

// A run of fewer levels than rows leaves the rest empty (level -1): no fault, no level, and the last
// level's next is none.
TEST_F(FrontEndTest, RowsOfNoLevelStayEmptyAndEndTheRun) {
  ASSERT_TRUE(Apply({{100, -1, 0, 1}, {101, -1, 0, 1}, {102, -1, 0, 1}, {-1}}));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
  for (int r = 3; r < kLevelOrderRows; ++r) {
    EXPECT_EQ(state_.rowLevels[r], nullptr) << r;
    EXPECT_EQ(state_.GetLevelForRow(r), nullptr) << r;
  }
  EXPECT_EQ(Level(2)->index, 2);
  EXPECT_EQ(state_.GetNextLevel(Level(1)), Level(2));
  EXPECT_EQ(state_.GetNextLevel(Level(2)), nullptr);
}

TEST_F(FrontEndTest, OnlyTimedRowsCountTowardTheTimeLimit) {
  ASSERT_TRUE(Apply(TimedRows()));
  Finish(5, 50000);
  EXPECT_EQ(state_.GetElapsedTimeBefore(4), 200000);
  EXPECT_EQ(state_.GetElapsedTimeBefore(-1), 250000);  // the used rows
  EXPECT_EQ(state_.GetLevelForRow(4), Level(4));
  EXPECT_EQ(state_.GetLevelForRow(5), Level(7));  // 250,000 >= 216,000
  EXPECT_EQ(state_.GetLevelForRow(23), nullptr);
  EXPECT_EQ(state_.GetLevelForRow(-1), nullptr);

  // Rows that are not timed add nothing, whatever their time.
  Level(1)->countsLevelTime = 0;
  EXPECT_EQ(state_.GetElapsedTimeBefore(5), 200000);
  EXPECT_EQ(state_.GetLevelForRow(5), Level(6));

  // A damaged record's times do not wrap the total.
  state_.progress->SetStat(0, 0, 0x7FFFFFFF);
  state_.progress->SetStat(2, 0, 0x7FFFFFFF);
  EXPECT_EQ(state_.GetElapsedTimeBefore(5), INT32_MAX);

  GameDelete(state_.progress);
  state_.progress = nullptr;
  EXPECT_EQ(state_.GetElapsedTimeBefore(5), 0);
}

TEST_F(FrontEndTest, TheNextLevelFollowsTheRowsAndSkipsMarkedRowsAfterTheLimit) {
  // Rows: 0 level 0 timed, 1 level 1 skipped after the limit, 2 level 2 with alternate 5, 3 level 3, 4 to
  // 21 empty, 22 level 6.
  std::vector<Row> rows(kLevelOrderRows);
  rows[0] = {100, -1, 0, 1};
  rows[1] = {101, -2, 0, 1};
  rows[2] = {102, 105, 0, 1};
  rows[3] = {103, -1, 0, 1};
  rows[22] = {106, -1, 0, 1};
  ASSERT_TRUE(Apply(rows));
  EXPECT_EQ(state_.GetNextLevel(Level(4)), nullptr);  // no row
  EXPECT_EQ(state_.GetNextLevel(nullptr), nullptr);
  EXPECT_EQ(state_.GetNextLevel(Level(6)), nullptr);  // the last row
  EXPECT_EQ(state_.GetNextLevel(Level(3)), nullptr);  // the run ends at the first empty row
  state_.progress->SetStat(0, 0, kLimit);
  EXPECT_EQ(state_.GetNextLevel(Level(3)), Level(6));  // past the limit the empty rows are passed over
  state_.progress->ClearStats(true);

  // From the front end there is no world in play: the rows' recorded times decide.
  state_.progress->SetStat(0, 0, 1000);
  EXPECT_EQ(state_.GetNextLevel(Level(0)), Level(1));
  state_.progress->SetStat(0, 0, kLimit);
  EXPECT_EQ(state_.GetNextLevel(Level(0)), Level(5));  // row 1 skipped, row 2's alternate
  state_.progress->SetStat(0, 0, kLimit - 1);
  EXPECT_EQ(state_.GetNextLevel(Level(0)), Level(1));
}

TEST_F(FrontEndTest, FromAScreenTheTimeOfTheLevelsOwnRowCountsTowardTheLimit) {
  // Rows 0 and 1 timed, row 2 skipped after the limit, row 3 on.
  ASSERT_TRUE(Apply({{100, -1, 0, 1}, {101, -1, 0, 1}, {102, -2, 0, 1}, {103, -1, 0, 1}}));
  state_.progress->SetStat(0, 0, 1000);
  state_.progress->SetStat(1, 0, kLimit - 1000);
  EXPECT_EQ(state_.GetNextLevel(Level(1)), Level(3));  // row 1's time used the rest up
  state_.progress->SetStat(1, 0, kLimit - 1001);
  EXPECT_EQ(state_.GetNextLevel(Level(1)), Level(2));
}

TEST_F(FrontEndTest, LevelsAreAvailableUpToTheFirstUnplayedRowAndWithinTheLimit) {
  ASSERT_TRUE(Apply({{100, -1, 0, 1}, {101, 105, 0, 1}, {102, -2, 0, 1}, {103, -1, 0, 1}}));
  struct Case {
    const char* what;
    int finished_rows;
    uint32_t steps;
    int32_t id;
    bool available, within_limit;
  } cases[] = {
      {"the first unplayed row", 1, 1000, Id(1), true, true},
      {"one row further", 1, 1000, Id(2), false, true},
      {"a played row", 2, 1000, Id(0), true, true},
      {"a row's level past the limit", 1, kLimit, Id(1), false, false},
      {"its alternate past the limit", 1, kLimit, Id(5), true, true},
      {"its alternate within the limit", 1, 1000, Id(5), true, true},
      {"a row marked -2 once reached", 2, kLimit, Id(2), true, true},
      {"a level without row", 0, 0, Id(4), true, true},
      {"an id of no level", 0, 0, 999, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state_.progress->ClearStats(true);
    Finish(c.finished_rows, c.steps);
    EXPECT_EQ(state_.IsLevelAvailable(c.id), c.available);
    EXPECT_EQ(state_.IsLevelWithinTimeLimit(c.id), c.within_limit);
  }
  // Without a record no row is played yet.
  GameDelete(state_.progress);
  state_.progress = nullptr;
  EXPECT_TRUE(state_.IsLevelAvailable(Id(0)));
  EXPECT_FALSE(state_.IsLevelAvailable(Id(1)));
  EXPECT_FALSE(state_.HasSavedCheckpoint(Id(0)));
}

TEST_F(FrontEndTest, TheRunOperationsChooseTheLevelToLoad) {
  std::vector<Row> rows(kLevelOrderRows);
  for (int r = 0; r < kLevelOrderRows; ++r) rows[static_cast<size_t>(r)] = {r < 7 ? front_end_test::kFirstId + r : -1, -1, 0, 1};
  rows[22] = {107, -1, 0, 1};
  ASSERT_TRUE(Apply(rows));
  // Continuing at the first unplayed row, or with all rows used at the header word's row, at most 22.
  Finish(2, 10);
  state_.ContinueRun();
  EXPECT_EQ(state_.pendingLevel, Level(2));
  Finish(23, 10);
  state_.progress->SetHeaderWord(1);
  state_.ContinueRun();
  EXPECT_EQ(state_.pendingLevel, Level(1));
  state_.progress->SetHeaderWord(40);
  state_.ContinueRun();
  EXPECT_EQ(state_.pendingLevel, Level(7));
  // An order that ends early, played to its end, continues at the header word's row too.
  state_.progress->ClearStats(true);
  Finish(7, 10);
  state_.progress->SetHeaderWord(6);
  state_.ContinueRun();
  EXPECT_EQ(state_.pendingLevel, Level(6));
  // A record of another slot continues at its header word.
  state_.progress->ClearStats(true);
  state_.progress->slot = 2;
  state_.progress->SetHeaderWord(0);
  state_.ContinueRun();
  EXPECT_EQ(state_.pendingLevel, Level(0));

  // A slot below 0 is the working record's own, or 0 without one.
  state_.LoadProgressSlot(-1);
  ASSERT_NE(state_.progress, nullptr);
  EXPECT_EQ(state_.progress->slot, 2);
  GameDelete(state_.progress);
  state_.progress = nullptr;
  state_.LoadProgressSlot(-1);
  ASSERT_NE(state_.progress, nullptr);
  EXPECT_EQ(state_.progress->slot, 0);

  // A new run starts at row 0.
  state_.pendingLevel = nullptr;
  state_.StartNewRun(1, 1);
  ASSERT_NE(state_.progress, nullptr);
  EXPECT_EQ(state_.progress->slot, 1);
  EXPECT_EQ(state_.pendingLevel, Level(0));
}

TEST_F(FrontEndTest, SelectingALevelChoosesItsRowsLevelOrStartsAnEmptyRecord) {
  ASSERT_TRUE(Apply({{100, 105, 0, 1}, {101, -1, 0, 1}}));
  state_.SelectLevel(999);
  EXPECT_EQ(state_.pendingLevel, nullptr);
  ProgressData* before = state_.progress;
  state_.SelectLevel(Id(1));
  EXPECT_EQ(state_.pendingLevel, Level(1));
  EXPECT_EQ(state_.GetReturnLevelId(), Id(1));
  EXPECT_EQ(state_.progress, before);
  // The row's level past the limit gives its alternate.
  Level(0)->countsLevelTime = 1;
  state_.progress->SetStat(0, 0, kLimit);
  state_.SelectLevel(Id(1));
  EXPECT_EQ(state_.pendingLevel, Level(1));
  state_.SelectLevel(Id(4));  // no row: a new empty record in slot 1
  EXPECT_EQ(state_.pendingLevel, Level(4));
  ASSERT_NE(state_.progress, nullptr);
  EXPECT_EQ(state_.progress->slot, 1);
  EXPECT_EQ(state_.progress->GetStat(0, 0), 0u);
}

// Without an engine (a reader of the level order alone) there is no string table or pad to give the
// options to: the record stays as it is.
TEST_F(FrontEndTest, WithoutAnEngineApplyingTheOptionsChangesNothing) {
  OptionsData* options = storage_.GetOptions();
  ASSERT_NE(options, nullptr);
  options->language = 3;
  state_.ApplyOptions();
  EXPECT_EQ(options->language, 3);
  EXPECT_EQ(options->loaded_language, 0);
}

// Without a storage manager there is no saved record to load: a new run goes on with the working one.
TEST_F(FrontEndTest, WithoutAStorageManagerARunStartsOnTheWorkingRecord) {
  ASSERT_TRUE(Apply({{Id(0)}, {Id(1)}}));
  state_.storage = nullptr;
  Finish(1, 500);
  ProgressData* record = state_.progress;
  for (const bool empty : {false, true}) {
    SCOPED_TRACE(empty);
    state_.pendingLevel = nullptr;
    state_.StartNewRun(1, empty);
    EXPECT_EQ(state_.progress, record);
    EXPECT_EQ(state_.pendingLevel, Level(0));
  }
  EXPECT_EQ(record->GetStat(0, 0), 0u);  // a run of slot 1 starts with its times cleared
}

TEST_F(FrontEndTest, TheCatalogueLookupsStopAtTheFirstMatch) {
  EXPECT_EQ(state_.FindLevel(Id(3)), Level(3));
  EXPECT_EQ(state_.FindLevel(999), nullptr);
  EXPECT_EQ(state_.GetLevelListIndex(Id(3)), 3);
  EXPECT_EQ(state_.GetLevelListIndex(999), 0);
  EXPECT_EQ(state_.GetLevelListIndex(Id(0)), 0);
  EXPECT_TRUE(state_.HasLevelWithGeometryId(203));
  EXPECT_FALSE(state_.HasLevelWithGeometryId(303));
  EXPECT_TRUE(state_.HasEntryWithId(303));
  EXPECT_FALSE(state_.HasEntryWithId(203));
  // A null entry is skipped.
  GameDelete(state_.levels[0]);
  state_.levels[0] = nullptr;
  EXPECT_EQ(state_.FindLevel(Id(0)), nullptr);
  EXPECT_EQ(state_.GetLevelListIndex(Id(1)), 1);

  const uint32_t ids[10] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  state_.SetLevelQueue(ids, 3);
  int32_t out[8] = {};
  int32_t count = 0;
  state_.GetLevelQueue(out, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[2], 9);
  EXPECT_EQ(state_.levelQueue[3], -1);  // nothing past the count
  state_.SetLevelQueue(ids, 10);  // at most eight
  state_.GetLevelQueue(out, &count);
  EXPECT_EQ(count, 8);
  EXPECT_EQ(out[7], 14);
  state_.ClearLevelQueue();
  state_.GetLevelQueue(out, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(state_.levelQueue[7], -1);
}

}  // namespace
