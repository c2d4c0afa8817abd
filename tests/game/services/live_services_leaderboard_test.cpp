/*
 * Tests the leaderboard reads against rows stored with SetLeaderboardRow. ReadLeaderboardPage and
 * ReadUserStats only start a request, so their rows can be read once PollRequest has reported the
 * end. ReadOwnStats and ReadStatsDetail wait by themselves and leave their outcome in gLastStatus.
 * These reads share one request, so one in flight makes the others busy. The last test needs no
 * service: it builds a result buffer by hand and spoils one field at a time for CheckStatsResults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/framework/guest_data.h"
#include "game/services/live_services.h"
#include "game/services/stats_results_check.h"
#include "tests/game/services/online_fixture.h"

namespace k = quor::kernel;
namespace online = sdk::online;
using namespace LiveServices;

namespace {

// Base for the ids of other players: player n is kOther + n, so in a filled view the distance from
// the base is also the rank.
constexpr uint64_t kOther = 0x0009000000000B00ull;

StoredRow Row(uint64_t xuid, const std::string& name, int64_t rating, std::vector<StoredColumn> columns = {}) {
  return StoredRow{xuid, name, rating, 0, std::move(columns)};
}

class LeaderboardTest : public test_support::OnlineFixture {
 protected:
  // Players 1 to n in view 2, rating falling with the number.
  void Fill(uint32_t n) {
    // Ratings run 9990, 9980 and so on, which puts player i at rank i. Column 1 holds 7 * i, so a
    // value read back tells whose row it came from.
    for (uint32_t i = 1; i <= n; ++i)
      ASSERT_TRUE(online::SetLeaderboardRow(2, Row(kOther + i, "P" + std::to_string(i), 10000 - i * 10,
                                                   {StoredColumn{1, kSysDataInt32, 7 * i}})));
  }
  // Call this only after a read has started: with nothing in flight PollRequest keeps returning 0
  // and the loop does not end.
  static void Poll() {
    while (PollRequest(nullptr) == 0) {
    }
  }
  // Comparing this count before and after a call tells a cached answer from a real read.
  static size_t Reads() {
    size_t n = 0;
    for (const auto& call : online::RecordedCalls()) n += call.call == "ReadStats";
    return n;
  }
};

TEST_F(LeaderboardTest, PagesByRankAndAroundAUser) {
  Fill(25);
  struct Case {
    // A page is chosen either by its first rank, with pivot 0, or around the user in pivot, with
    // start 0.
    uint32_t start;
    uint64_t pivot;
    uint32_t first_rank, rows;
  };
  // A page has ten rows. Around rank 15 it starts four above, at 11. Rank 2 would start before the
  // first row, so the page begins at 1. Rank 24 would start at 20 and run past 25, so it moves
  // back to 16 and stays full.
  const Case cases[] = {{1, 0, 1, 10}, {11, 0, 11, 10}, {21, 0, 21, 5}, {0, kOther + 15, 11, 10},
                        {0, kOther + 2, 1, 10}, {0, kOther + 24, 16, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.pivot);
    ASSERT_EQ(ReadLeaderboardPage(c.start, c.pivot, 2), 0u);
    Poll();
    EXPECT_EQ(GetPageTotalRows(), 25u);
    ASSERT_EQ(GetPageRowCount(), c.rows);
    for (uint32_t r = 0; r < c.rows; ++r) {
      EXPECT_EQ(GetPageRowRank(r), c.first_rank + r);
      EXPECT_EQ(GetPageRowUserId(r), kOther + c.first_rank + r);
      EXPECT_EQ(GetPageRowRating(r), 10000 - 10 * static_cast<int64_t>(c.first_rank + r));
      EXPECT_EQ(GetPageRowFirstColumn(r), 7 * (c.first_rank + r));
      EXPECT_EQ(std::string(GetPageRowGamerName(r)), "P" + std::to_string(c.first_rank + r));
    }
    // Index c.rows is the first one past the page. The getters answer it with 0 or the placeholder
    // name, so a short page shows no rows left from a longer one.
    EXPECT_EQ(GetPageRowRank(c.rows), 0u);
    EXPECT_EQ(GetPageRowUserId(c.rows), 0u);
    EXPECT_STREQ(GetPageRowGamerName(c.rows), guest_data::kMissingGamerName);
  }
  // The gamer card of a row, or of nobody past the page.
  ShowGamerCard(0, 0);
  ShowGamerCard(0, 99);
  ASSERT_EQ(k::GamerCardsShown().size(), 2u);
  // The page still loaded is that of the last case, which begins at rank 16.
  EXPECT_EQ(k::GamerCardsShown()[0].xuid, kOther + 16);
  EXPECT_EQ(k::GamerCardsShown()[1].xuid, 0u);
}

TEST_F(LeaderboardTest, FriendsPageKeepsRankedRowsInRankOrder) {
  Fill(5);
  // 9975 lies between 9980 of player 2 and 9970 of player 3, so players 3 to 5 each move down one
  // rank.
  ASSERT_TRUE(online::SetLeaderboardRow(2, Row(test_support::kPlayerXuid, "Ayla", 9975)));  // rank 3
  ASSERT_TRUE(online::SetLeaderboardRow(2, Row(kOther + 40, "Zero", 0)));                    // ranked, no rating
  struct Case {
    const char* name;
    std::vector<uint64_t> friends;
    std::vector<uint64_t> expected;  // in rank order
  };
  const Case cases[] = {
      {"no friends: the user alone", {}, {test_support::kPlayerXuid}},
      {"sorted by rank", {kOther + 5, kOther + 1}, {kOther + 1, test_support::kPlayerXuid, kOther + 5}},
      {"no row and no rating drop out", {kOther + 99, kOther + 40, kOther + 4}, {test_support::kPlayerXuid, kOther + 4}},
      {"the same rank once", {kOther + 2, kOther + 2}, {kOther + 2, test_support::kPlayerXuid}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<uint64_t, std::string>> friends;
    for (uint64_t id : c.friends) friends.emplace_back(id, "F");
    online::SetFriends(0, friends);
    // The friends must be enumerated before the read, which asks for them and the user together.
    ASSERT_EQ(EnumerateUserList(), 0u);
    EXPECT_EQ(GetFriendCount(), c.friends.size());
    ASSERT_EQ(ReadUserStats(0, 2), 0u);
    Poll();
    // Before filtering there is a row for each friend asked for and one for the user, even where
    // nothing is stored. The third case has four rows here and two after the filter, since one
    // friend has no row and another no rating.
    ASSERT_EQ(GetPageRowCount(), c.friends.size() + 1);
    FilterPageByUserList();
    ASSERT_EQ(GetPageRowCount(), c.expected.size());
    EXPECT_EQ(GetPageTotalRows(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(GetPageRowUserId(static_cast<uint32_t>(i)), c.expected[i]);
  }
}

TEST_F(LeaderboardTest, OwnStatisticsAreCachedAndMappedByView) {
  ASSERT_TRUE(online::SetLeaderboardRow(2, Row(test_support::kPlayerXuid, "Ayla", 500, {{1, kSysDataInt32, 42}})));
  ASSERT_TRUE(online::SetLeaderboardRow(5, Row(test_support::kPlayerXuid, "Ayla", 700, {{1, kSysDataInt32, 43}})));
  // The three filled rows are all rated above 500, which gives the user rank 4 in view 2.
  Fill(3);
  ReadOwnStats(nullptr);
  ASSERT_EQ(gLastStatus.load(), 0u);
  EXPECT_EQ(GetOwnRating(2), 500);
  EXPECT_EQ(GetOwnRank(2), 4u);
  EXPECT_EQ(GetOwnFirstColumn(2), 42u);
  EXPECT_EQ(GetOwnRating(3), 500);  // any other view reads the first
  // View 4 has its own place and no stored row, so it gives 0 and does not fall back to the 500 of
  // view 2.
  EXPECT_EQ(GetOwnRating(4), 0);
  EXPECT_EQ(GetOwnRating(5), 700);
  EXPECT_EQ(GetOwnFirstColumn(5), 43u);
  const size_t reads = Reads();
  ReadOwnStats(nullptr);
  // A null list is answered from the cache, so no further ReadStats is recorded.
  EXPECT_EQ(Reads(), reads);
  const uint64_t ids[1] = {test_support::kPlayerXuid};
  ReadOwnStats(ids);
  // Naming the user explicitly goes past the cache, and one such read makes two ReadStats calls.
  EXPECT_EQ(Reads(), reads + 2);
}

TEST_F(LeaderboardTest, DetailColumnsInTheirListOrder) {
  std::vector<StoredColumn> columns;
  // Each value is its column id times 100, so a wrong column shows in the number. Ids start at 1,
  // which puts id 16 at index 15.
  for (uint16_t id = 1; id <= 30; ++id) columns.push_back(StoredColumn{id, kSysDataInt32, id * 100});
  columns[15].type = kSysDataInt64;  // column id 16 is 64-bit
  // This value does not fit in 32 bits, so a shortened read could not pass.
  columns[15].value = int64_t{1} << 40;
  // Both views get the same row, so differences between the two reads below come from the view
  // alone.
  for (uint32_t view : {2u, 4u}) ASSERT_TRUE(online::SetLeaderboardRow(view, Row(kOther, "Rival", 321, columns)));

  ReadStatsDetail(2, kOther);
  ASSERT_EQ(gLastStatus.load(), 0u);
  EXPECT_STREQ(GetDetailGamerName(), "Rival");
  EXPECT_EQ(GetDetailRating(), 321);
  EXPECT_EQ(GetDetailColumn(0, 0), 200u);            // column id 2
  EXPECT_EQ(GetDetailColumn(1, 1), uint64_t{1} << 40);  // column id 16, 64-bit
  EXPECT_EQ(GetDetailColumn(28, 0), 100u);           // column id 1
  EXPECT_EQ(GetDetailColumn(29, 0), 3000u);          // column id 30
  EXPECT_EQ(GetDetailColumn(30, 0), 0u);
  EXPECT_EQ(GetDetailExtraColumn(), 3000u);
  // Every place of the list: each level's first value, then its second.
  const uint16_t ids[30] = {2,  16, 3,  19, 4,  20, 5,  21, 6,  22, 7,  23, 8,  24, 9,
                            25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 18, 15, 17, 1,  30};
  // The order follows no simple formula: the odd places up to 27 hold 16, then 19 to 29, then 18
  // and 17. That is why all thirty are compared with a written list.
  for (uint32_t i = 0; i < 30; ++i) {
    // Column 16 is the 64-bit one, already checked above with 1 as the second argument.
    if (ids[i] != 16) {
      EXPECT_EQ(GetDetailColumn(i, 0), ids[i] * 100u) << "index " << i;
    }
  }

  ReadStatsDetail(4, kOther);
  EXPECT_EQ(GetDetailColumn(28, 0), 100u);
  // Column 30 is stored for view 4 too, yet it reads as 0 there, and so does the extra column,
  // which carried the same 3000 in view 2.
  EXPECT_EQ(GetDetailColumn(29, 0), 0u);
  EXPECT_EQ(GetDetailExtraColumn(), 0u);
  const auto calls = online::RecordedCalls();
  EXPECT_EQ(calls.back().call, "ReadStats");
}

TEST_F(LeaderboardTest, FailedOrRefusedReadsShowNothingStale) {
  ASSERT_TRUE(online::SetLeaderboardRow(2, Row(kOther, "Rival", 321)));
  ReadStatsDetail(2, kOther);
  ASSERT_STREQ(GetDetailGamerName(), "Rival");
  // Only one call is made to fail. The name from the read before must be gone afterwards, or the
  // old player would appear as the new result.
  online::FailNextCall("ReadStatsData", 0x80151777u);
  ReadStatsDetail(2, kOther);
  EXPECT_EQ(gLastStatus.load(), 0x80151777u);
  EXPECT_STREQ(GetDetailGamerName(), guest_data::kMissingGamerName);

  ReadOwnStats(nullptr);
  ASSERT_EQ(gLastStatus.load(), 0u);
  // From here requests start but do not end, which keeps the page read in flight while the others
  // are tried.
  online::StallRequests(true);
  ASSERT_EQ(ReadLeaderboardPage(1, 0, 2), 0u);
  // While the page is in flight the other reads are refused, and say so.
  ReadOwnStats(nullptr);
  EXPECT_EQ(gLastStatus.load(), kStatusBusy);
  ReadStatsDetail(2, kOther);
  EXPECT_EQ(gLastStatus.load(), kStatusBusy);
  EXPECT_STREQ(GetDetailGamerName(), guest_data::kMissingGamerName);
  EXPECT_EQ(GetPageRowCount(), 0u);  // the page is not read while it is filled
  // The request has to be let go before polling, since Poll would otherwise spin forever.
  online::CompleteRequests();
  Poll();
  EXPECT_EQ(GetPageRowCount(), 1u);
}

TEST_F(LeaderboardTest, AReadRefusedAtOnceIsReportedAsSuch) {
  ASSERT_TRUE(online::SetLeaderboardRow(2, Row(test_support::kPlayerXuid, "Ayla", 500)));
  struct Case {
    const char* call;
    void (*read)();
  };
  const Case cases[] = {
      {"ReadStats", [] { ReadOwnStats(nullptr); }},
      {"ReadStats", [] { ReadStatsDetail(2, test_support::kPlayerXuid); }},
  };
  for (const Case& c : cases) {
    online::FailNextCall(c.call, 0x80151006u);
    c.read();
    EXPECT_EQ(gLastStatus.load(), 0x80151006u);
    // The request never started, so the busy word is free again at once and the next case is not
    // refused as busy.
    EXPECT_EQ(gRequestBusy.load(), 0u);
    // The player has 500 stored, so a 0 here means that nothing was taken from the failed read.
    EXPECT_EQ(GetOwnRating(2), 0);
    EXPECT_EQ(GetDetailRating(), 0);
  }
  online::FailNextCall("ReadStats", 0x80151006u);
  // A page read returns the error to its caller directly.
  EXPECT_EQ(ReadUserStats(0, 2), 0x80151006u);
  EXPECT_EQ(gRequestBusy.load(), 0u);
  ReadOwnStats(nullptr);
  // The earlier failures were not cached: the same call now reads again and finds the stored
  // rating.
  EXPECT_EQ(GetOwnRating(2), 500);
}

TEST(StatsResultsCheck, PointersAndCountsStayInTheBuffer) {
  // The structures laid over these bytes hold pointers and 64-bit values, hence the alignment.
  alignas(8) uint8_t buffer[512] = {};
  auto* results = reinterpret_cast<SysStatsReadResults*>(buffer);
  // Header, view and row follow one another in the buffer, each pointing at the next.
  auto* view = reinterpret_cast<SysStatsView*>(results + 1);
  auto* row = reinterpret_cast<SysStatsRow*>(view + 1);
  auto reset = [&] {
    std::memset(buffer, 0, sizeof buffer);
    *results = SysStatsReadResults{1, view};
    *view = SysStatsView{2, 1, 1, row};
    *row = SysStatsRow{};
    std::strcpy(row->gamer_name, "Ok");
  };
  reset();
  // The unspoiled buffer must pass, so each refusal below is due to the one field its case
  // changes.
  EXPECT_TRUE(CheckStatsResults(buffer, sizeof buffer));
  struct Case {
    const char* name;
    void (*spoil)(SysStatsReadResults*, SysStatsView*, SysStatsRow*);
  };
  // The row count 0x7FFFFFFF also makes the total size of the rows too large for 32 bits, so a
  // size that wrapped round could look small enough.
  const Case cases[] = {
      {"view count past the end", [](SysStatsReadResults* r, SysStatsView*, SysStatsRow*) { r->view_count = 1000; }},
      {"views outside", [](SysStatsReadResults* r, SysStatsView*, SysStatsRow*) { r->views = reinterpret_cast<SysStatsView*>(r) - 4; }},
      {"rows past the end", [](SysStatsReadResults*, SysStatsView* v, SysStatsRow*) { v->row_count = 0x7FFFFFFF; }},
      {"unterminated name", [](SysStatsReadResults*, SysStatsView*, SysStatsRow* w) { std::memset(w->gamer_name, 'x', 16); }},
      {"columns outside", [](SysStatsReadResults*, SysStatsView*, SysStatsRow* w) {
         // One column at address 0x10 must be refused by comparing the address with the buffer's
         // bounds, because reading it would crash.
         w->column_count = 1;
         w->columns = reinterpret_cast<SysStatsColumn*>(0x10);
       }},
  };
  for (const Case& c : cases) {
    reset();
    c.spoil(results, view, row);
    EXPECT_FALSE(CheckStatsResults(buffer, sizeof buffer)) << c.name;
  }
  reset();
  // The contents are intact here, but the given size ends just before the row, so the size alone
  // must cause the refusal.
  EXPECT_FALSE(CheckStatsResults(buffer, sizeof(SysStatsReadResults) + sizeof(SysStatsView)));
}

}  // namespace
