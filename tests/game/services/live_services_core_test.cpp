/*
 * Tests how the online module polls its one request, times out, formats text, and holds up under
 * two threads. A read raises gRequestBusy, and PollRequest returns 0 while it is pending. Once it
 * has ended, PollRequest returns 1, clears the busy word, stores the status in gLastStatus and
 * settles the session handle. A null block polls the module's own request, while the polling tests
 * mostly pass a block they complete by hand.
 */
#include <gtest/gtest.h>

#include <thread>

#include "game/services/live_services.h"
#include "platform/quor/kernel/objects.h"
#include "tests/game/services/online_fixture.h"

namespace k = quor::kernel;
namespace online = sdk::online;
using namespace LiveServices;

namespace {

size_t CountCalls(const std::string& name) {
  size_t n = 0;
  for (const auto& call : online::RecordedCalls()) n += call.call == name;
  return n;
}

class PollRequestTest : public test_support::OnlineFixture {
 protected:
  // A block the platform finished with `status`.
  static void Finish(AsyncBlock* block, uint32_t status) {
    // The block is begun and completed in one go, so a poll never finds it pending.
    k::BeginOverlapped(block);
    k::CompleteOverlapped(block, status, 0, status);
  }
};

TEST_F(PollRequestTest, NothingInFlightChangesNothing) {
  AsyncBlock block;
  Finish(&block, 0x80000001u);
  // The 42 is a marker. The block has ended with a failure, but gRequestBusy was not raised, so
  // the poll must not store that status.
  gLastStatus.store(42);
  EXPECT_EQ(PollRequest(&block), 0);
  EXPECT_EQ(gLastStatus.load(), 42u);
}

TEST_F(PollRequestTest, PendingThenFinished) {
  AsyncBlock block;
  k::BeginOverlapped(&block);
  // Raised by hand because no read was started; without it PollRequest would return 0 even for a
  // finished block.
  gRequestBusy.store(1);
  EXPECT_EQ(PollRequest(&block), 0);
  EXPECT_EQ(gRequestBusy.load(), 1u);
  k::CompleteOverlapped(&block, 0, 0, 0);
  EXPECT_EQ(PollRequest(&block), 1);
  EXPECT_EQ(gRequestBusy.load(), 0u);
  EXPECT_EQ(gLastStatus.load(), 0u);
}

TEST_F(PollRequestTest, FinishedRequestDisposesOfTheSessionAsTold) {
  struct Case {
    const char* name;
    uint32_t status;
    bool create_session;
    bool expect_delete;
  };
  const Case cases[] = {
      {"success closes the handle only", 0, true, false},
      {"a hard failure deletes and closes", 0x80151234u, true, true},
      {"a hard failure with no session only records", 0x80151234u, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second case records a SessionDelete, which would otherwise be counted again in the
    // third.
    online::ClearRecordedCalls();
    if (c.create_session) {
      CreateSession();
      ASSERT_NE(gSessionHandle.load(), kNoSession);
    }
    AsyncBlock block;
    Finish(&block, c.status);
    gRequestBusy.store(1);
    EXPECT_EQ(PollRequest(&block), 1);
    EXPECT_EQ(gLastStatus.load(), c.status);
    EXPECT_EQ(gRequestBusy.load(), 0u);
    // The handle ends empty in all three cases; only a hard failure with a session also deletes it
    // at the service.
    EXPECT_EQ(gSessionHandle.load(), kNoSession);
    EXPECT_EQ(CountCalls("SessionDelete"), c.expect_delete ? 1u : 0u);
  }
}

TEST_F(PollRequestTest, ALiveSessionOfAnotherThreadIsLeftAlone) {
  // The creating thread has already ended, yet the session still counts as not the caller's. The
  // failed request would delete and close a session made on this thread, but leaves this one
  // alone.
  std::thread([] { CreateSession(); }).join();
  const uint32_t session = gSessionHandle.load();
  ASSERT_NE(session, kNoSession);
  AsyncBlock block;
  Finish(&block, 0x80151234u);
  gRequestBusy.store(1);
  EXPECT_EQ(PollRequest(&block), 1);
  EXPECT_EQ(gSessionHandle.load(), session);
  EXPECT_EQ(CountCalls("SessionDelete"), 0u);
  // Once its road deleted it, the next finished request closes it.
  DeleteSession();
  Finish(&block, 0);
  gRequestBusy.store(1);
  EXPECT_EQ(PollRequest(&block), 1);
  EXPECT_EQ(gSessionHandle.load(), kNoSession);
}

TEST_F(PollRequestTest, AWaitTimesOutAlsoWhenTheTickWrapsDuringIt) {
  online::StallRequests(true);
  // The clock starts 501 ticks before the 32-bit counter returns to 0. Tick 1499 after the wrap is
  // then 2000 ticks from the start, which an unsigned difference gives correctly.
  const uint32_t took = test_support::WithClockRunning([] { ReadOwnStats(nullptr); }, 0xFFFFFFFFu - 500);
  EXPECT_GE(took, 2000u);
  EXPECT_LT(took, 4000u);
  EXPECT_EQ(gLastStatus.load(), kStatusTimedOut);
  EXPECT_EQ(online::PendingRequests(), 0u);
}

TEST_F(PollRequestTest, ATimedOutReadStaysInFlightAndRefusesTheNext) {
  online::StallRequests(true);
  const uint32_t took = test_support::WithClockRunning([] { ReadOwnStats(nullptr); });
  EXPECT_GE(took, 2000u);
  EXPECT_EQ(gLastStatus.load(), kStatusTimedOut);
  EXPECT_EQ(gRequestBusy.load(), 1u);
  // The timeout ended the wait but not the claim on the request. With gRequestBusy still 1, both
  // reads are turned away until a poll has seen the old request end.
  EXPECT_EQ(ReadLeaderboardPage(1, 0, 2), kStatusBusy);
  EXPECT_EQ(ReadUserStats(0, 2), kStatusBusy);
  // The request was cancelled, so nothing is left to write into a freed buffer; the next poll
  // sees it end.
  EXPECT_EQ(online::PendingRequests(), 0u);
  EXPECT_EQ(PollRequest(nullptr), 1);
  EXPECT_EQ(gRequestBusy.load(), 0u);
}

TEST(LiveServicesText, FormatTextAndReportErrorStayInTheirBuffers) {
  char small[8];
  FormatText(small, sizeof small, "%s", "a long item name");
  // Eight bytes hold seven characters and the terminator, so the text is cut after "a long ".
  EXPECT_STREQ(small, "a long ");
  char diag[256];
  ReportError(diag, "status %08x", 1053);
  // 1053 is 0x41D, padded to eight digits.
  EXPECT_STREQ(diag, "status 0000041d");
}

}  // namespace

namespace {

class LiveServicesThreads : public test_support::OnlineFixture {};

// The world's session thread runs its read and road while the main thread pumps and reads pages:
// the one-request rule keeps them apart and the shared words stay whole.
TEST_F(LiveServicesThreads, TheSessionThreadAndTheMainThreadShareTheModule) {
  // Both sides go on until each has had its turn (or a generous deadline passes), so a loaded machine
  // slows the test down rather than failing it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Counts completed session rounds. It is atomic because the main loop reads it while the session
  // thread adds to it.
  std::atomic<int> roads{0};
  std::thread session([&roads, deadline] {
    uint32_t values32[15] = {}, values64[15] = {};
    for (int i = 1; roads.load() < 5 && std::chrono::steady_clock::now() < deadline; ++i) {
      values64[0] = static_cast<uint32_t>(i);
      ReadOwnStats(nullptr);
      // The main thread's page read may hold the one request. This side then waits briefly and
      // tries again, without counting a round.
      if (gLastStatus.load() != kStatusSuccess) {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        continue;
      }
      // The steps nest: create, join and start are undone by end, leave and delete, and the
      // statistics are written while the session is started.
      CreateSession();
      JoinSessionLocal();
      StartSession();
      WriteSessionStats(values32, values64, 2, 0);
      EndSession();
      LeaveSessionLocal();
      DeleteSession();
      roads.fetch_add(1);
    }
  });
  int pages = 0;
  // Runs at least 200 frames, then goes on until both sides have succeeded once; the deadline ends
  // it in either case.
  for (int i = 0; (i < 200 || pages == 0 || roads.load() == 0) && std::chrono::steady_clock::now() < deadline;
       ++i) {
    LiveServices::PumpNotifications();
    // A refused read is simply tried again in the next frame. Only a read that started may be
    // polled to its end, which also frees the request for the session thread.
    if (ReadLeaderboardPage(1, 0, 2) == kStatusSuccess) {
      while (PollRequest(nullptr) == 0) {
      }
      pages += GetPageRowCount() <= 1 ? 1 : 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // a frame
  }
  // The thread uses roads by reference, so it must end before the test returns, and the checks
  // below need its last writes.
  session.join();
  EXPECT_GT(roads.load(), 0);
  EXPECT_GT(pages, 0);
  const auto row = online::LeaderboardRow(2, test_support::kPlayerXuid);
  ASSERT_TRUE(row.has_value());
  EXPECT_GT(row->rating, 0);
}

}  // namespace
