#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/main.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/row_upload_packet.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/support/game_folder.h"
#include "tests/support/storage_folder.h"

namespace k = quor::kernel;
using namespace LiveServices;

namespace {

// Two runs of the engine over one user data root, the program's one profile signed in.
class OnlineEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    k::ResetUsers();
    k::ResetXam();
    sdk::online::ResetOnline();
    ResetLiveServices();
    SetNotificationPump(nullptr);
    k::UseVirtualClock(1008);
    test_support::UseMinimalGameFolder();
    k::SignInLocalProfile("Player");
  }
  void TearDown() override {
    ResetLiveServices();
    sdk::online::ResetOnline();
    k::ResetUsers();
    k::UseRealClock();
  }
  // Starts an engine and lets its pump take the sign-in the console queued for it.
  std::unique_ptr<Application> Start() {
    auto app = std::make_unique<Application>();
    EXPECT_TRUE(app->Init());
    // Only the services run: the minimal folder has no title (no splash screens, no logo movie).
    GetEngine()->SetTopStateManager(nullptr);
    for (int i = 0; i < 4; ++i) {
      k::AdvanceVirtualClock(16);
      GetEngine()->Frame();
    }
    return app;
  }
  static void Poll() {
    while (PollRequest(nullptr) == 0) {
    }
  }
  test_support::StorageFolder folder_;
};

TEST_F(OnlineEngineTest, ALevelsStatisticsAndRowComeBackAndStayForTheNextRun) {
  {
    auto app = Start();
    ASSERT_EQ(gActiveUser.load(), 0);
    ASSERT_EQ(gOnlineBits.load(), 1u);
    const uint64_t self = Sys_UserGetXuid(0);

    // The end of a level: the session road writes the slot's view.
    uint32_t values32[15] = {321}, values64[15] = {4500};
    values32[3] = 99;
    values64[3] = 1200;
    ReadOwnStats(nullptr);
    ASSERT_EQ(gLastStatus.load(), 0u);
    ASSERT_EQ(GetOwnRating(2), 0);
    CreateSession();
    JoinSessionLocal();
    StartSession();
    WriteSessionStats(values32, values64, 2, 0b1010);
    EndSession();
    LeaveSessionLocal();
    DeleteSession();
    ASSERT_EQ(gLastStatus.load(), 0u);

    ASSERT_EQ(ReadLeaderboardPage(1, 0, 2), 0u);
    Poll();
    ASSERT_EQ(GetPageRowCount(), 1u);
    EXPECT_EQ(GetPageRowUserId(0), self);
    EXPECT_EQ(GetPageRowRating(0), 4500);
    EXPECT_EQ(GetPageRowFirstColumn(0), 321u);
    EXPECT_STREQ(GetPageRowGamerName(0), "Player");
    EXPECT_EQ(gSessionHandle.load(), kNoSession);  // the finished page read closed the deleted session

    ReadOwnStats(nullptr);
    EXPECT_EQ(GetOwnRating(2), 4500);
    EXPECT_EQ(GetOwnRank(2), 1u);
    ReadStatsDetail(2, self);
    // The detail list pairs each level's two values: level 3 is at 4 and 5.
    EXPECT_EQ(GetDetailColumn(4, 0), 99u);
    EXPECT_EQ(GetDetailColumn(5, 1), 1200u);
    EXPECT_EQ(GetDetailExtraColumn(), 0b1010u);

    // A checkpoint saved with publishing goes up with its partner row, and comes back down.
    ProgressData record;
    auto* blob = static_cast<uint8_t*>(GameOperatorNew(64));
    std::memset(blob, 'c', 64);
    record.SetRowBlob(10, blob, 64, true);
    EXPECT_EQ(record.uploaded_rows, 1u << 10);
    const uint32_t size = QueryRowDataSize(10, self);
    ASSERT_GT(size, 24u);
    std::vector<uint8_t> downloaded(size);
    StartRowDataDownload(downloaded.data(), &size, 11, self);
    int32_t progress = 0;
    while ((progress = GetTransferProgress()) >= 0 && progress < 100) {
    }
    ASSERT_EQ(progress, 100);
    ASSERT_EQ(gLastStatus.load(), 0u);
    const auto packet = ReadRowPacket(downloaded.data(), downloaded.size(), ProgressData::kMaxBlobBytes);
    ASSERT_TRUE(packet && packet->lower);
    EXPECT_EQ(packet->user_name, "Player");
    EXPECT_EQ(InflateRowPart(*packet->lower), std::vector<uint8_t>(64, 'c'));
  }
  ResetLiveServices();
  {
    auto app = Start();
    ASSERT_EQ(ReadLeaderboardPage(1, 0, 2), 0u);
    Poll();
    ASSERT_EQ(GetPageRowCount(), 1u);
    EXPECT_EQ(GetPageRowRating(0), 4500);
    EXPECT_STREQ(GetPageRowGamerName(0), "Player");
  }
}

}  // namespace
