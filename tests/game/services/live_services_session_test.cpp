/*
 * Plays a session against the local online service and checks the recorded calls and the state
 * left in LiveServices. Road takes a session from creation to deletion with one statistics write
 * between start and end. The tests then inspect the call order, the written properties, the own
 * ratings or the leaderboard page. Steps depend on the session made before them, and a failed one
 * shows in gLastStatus.
 */
#include <gtest/gtest.h>

#include "game/services/live_services.h"
#include "tests/game/services/online_fixture.h"

namespace k = quor::kernel;
namespace online = sdk::online;
using namespace LiveServices;

namespace {

class SessionTest : public test_support::OnlineFixture {
 protected:
  static std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    // With position 0, rfind can match only at the start, so this is a prefix test that drops
    // calls of other kinds.
    for (const auto& call : online::RecordedCalls())
      if (call.call.rfind("Session", 0) == 0) names.push_back(call.call);
    return names;
  }
  // With all_views set, view is ignored and the write fills two views from the same arrays.
  void Road(uint32_t view, bool all_views) {
    CreateSession();
    JoinSessionLocal();
    StartSession();
    if (all_views) {
      WriteSessionStatsAllViews(values32_, values64_, 0xABCD);
    } else {
      WriteSessionStats(values32_, values64_, view, 0xABCD);
    }
    EndSession();
    LeaveSessionLocal();
    DeleteSession();
  }
  void SetUp() override {
    OnlineFixture::SetUp();
    for (uint32_t i = 0; i < 30; ++i) {
      values32_[i] = 100 + i;
      values64_[i] = 1000 + i;
    }
  }
  // Both arrays hold 32-bit numbers; the second feeds the 64-bit properties. A one-view write
  // takes the first 15 of each, a two-view write all 30.
  uint32_t values32_[30];
  uint32_t values64_[30];
};

TEST_F(SessionTest, TheRoadSendsItsMessagesInOrder) {
  Road(2, false);
  const std::vector<std::string> expected = {"SessionCreate", "SessionJoin", "SessionStart", "SessionWriteStats",
                                             "SessionEnd",    "SessionLeave", "SessionDelete"};
  EXPECT_EQ(CallNames(), expected);
  for (const auto& call : online::RecordedCalls()) EXPECT_EQ(call.status, 0u) << call.call;
  EXPECT_EQ(k::UserContext(0, 0x800A), 1u);
  // This list is unfiltered, so index 1 is the join only while SessionCreate is the first call
  // recorded.
  const auto calls = online::RecordedCalls();
  EXPECT_EQ(calls[1].xuids, std::vector<uint64_t>{test_support::kPlayerXuid});
}

TEST_F(SessionTest, PropertyRecordsPerView) {
  struct Case {
    uint32_t view;
    size_t count;
  };
  for (const Case c : {Case{2, 31}, Case{4, 30}, Case{5, 30}}) {
    SCOPED_TRACE(c.view);
    // The search below takes the first write it finds, which would otherwise be the previous
    // round's.
    online::ClearRecordedCalls();
    values64_[14] = 0xFFFFFFFFu;
    Road(c.view, false);
    const auto calls = online::RecordedCalls();
    auto write = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.call == "SessionWriteStats"; });
    ASSERT_NE(write, calls.end());
    ASSERT_EQ(write->views.size(), 1u);
    const auto& props = write->views[0].properties;
    ASSERT_EQ(props.size(), c.count);
    EXPECT_EQ(write->views[0].view_id, c.view);
    EXPECT_EQ(props[0].property_id, 0x10000002u);
    EXPECT_EQ(props[0].value.type, kSysDataInt32);
    EXPECT_EQ(props[0].value.i32, 100);
    // The 32-bit ids run 0x10000002, then 0x10000004 to 0x10000011: 1 + 14 = 15 records, at
    // indexes 0 to 14. The 64-bit ones follow at 15 to 29, and view 2 adds the extra word at 30.
    EXPECT_EQ(props[14].property_id, 0x10000011u);
    EXPECT_EQ(props[15].property_id, 0x20000001u);
    EXPECT_EQ(props[15].value.type, kSysDataInt64);
    EXPECT_EQ(props[15].value.i64, 1000);
    EXPECT_EQ(props[16].property_id, 0x20000012u);
    EXPECT_EQ(props[29].property_id, 0x2000001Fu);
    // A full 32-bit value stays unsigned in its 64-bit property.
    EXPECT_EQ(props[29].value.i64, 4294967295);
    if (c.count == 31) {
      EXPECT_EQ(props[30].property_id, 0x10000020u);
      EXPECT_EQ(props[30].value.i32, 0xABCD);
    }
    for (const auto& p : props) EXPECT_NE(p.property_id, 0x10000003u);
  }
}

TEST_F(SessionTest, TheTwoViewWriteSplitsTheArrays) {
  Road(0, true);
  const auto calls = online::RecordedCalls();
  auto write = std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.call == "SessionWriteStats"; });
  ASSERT_NE(write, calls.end());
  ASSERT_EQ(write->views.size(), 2u);
  EXPECT_EQ(write->views[0].view_id, 2u);
  EXPECT_EQ(write->views[0].properties.size(), 31u);
  EXPECT_EQ(write->views[1].view_id, 4u);
  ASSERT_EQ(write->views[1].properties.size(), 30u);
  // The second view starts at element 15 of each array: 100 + 15 = 115 and 1000 + 15 = 1015. The
  // latter also becomes the row's rating.
  EXPECT_EQ(write->views[1].properties[0].value.i32, 115);
  EXPECT_EQ(write->views[1].properties[15].value.i64, 1015);
  EXPECT_EQ(online::LeaderboardRow(4, test_support::kPlayerXuid)->rating, 1015);
}

TEST_F(SessionTest, AFailedStepLeavesNoSessionBehind) {
  const char* steps[] = {"SessionJoin", "SessionStart", "SessionWriteStats"};
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    online::ClearRecordedCalls();
    online::FailNextCall(step, 0x80151999u);
    CreateSession();
    JoinSessionLocal();
    // A failed join must skip both later steps, so that the status checked below is still the
    // join's own code and not overwritten by the cleanup's delete.
    if (gLastStatus.load() == 0) StartSession();
    if (gLastStatus.load() == 0) WriteSessionStats(values32_, values64_, 2, 0);
    EXPECT_EQ(gLastStatus.load(), 0x80151999u);
    EXPECT_EQ(gSessionHandle.load(), kNoSession);
    const auto names = CallNames();
    EXPECT_EQ(names.back(), "SessionDelete");
  }
  // Join and start send nothing without a session.
  online::ClearRecordedCalls();
  JoinSessionLocal();
  StartSession();
  EXPECT_TRUE(CallNames().empty());
  EXPECT_NE(gLastStatus.load(), 0u);
}

TEST_F(SessionTest, AWriteDropsTheOwnStatisticsAndIsRecentForTwentySeconds) {
  k::UseVirtualClock(50000);
  EXPECT_EQ(WroteStatsRecently(), 0);
  Road(2, false);
  ReadOwnStats(nullptr);
  ASSERT_EQ(gLastStatus.load(), 0u);
  EXPECT_EQ(GetOwnRating(2), 1000);
  CreateSession();
  JoinSessionLocal();
  StartSession();
  WriteSessionStats(values32_, values64_, 4, 0);
  // The write went to view 4 only, yet the rating of 1000 read for view 2 is gone too.
  for (uint32_t view : {2u, 4u, 5u}) EXPECT_EQ(GetOwnRating(view), 0) << view;
  EXPECT_EQ(WroteStatsRecently(), 1);
  // The write happened at 50000, so 69999 still counts as recent and 70000 does not.
  k::AdvanceVirtualClock(19999);
  EXPECT_EQ(WroteStatsRecently(), 1);
  k::AdvanceVirtualClock(1);
  EXPECT_EQ(WroteStatsRecently(), 0);
}

TEST_F(SessionTest, EndingTheSessionDropsThePage) {
  Road(2, false);
  ASSERT_EQ(ReadLeaderboardPage(1, 0, 2), 0u);
  while (PollRequest(nullptr) == 0) {
  }
  ASSERT_EQ(GetPageRowCount(), 1u);
  // Road has already ended and deleted its session; a further EndSession still empties the page.
  EndSession();
  EXPECT_EQ(GetPageRowCount(), 0u);
}

}  // namespace
