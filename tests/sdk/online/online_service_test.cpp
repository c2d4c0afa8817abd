/*
 * Exercises the online service through its calls against a SQLite file: per-user storage items,
 * leaderboard rows and statistics sessions. The fixture brings the service up with user 0 signed
 * in online as kSelf, and the tests then check both the status a call returns and what the control
 * functions report as stored or recorded. A statistics write needs a session that has been
 * created, started and joined, in that order. To make the store fail on demand, some tests alter
 * its tables through a second connection to the same file.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/online/online.h"
#include "platform/sdk/online/online_control.h"
#include "platform/sdk/online/online_user.h"
#include "tests/support/storage_folder.h"

namespace k = quor::kernel;
namespace online = sdk::online;

namespace {

// The signed-in user and a stranger. Storage paths spell these ids as 16 hex digits, so kSelf
// appears as 0009000000000001 in the path test.
constexpr uint64_t kSelf = 0x0009000000000001ull;
constexpr uint64_t kOther = 0x0009000000000777ull;

// GoogleTest builds a new fixture object for each test, so folder_ exists before SetUp runs and
// goes away after TearDown; the store path is expected to lie under its root.
class OnlineServiceTest : public ::testing::Test {
 protected:
  // Users and service are reset before startup so that nothing left by an earlier test carries
  // over; the sign-in comes last and gives user 0 the id that session and storage calls are
  // checked against.
  void SetUp() override {
    k::ResetUsers();
    online::ResetOnline();
    ASSERT_EQ(Online_Startup(), 0u);
    k::SetUserSignin(0, kXamUserSignedInOnline, "Self", kSelf);
  }
  void TearDown() override {
    online::ResetOnline();
    k::ResetUsers();
  }
  // Builds the server path of an item through the service itself. Sizes are in bytes and count the
  // terminator: for kSelf and "row01" the call sets size to 62, and 62 / 2 - 1 leaves the 30
  // characters of the path.
  static std::u16string Path(uint64_t xuid, const char* item) {
    std::u16string path(64, u'\0');
    uint32_t size = static_cast<uint32_t>(path.size() * 2);
    OnlineStoragePathRequest request{xuid, kOnlineStorageFacilityPerUser, nullptr, item, path.data(), &size};
    EXPECT_EQ(Online_InProcessCall(kOnlineMsgStorageBuildPath, &request, sizeof request), 0u);
    path.resize(size / 2 - 1);
    return path;
  }
  // A started statistics session that kSelf has joined.
  SysHandle JoinedSession() {
    // The caller owns the returned handle and must close it. The checks here are EXPECTs because
    // ASSERT cannot be used in a function that returns a value.
    uint64_t nonce = 0;
    SysSessionInfo info;
    SysHandle session = 0;
    EXPECT_EQ(Online_SessionCreate(kOnlineSessionStatistics, 0, 1, 0, &nonce, &info, nullptr, &session), 0u);
    EXPECT_EQ(Online_SessionStart(session, 0, nullptr), 0u);
    EXPECT_EQ(Online_SessionJoin(session, 1, &kSelf, nullptr, nullptr), 0u);
    return session;
  }
  // SQL run on the store's file by a connection of its own.
  static void Outside(const char* sql) {
    // An ASSERT leaves just this helper, not the calling test. The error text from sqlite3_exec is
    // SQLite's allocation and goes back through sqlite3_free, which accepts the null left by a
    // successful run.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(online::StorePath().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  test_support::StorageFolder folder_;
};

TEST_F(OnlineServiceTest, TheStoreOutlivesARestartAndKeepsNamesAsText) {
  // The quote and the SQL after it would end the statement early if the name were pasted into the
  // query text; it has to come back unchanged.
  const std::string name = "x'); DROP TABLE stats;--";
  ASSERT_TRUE(online::SetLeaderboardRow(2, StoredRow{kOther, name, 55, 0, {{1, kSysDataInt32, 9}}}));
  ASSERT_TRUE(online::SetLeaderboardRow(2, StoredRow{kSelf, "Self", 60, 0, {}}));
  EXPECT_TRUE(std::filesystem::exists(online::StorePath()));
  // rfind with position 0 matches at the start alone, so this asks whether the path begins with
  // the test folder.
  EXPECT_EQ(online::StorePath().rfind(folder_.root(), 0), 0u);
  // Stopping and starting without a reset in between: both rows have to survive this. The ranks
  // checked below follow the ratings, 60 before 55.
  Online_Cleanup();
  ASSERT_EQ(Online_Startup(), 0u);
  const auto row = online::LeaderboardRow(2, kOther);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->name, name);
  EXPECT_EQ(row->rank, 2u);
  ASSERT_EQ(row->columns.size(), 1u);
  EXPECT_EQ(row->columns[0].value, 9);
  EXPECT_EQ(online::LeaderboardRow(2, kSelf)->rank, 1u);
}

TEST_F(OnlineServiceTest, ServerPathsAreBoundedAndChecked) {
  uint32_t size = 0;
  // A null buffer with size 0 is a size query: it succeeds and reports 62 bytes, 30 characters
  // plus the terminator at two bytes each.
  OnlineStoragePathRequest request{kSelf, 3, nullptr, "row01", nullptr, &size};
  ASSERT_EQ(Online_InProcessCall(kOnlineMsgStorageBuildPath, &request, sizeof request), 0u);
  const std::u16string expected = u"/user/0009000000000001/3/row01";
  EXPECT_EQ(size, (expected.size() + 1) * 2);
  // Too small a buffer: nothing is written, the size needed comes back.
  char16_t small[8];
  std::fill(std::begin(small), std::end(small), u'#');
  // 16 bytes of room against the 62 needed; the '#' filling shows whether anything was written.
  uint32_t room = sizeof small;
  request.path = small;
  request.path_size = &room;
  EXPECT_EQ(Online_InProcessCall(kOnlineMsgStorageBuildPath, &request, sizeof request), 122u);
  EXPECT_EQ(small[0], u'#');
  EXPECT_EQ(Path(kSelf, "row01"), expected);
  // Refused names: empty, climbing to a parent, holding a slash, starting with a dot, and one of
  // 33 characters. Each is refused even though the call is a mere size query.
  for (const char* bad : {"", "../x", "a/b", ".hidden", "012345678901234567890123456789012"}) {
    uint32_t n = 0;
    OnlineStoragePathRequest named{kSelf, 3, nullptr, bad, nullptr, &n};
    EXPECT_EQ(Online_InProcessCall(kOnlineMsgStorageBuildPath, &named, sizeof named), 87u) << bad;
  }
}

TEST_F(OnlineServiceTest, OnlyOwnItemsAreWrittenAndMissingOnesAreSaid) {
  const uint8_t data[3] = {1, 2, 3};
  EXPECT_EQ(Online_StorageUpload(0, Path(kSelf, "row00").c_str(), 3, data, nullptr), 0u);
  // Building a path for another user succeeds; the refusal comes when the path is used to write or
  // delete.
  EXPECT_EQ(Online_StorageUpload(0, Path(kOther, "row00").c_str(), 3, data, nullptr), kOnlineAccessDenied);
  EXPECT_EQ(Online_StorageDelete(0, Path(kOther, "row00").c_str(), nullptr), kOnlineAccessDenied);
  EXPECT_EQ(Online_StorageUpload(0, u"/user/../../etc", 3, data, nullptr), 87u);
  OnlineDownloadResult result;
  // No buffer and size 0 asks for the item's size alone, and that counts as success; a real buffer
  // of 2 bytes for the 3-byte item below is refused instead.
  EXPECT_EQ(Online_StartRequestWithBuffer(0, Path(kSelf, "row00").c_str(), 0, nullptr, sizeof result, &result, nullptr),
            0u);
  EXPECT_EQ(result.total_size, 3u);
  uint8_t tiny[2];
  EXPECT_EQ(Online_StartRequestWithBuffer(0, Path(kSelf, "row00").c_str(), 2, tiny, sizeof result, &result, nullptr),
            122u);
  EXPECT_EQ(Online_StartRequestWithBuffer(0, Path(kSelf, "row09").c_str(), 0, nullptr, sizeof result, &result, nullptr),
            kOnlineItemNotFound);
  EXPECT_EQ(Online_StorageDelete(0, Path(kSelf, "row00").c_str(), nullptr), 0u);
  EXPECT_FALSE(online::StoredItem(Path(kSelf, "row00")).has_value());
}

TEST_F(OnlineServiceTest, SessionsKeepTheirOrder) {
  uint64_t nonce = 0;
  SysSessionInfo info;
  SysHandle session = 0;
  ASSERT_EQ(Online_SessionCreate(kOnlineSessionStatistics, 0, 1, 0, &nonce, &info, nullptr, &session), 0u);
  SysUserProperty rating;
  rating.property_id = 0x20000001;
  rating.value.type = kSysDataInt64;
  rating.value.i64 = 77;
  // One property for view 2. Its value, 77, is what the leaderboard row later shows as its rating.
  const SysViewProperties view{2, 1, &rating};
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 1, &view, nullptr), kOnlineSessionWrongState);  // not started
  EXPECT_EQ(Online_SessionStart(session, 0, nullptr), 0u);
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 1, &view, nullptr), kOnlineSessionWrongState);  // not joined
  EXPECT_EQ(Online_SessionJoin(session, 1, &kSelf, nullptr, nullptr), 0u);
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 1, &view, nullptr), 0u);
  EXPECT_EQ(online::LeaderboardRow(2, kSelf)->rating, 77);
  EXPECT_EQ(Online_SessionDelete(session, nullptr), 0u);
  // After the delete the handle no longer leads to a session, yet it still has to be closed by its
  // owner.
  EXPECT_EQ(Online_SessionEnd(session, nullptr), kOnlineNoSession);
  EXPECT_TRUE(Sys_CloseHandle(session));
  // Nobody signed in online: no session.
  k::SetUserSignin(0, kXamUserSignedInLocally);
  EXPECT_EQ(Online_SessionCreate(kOnlineSessionStatistics, 0, 1, 0, &nonce, &info, nullptr, &session),
            kOnlineNotSignedIn);
}

// A test holds the next call of a name inside the service: it waits there, unrecorded, while the service
// answers the other calls (another of the same name among them), until the test lets it go.
TEST_F(OnlineServiceTest, AHeldCallWaitsUntilReleasedWhileTheOthersAreAnswered) {
  uint64_t nonce = 0;
  SysSessionInfo info;
  SysHandle first = 0, second = 0;
  ASSERT_EQ(Online_SessionCreate(kOnlineSessionStatistics, 0, 1, 0, &nonce, &info, nullptr, &first), 0u);
  ASSERT_EQ(Online_SessionCreate(kOnlineSessionStatistics, 0, 1, 0, &nonce, &info, nullptr, &second), 0u);
  // Must be set before the thread starts, or its call could pass through unheld.
  online::HoldNextCall("SessionStart");
  // The starting value stands for "not returned yet"; a successful start replaces it with 0.
  std::atomic<uint32_t> held_status{0xFFFFFFFFu};
  std::thread caller([&] { held_status.store(Online_SessionStart(first, 0, nullptr)); });
  // Polls for at least ten seconds at most before giving up, since the thread reaches the hold at
  // a time of its own.
  for (int i = 0; i < 10000 && online::HeldCalls() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(online::HeldCalls(), 1u);
  // Drops the two creates from the record, so that what follows is exactly the start and join of
  // the second session and then the held start.
  online::ClearRecordedCalls();
  EXPECT_EQ(Online_SessionStart(second, 0, nullptr), 0u);  // only the next call was held
  EXPECT_EQ(Online_SessionJoin(second, 1, &kSelf, nullptr, nullptr), 0u);
  EXPECT_EQ(held_status.load(), 0xFFFFFFFFu);
  EXPECT_EQ(online::HeldCalls(), 1u);
  online::ReleaseHeldCalls();
  // Joining first makes sure the thread has stored its status before it is read.
  caller.join();
  EXPECT_EQ(held_status.load(), 0u);
  EXPECT_EQ(online::HeldCalls(), 0u);
  const auto calls = online::RecordedCalls();
  ASSERT_EQ(calls.size(), 3u);
  // The held call was made first but is recorded last, because recording happens once it is let
  // go; the session handle tells it from the other start.
  EXPECT_EQ(calls[2].call, "SessionStart");
  EXPECT_EQ(calls[2].session, first);
  for (SysHandle session : {first, second}) {
    EXPECT_EQ(Online_SessionDelete(session, nullptr), 0u);
    EXPECT_TRUE(Sys_CloseHandle(session));
  }
}

TEST_F(OnlineServiceTest, AWriteOverTwoViewsIsStoredWholeOrNotAtAll) {
  const SysHandle session = JoinedSession();
  SysUserProperty ratings[2];
  for (int i = 0; i < 2; ++i) {
    ratings[i].property_id = 0x20000001;
    ratings[i].value.type = kSysDataInt64;
    ratings[i].value.i64 = 10 * (i + 1);
  }
  // View 2 gets rating 10 and view 5 gets 20. The good view stands first, so a write that stored
  // views one by one would leave its row behind when the second fails.
  const SysViewProperties views[2] = {{2, 1, &ratings[0]}, {5, 1, &ratings[1]}};
  // The store refuses the second view's row: the first is not kept either, and the log says why.
  Outside("CREATE TRIGGER refuse_five BEFORE INSERT ON stats WHEN NEW.view = 5"
          " BEGIN SELECT RAISE(ABORT, 'view five refused'); END;");
  quor::log::control::BeginCapture();
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 2, views, nullptr), kOnlineStoreFailed);
  EXPECT_TRUE(quor::log::control::Captured("view five refused"));
  quor::log::control::EndCapture();
  EXPECT_FALSE(online::LeaderboardRow(2, kSelf).has_value());
  // A view that is no leaderboard after a good one: nothing is stored.
  const SysViewProperties wrong[2] = {{2, 1, &ratings[0]}, {3, 1, &ratings[1]}};
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 2, wrong, nullptr), 87u);
  EXPECT_FALSE(online::LeaderboardRow(2, kSelf).has_value());
  Outside("DROP TRIGGER refuse_five;");
  // The same write goes through once the trigger is gone, so the earlier failure came from the
  // store and not from the arguments.
  EXPECT_EQ(Online_SessionWriteStats(session, kSelf, 2, views, nullptr), 0u);
  EXPECT_EQ(online::LeaderboardRow(2, kSelf)->rating, 10);
  EXPECT_EQ(online::LeaderboardRow(5, kSelf)->rating, 20);
  EXPECT_TRUE(Sys_CloseHandle(session));
}

TEST_F(OnlineServiceTest, AReadTheStoreFailsIsAFailureNotAnEmptyAnswer) {
  ASSERT_TRUE(online::SetLeaderboardRow(2, StoredRow{kSelf, "Self", 60, 0, {{1, kSysDataInt32, 9}}}));
  // The row itself stays, but the table behind its columns is gone, and the spec below asks for
  // column 1. Both the direct read and the enumerator must report the failure rather than zero
  // rows.
  Outside("DROP TABLE stat_columns;");
  SysStatsSpec spec;
  spec.view_id = 2;
  spec.column_count = 1;
  spec.column_ids[0] = 1;
  uint32_t size = 0;
  EXPECT_EQ(Sys_UserReadStats(0, 1, &kSelf, 1, &spec, &size, nullptr, nullptr), kOnlineStoreFailed);
  SysHandle enumerator = 0;
  EXPECT_EQ(Sys_UserCreateStatsEnumeratorByUser(0, kSelf, 10, 1, &spec, &size, &enumerator), kOnlineStoreFailed);
}

}  // namespace
