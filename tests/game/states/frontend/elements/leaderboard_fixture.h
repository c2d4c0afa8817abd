#pragma once
// The element engine with the local online service signed in (user slot 0, "Ayla", online) and a
// leaderboard of 50 rows in view 2 on which the player holds rank 37.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/game/states/frontend/elements/element_fixture.h"
#include "tests/support/storage_folder.h"

namespace element_test {

inline constexpr uint64_t kPlayerXuid = 0x0009000000000A01ull;
inline constexpr uint64_t kRivalXuid = 0x0009000000000B02ull;
inline constexpr int kBoardRows = 50;
inline constexpr int kPlayerRank = 37;

// The xuid of the row holding rank r on the board (the player's own at kPlayerRank).
inline uint64_t BoardXuid(int rank) { return rank == kPlayerRank ? kPlayerXuid : 0x100 + static_cast<uint64_t>(rank); }
inline std::string BoardName(int rank) { return rank == kPlayerRank ? "Ayla" : Numbered("P", static_cast<size_t>(rank)); }

class OnlineElementTest : public ElementTest {
 protected:
  void StartOnline(const std::vector<std::string>& strings) {
    quor::kernel::ResetUsers();
    sdk::online::ResetOnline();
    LiveServices::ResetLiveServices();
    SetNotificationPump(nullptr);
    quor::kernel::SetUserSignin(0, kXamUserSignedInOnline, "Ayla", kPlayerXuid);
    Start(strings);
    for (int i = 0; i < 16 && LiveServices::gActiveUser.load() != 0; ++i) LiveServices::PumpNotifications();
    ASSERT_EQ(LiveServices::gActiveUser.load(), 0);
    ASSERT_EQ(LiveServices::gOnlineBits.load() & 1u, 1u);
  }
  // The engine ends and a new one starts over the same user data root (the online store stays).
  void RestartEngine(const std::vector<std::string>& strings) {
    SetElementHost(nullptr);
    manager_.PopAll();
    loaded_.clear();
    application_.reset();
    quor::app::ResetTitleState();
    LiveServices::ResetLiveServices();
    Start(strings);
    for (int i = 0; i < 16 && LiveServices::gActiveUser.load() != 0; ++i) LiveServices::PumpNotifications();
    ASSERT_EQ(LiveServices::gActiveUser.load(), 0);
  }
  void TearDown() override {
    ElementTest::TearDown();
    LiveServices::ResetLiveServices();
    sdk::online::ResetOnline();
    quor::kernel::ResetUsers();
  }
  // Ranks 1 to 50 by falling rating; column 1 (the time) 600 + rank.
  static void FillBoard(uint32_t view = 2) {
    for (int rank = 1; rank <= kBoardRows; ++rank) {
      StoredRow row;
      row.xuid = BoardXuid(rank);
      row.name = BoardName(rank);
      row.rating = 1000 - 10 * rank;
      row.columns = {StoredColumn{1, kSysDataInt32, 600 + rank}};
      ASSERT_TRUE(sdk::online::SetLeaderboardRow(view, row));
    }
  }

  static Element Cell(const char* name) { return MenuItem(name, 20, 40); }
  // The page: the list (its row template of four cells), the tab bar of three tabs, the title, the X
  // hint and the four message panels.
  static Element BoardPage() {
    Element row = screen_files::Leaf(0, "row");
    row.has_children = true;
    row.children = {Cell("rank"), Cell("name"), Cell("time"), Cell("rating")};
    Element list = MenuListOf(guest_data::kRivalSourceElementName, -1, {row}, 24);
    list.type = 8;
    Element tabs = screen_files::Leaf(0, "tabs");
    tabs.has_children = true;
    tabs.children = {MenuItem("own"), MenuItem("top"), MenuItem("friends")};
    return PageOf({list, tabs, MenuItem("title"), MenuItem("xhint"), MenuItem("offline"), MenuItem("wait"),
                   MenuItem("noscore"), MenuItem("friendsonly")});
  }

  test_support::StorageFolder folder_;
};

}  // namespace element_test
