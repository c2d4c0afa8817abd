// The rival card over the local online service: the rival's and the player's values by page, the
// checkpoint download of the selected level (shown, refused when damaged, given up on a failed or stalled
// transfer) and the card popped while its thread runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/data/compression.h"
#include "game/framework/game_operator_new.h"
#include "game/services/progress_data.h"
#include "game/services/row_upload.h"
#include "game/services/row_upload_packet.h"
#include "game/services/storage_manager.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/states/frontend/elements/rival_card.h"
#include "game/states/frontend/elements/rival_card_checkpoint.h"
#include "game/states/frontend/screen_factory.h"
#include "game/states/gameplay_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "platform/sdk/online/online_user.h"
#include "tests/game/states/frontend/elements/leaderboard_fixture.h"

namespace element_test {
namespace {

enum Pad : int { kY = 47 };
constexpr int32_t kFirstLevel = 200;

std::vector<uint8_t> Checkpoint(uint8_t seed, size_t size) {
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(seed + i * 7);
  return out;
}

RowPacketPart Part(const std::vector<uint8_t>& checkpoint) {
  std::vector<uint8_t> compressed(GetCompressBound(kCompressionZlib, static_cast<uint32_t>(checkpoint.size())));
  uint32_t length = static_cast<uint32_t>(compressed.size());
  EXPECT_EQ(CompressBuffer(kCompressionZlib, checkpoint.data(), static_cast<uint32_t>(checkpoint.size()),
                           compressed.data(), &length),
            kCompressOk);
  compressed.resize(length);
  return RowPacketPart{static_cast<uint32_t>(checkpoint.size()), 1, 2, compressed};
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

class RivalCardTest : public OnlineElementTest {
 protected:
  void SetUp() override {
    StartOnline({"Label"});
    quor::kernel::SetUserSignin(1, kXamUserSignedInOnline, "Rival", kRivalXuid);
    for (int i = 0; i < 16; ++i) LiveServices::PumpNotifications();
    LiveServices::gOnlineBits.store(LiveServices::gOnlineBits.load() | 2u);
    // A front end of one level on every ranked row, each playable.
    TopStateManager* machine = GetTopStateManager();
    ASSERT_NE(machine, nullptr);
    front_end_ = GameNew<FrontEndState>(machine, nullptr);
    for (int r = 0; r < kLevelOrderRows && r < FrontEndState::kMaxLevels; ++r) {
      LevelInfo* level = GameNew<LevelInfo>();
      level->fileId = kFirstLevel + r;
      front_end_->levels[r] = level;
      front_end_->rowLevels[r] = front_end_->rowAlternates[r] = level;
      front_end_->levelCount = r + 1;
    }
    ASSERT_TRUE(machine->Adopt(front_end_));
    // A storage device is chosen.
    StorageManager* storage = GetEngine()->storage_manager();
    folder_.MountPackage(1);
    storage->ShowDeviceSelector(true);
    for (int i = 0; i < 8 && storage->device_id() == 0; ++i) storage->Update();
    ASSERT_NE(storage->device_id(), 0u);
  }
  void TearDown() override {
    loaded_.clear();
    OnlineElementTest::TearDown();
  }

  // What the rival's run leaves online: its statistics (the stored-checkpoint bits among them) and the
  // item of the pair of rows `lower` and `higher` (4 and 6 unless given).
  void RivalRun(const std::vector<uint8_t>& item, uint32_t lower = 4, uint32_t higher = 6) {
    LiveServices::gActiveUser.store(1);
    uint32_t times[15] = {9000}, scores[15] = {700};
    for (int i = 1; i < 15; ++i) {
      times[i] = 100 * static_cast<uint32_t>(i);
      scores[i] = 10 * static_cast<uint32_t>(i);
    }
    LiveServices::CreateSession();
    LiveServices::JoinSessionLocal();
    LiveServices::StartSession();
    LiveServices::WriteSessionStats(times, scores, 2, (1u << lower) | (1u << higher));
    LiveServices::EndSession();
    LiveServices::LeaveSessionLocal();
    LiveServices::DeleteSession();
    ASSERT_EQ(LiveServices::gLastStatus.load(), 0u);
    if (!item.empty()) {
      LiveServices::UploadRowData(item.data(), static_cast<uint32_t>(item.size()), lower);
      // The service's own thread finishes the upload; the bound is only there so a stuck one fails.
      for (int i = 0; i < 30000 && LiveServices::GetUploadProgress() < 100; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ASSERT_EQ(LiveServices::GetUploadProgress(), 100);
    }
    LiveServices::gActiveUser.store(0);
  }
  std::vector<uint8_t> GoodItem() {
    RowPacket packet;
    packet.user_name = "Rival";
    packet.lower = Part(lower_);
    packet.higher = Part(higher_);
    return BuildRowPacket(packet);
  }

  static Element Row(int i) {
    Element row = MenuItem(Numbered("row", static_cast<size_t>(i)), 20);
    row.has_children = true;
    row.children = {MenuItem("rival"), MenuItem("own")};
    return row;
  }
  static Element CardPage() {
    std::vector<Element> rows;
    for (int i = 0; i < RivalCard::kRows; ++i) rows.push_back(Row(i));
    Element card = MenuListOf("card", 0, rows, 4);
    card.type = 9;
    return PageOf({card, MenuItem("title"), MenuItem("label0"), MenuItem("label1"), MenuItem("label2"),
                   MenuItem("xhint"), MenuItem("rivalname"), MenuItem("ownname"), MenuItem("unavailable"),
                   MenuItem("downloading"), MenuItem("failed"), MenuItem("message")});
  }
  // The card opened from a page whose board has the rival selected.
  RivalCard* Open() {
    manager_.PopAll();
    Element board = screen_files::Leaf(0, guest_data::kRivalSourceElementName);
    if (!Push(PageOf({board}))) return nullptr;
    page_ = Push(CardPage());
    card_ = page_ != nullptr ? dynamic_cast<RivalCard*>(page_->FindByName("card")) : nullptr;
    return card_;
  }
  // The card opened and refreshed for the rival's rows.
  RivalCard* OpenOnRival() {
    if (Open() == nullptr) return nullptr;
    card_->rivalUserId = kRivalXuid;
    card_->Refresh();
    return card_;
  }
  std::string Text(int row, const char* column) {
    const char* text = card_->child(row)->FindByName(column)->text();
    return text != nullptr ? text : "";
  }
  bool Shown(const char* name) { return page_->FindByName(name)->visible(); }
  void StepCard(std::initializer_list<int> buttons = {}) { Tick(card_, buttons); }
  // Waits for the download thread to end, the clock standing still meanwhile (so the download's own
  // deadline never runs out under a slow machine). A card that already closed the handle saw it end.
  void WaitForDownload() {
    if (card_->downloadThread != kSysNullHandle) {
      ASSERT_EQ(Sys_WaitForSingleObject(card_->downloadThread, kSysInfinite), kSysWaitObject0);
    }
    ASSERT_NE(card_->downloadState.load(), RivalCard::kDownloading);
  }
  // X with the service holding requests: the download runs, its transfer in flight.
  void StartHeldDownload() {
    sdk::online::StallRequests(true);
    StepCard({kX});
    ASSERT_EQ(card_->downloadState.load(), RivalCard::kDownloading);
    for (int i = 0; i < 2000 && sdk::online::PendingRequests() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(sdk::online::PendingRequests(), 1u);
  }
  // The clock runs on until the transfer's deadline has ended the download.
  void RunPastTheDeadline() {
    for (int i = 0; i < 2000 && card_->downloadState.load() == RivalCard::kDownloading; ++i) {
      quor::kernel::AdvanceVirtualClock(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  void Select(int index) {
    for (int i = 0; i < index; ++i) StepCard({kDown});
    ASSERT_EQ(card_->selected(), index);
  }

  FrontEndState* front_end_ = nullptr;
  Screen* page_ = nullptr;
  RivalCard* card_ = nullptr;
  std::vector<uint8_t> lower_ = Checkpoint(1, 700);
  std::vector<uint8_t> higher_ = Checkpoint(9, 900);
};

TEST_F(RivalCardTest, RankedLevelsMapToTheirRowsAndTheRowsTheirPairIsStoredUnder) {
  struct Case {
    int32_t index, row, storage_row;
  };
  const Case cases[] = {{0, 1, 1},   {1, 3, 1},   {2, 4, 4},   {3, 6, 4},   {4, 7, 7},   {5, 9, 7},
                        {6, 10, 10}, {7, 12, 10}, {8, 14, 14}, {9, 15, 14}, {10, 16, 16}, {11, 18, 16},
                        {12, 19, 19}, {13, 20, 19}, {-1, 0, 0},  {14, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(RivalCard::RankedRow(c.index), c.row) << c.index;
    EXPECT_EQ(RivalCard::StorageRow(c.row), c.storage_row) << c.index;
  }
}

TEST_F(RivalCardTest, BackLeavesTheCardExceptDuringADownload) {
  RivalRun(GoodItem());
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(3);
  sdk::online::StallRequests(true);
  StepCard({kX});
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kDownloading);
  manager_.handled.clear();
  StepCard({kBack});
  EXPECT_TRUE(manager_.handled.empty());
  sdk::online::StallRequests(false);
  sdk::online::CompleteRequests();
  WaitForDownload();
  StepCard();  // the card sees the download end: its message's time runs from here
  quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs + 1);
  StepCard();  // play starts: the card's own command
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kIdle);
  manager_.handled.clear();
  StepCard({kBack});
  ASSERT_FALSE(manager_.handled.empty());
  EXPECT_EQ(manager_.handled.back(), (std::vector<uint32_t>{3}));
  GetGameplayState()->SetWorldSnapshot(nullptr, 0, -1);
}

TEST_F(RivalCardTest, TheRivalsValuesStandBesideThePlayersByPage) {
  RivalRun({});
  RivalCard* card = new RivalCard(9, nullptr, 2, kRivalXuid, &manager_);
  loaded_.emplace_back(card);
  EXPECT_EQ(card->rivalUserId, kRivalXuid);
  ASSERT_NE(Open(), nullptr);
  // Opened without a board on the page: the player against the player's own record.
  EXPECT_EQ(card_->rivalUserId, kPlayerXuid);
  EXPECT_EQ(card_->viewKind, 2);
  // The page's elements after the card show what the load read once the first step finds them.
  StepCard();
  EXPECT_STREQ(page_->FindByName("ownname")->text(), "Ayla");
  EXPECT_EQ(page_->FindByName("label2")->text_id(), 4361);
  card_->rivalUserId = kRivalXuid;
  card_->Refresh();
  EXPECT_EQ(Text(0, "rival"), "10");
  EXPECT_EQ(Text(13, "rival"), "140");
  EXPECT_EQ(Text(14, "rival"), "700");
  EXPECT_EQ(card_->rivalValues[3], 40);
  EXPECT_EQ(Text(0, "own"), "0");
  EXPECT_STREQ(page_->FindByName("rivalname")->text(), "Rival");
  EXPECT_STREQ(page_->FindByName("ownname")->text(), "Ayla");
  EXPECT_EQ(card_->storedCheckpointBits, (1u << 4) | (1u << 6));
  StepCard();
  EXPECT_EQ(page_->FindByName("title")->text_id(), 3338);
  // Y: the times, and the labels with them; Y again: back to the scores.
  const int32_t hint_text = page_->FindByName("xhint")->text_id();
  StepCard({kY});
  // Row i shows the time of ranked level i, 100 x (i + 1) here.
  for (const int row : {0, 1, 13}) {
    std::string time(32, '\0');
    FormatTime(time.data(), time.size(), 100 * (row + 1));
    EXPECT_STREQ(Text(row, "rival").c_str(), time.c_str()) << row;
    EXPECT_EQ(Text(row, "own"), guest_data::kRivalEmptyTimeText) << row;
  }
  // The labels change with the page, the X hint beside them does not.
  EXPECT_EQ(page_->FindByName("xhint")->text_id(), hint_text);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page_->FindByName(Numbered("label", i).c_str())->text_id(), i < 2 ? 3378 : 4362);
  StepCard({kY});
  EXPECT_EQ(Text(0, "rival"), "10");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(page_->FindByName(Numbered("label", i).c_str())->text_id(), i < 2 ? 3379 : 4361);
  // The selected row's subtree is lit.
  EXPECT_TRUE(card_->child(0)->FindByName("own")->highlighted());
  StepCard({kDown});
  EXPECT_TRUE(card_->child(1)->FindByName("own")->highlighted());
  EXPECT_FALSE(card_->child(0)->FindByName("own")->highlighted());
}

TEST_F(RivalCardTest, ACardOpenedFromTheBoardComparesWithTheSelectedRow) {
  RivalRun({});
  StoredRow rival_row;
  rival_row.xuid = kRivalXuid;
  rival_row.name = "Rival";
  rival_row.rating = 500;
  ASSERT_TRUE(sdk::online::SetLeaderboardRow(4, rival_row));
  manager_.PopAll();
  ASSERT_NE(Push(BoardPage()), nullptr);
  auto* board = dynamic_cast<LeaderboardList*>(manager_.FindInTopScreen(guest_data::kRivalSourceElementName));
  ASSERT_NE(board, nullptr);
  board->Tick();  // the first run: the friends' page
  board->viewKind = 4;
  board->friendsMode = 0;
  board->pageStart = 1;
  board->set_selected(0);
  LiveServices::ReadLeaderboardPage(1, 0, 4);
  for (int i = 0; i < 100 && LiveServices::PollRequest(nullptr) == 0 && LiveServices::gRequestBusy.load() != 0; ++i) {
  }
  page_ = Push(CardPage());
  ASSERT_NE(page_, nullptr);
  card_ = dynamic_cast<RivalCard*>(page_->FindByName("card"));
  ASSERT_NE(card_, nullptr);
  EXPECT_EQ(card_->viewKind, 4);
  EXPECT_EQ(card_->rivalUserId, kRivalXuid);
}

TEST_F(RivalCardTest, TheRivalsCheckpointIsDownloadedAndStartsTheLevel) {
  RivalRun(GoodItem());
  ASSERT_NE(OpenOnRival(), nullptr);
  // Ranked level 3 is row 6, kept in the pair item of row 4 as its higher part.
  EXPECT_EQ(RivalCard::RankedRow(3), 6);
  EXPECT_EQ(RivalCard::StorageRow(6), 4);
  Select(2);  // row 4: stored too
  EXPECT_FALSE(page_->FindByName("xhint")->disabled());
  StepCard({kDown});
  EXPECT_FALSE(page_->FindByName("xhint")->disabled());
  StepCard({kDown});  // ranked level 4, row 7: nothing stored
  EXPECT_TRUE(page_->FindByName("xhint")->disabled());
  StepCard({kUp});
  StepCard({kX});
  WaitForDownload();
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kDownloaded);
  StepCard();
  EXPECT_TRUE(Shown("downloading"));
  EXPECT_EQ(card_->downloadThread, kSysNullHandle);
  // Play starts once the message has been up for its time.
  manager_.handled.clear();
  quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs + 1);
  StepCard();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kIdle);
  GameplayState* gameplay = GetGameplayState();
  ASSERT_NE(gameplay, nullptr);
  ASSERT_TRUE(gameplay->HasWorldSnapshot());
  EXPECT_EQ(std::vector<uint8_t>(gameplay->snapshotData, gameplay->snapshotData + gameplay->snapshotSize), higher_);
  EXPECT_EQ(gameplay->snapshotId, 40);  // the rival's score of the level
  EXPECT_EQ(Options().option_byte3, 1);
  ASSERT_FALSE(manager_.handled.empty());
  EXPECT_EQ(manager_.handled.back(), (std::vector<uint32_t>{19, 6, static_cast<uint32_t>(kFirstLevel + 6)}));
  gameplay->SetWorldSnapshot(nullptr, 0, -1);
}

TEST_F(RivalCardTest, ADamagedItemIsRefusedAndTheCardShowsNoRival) {
  const std::vector<uint8_t> good = GoodItem();
  std::vector<std::vector<uint8_t>> damaged;
  for (size_t n = 0; n < good.size(); ++n) damaged.emplace_back(good.begin(), good.begin() + n);
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    PutU32(bytes, at, value);
    return bytes;
  };
  const uint32_t lower_length = kRowPartHeaderBytes + static_cast<uint32_t>(Part(lower_).compressed.size());
  const size_t higher_at = kRowPacketHeaderBytes + lower_length;
  damaged.push_back(with(16, 0xFFFFFFF0u));                     // a part length past the item
  damaged.push_back(with(20, 5));                               // a part shorter than its header
  damaged.push_back(with(higher_at, ProgressData::kMaxBlobBytes + 1));  // larger than any checkpoint
  damaged.push_back(with(higher_at, 899));                      // not the size it inflates to
  damaged.push_back(with(higher_at, 0));                        // no checkpoint at all
  std::vector<uint8_t> corrupt = good;
  corrupt[higher_at + kRowPartHeaderBytes + 3] ^= 0xFF;
  damaged.push_back(corrupt);
  for (size_t i = 0; i < damaged.size(); ++i) {
    const RivalCheckpoint read = ReadRivalCheckpoint(damaged[i].data(), damaged[i].size(), true);
    EXPECT_NE(read.fault, nullptr) << "case " << i;
    EXPECT_TRUE(read.data.empty()) << "case " << i;
  }
  EXPECT_EQ(ReadRivalCheckpoint(good.data(), good.size(), true).data, higher_);
  EXPECT_EQ(ReadRivalCheckpoint(good.data(), good.size(), false).data, lower_);
  EXPECT_NE(ReadRivalCheckpoint(good.data(), kMaxRivalItemBytes + 1, false).fault, nullptr);

  // Through the card: the failure message, and no snapshot for play.
  RivalRun(with(higher_at, 899));
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(3);
  StepCard({kX});
  WaitForDownload();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kFailed);
  StepCard();
  EXPECT_TRUE(Shown("failed"));
  EXPECT_FALSE(GetGameplayState()->HasWorldSnapshot());
  quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs + 1);
  StepCard();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kIdle);
  EXPECT_FALSE(Shown("failed"));
  EXPECT_FALSE(GetGameplayState()->HasWorldSnapshot());
}

TEST_F(RivalCardTest, AFailedOrStalledTransferGivesUp) {
  RivalRun(GoodItem());
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(3);
  // The transfer fails once it runs.
  StartHeldDownload();
  sdk::online::FailNextCall("StorageDownload", 1627);
  sdk::online::StallRequests(false);
  sdk::online::CompleteRequests();
  WaitForDownload();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kFailed);
  // A failed transfer is the card's message; the card stays (it is left only when offline).
  StepCard();
  EXPECT_TRUE(Shown("failed"));
  EXPECT_EQ(manager_.FindInTopScreen("card"), card_);
  quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs + 1);
  StepCard();
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kIdle);
  // A transfer that never finishes ends at its deadline, cancelled.
  StartHeldDownload();
  RunPastTheDeadline();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kFailed);
  EXPECT_EQ(sdk::online::PendingRequests(), 0u);
  sdk::online::StallRequests(false);
}

TEST_F(RivalCardTest, AStoredBitWithoutItsItemEndsInTheFailureMessage) {
  RivalRun({});
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(2);
  StepCard({kX});
  WaitForDownload();
  EXPECT_EQ(card_->downloadState.load(), RivalCard::kFailed);
  StepCard();
  EXPECT_TRUE(Shown("failed"));
  EXPECT_FALSE(GetGameplayState()->HasWorldSnapshot());
}

TEST_F(RivalCardTest, PoppingTheCardMidDownloadWaitsForItsThread) {
  RivalRun(GoodItem());
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(3);
  sdk::online::StallRequests(true);
  StepCard({kX});
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kDownloading);
  ASSERT_NE(card_->downloadThread, kSysNullHandle);
  // Offline: the card pops itself and goes with the next update, its thread still polling.
  LiveServices::gOnlineBits.store(0);
  manager_.Update();
  manager_.Update();
  EXPECT_EQ(manager_.FindInTopScreen("card"), nullptr);
  EXPECT_EQ(sdk::online::PendingRequests(), 0u);
  sdk::online::StallRequests(false);
}

// Each message stays up for its time on the runtime clock, wherever the clock stands: its passing 2^31 ms
// or its wrap neither ends the message at once nor keeps it up.
TEST_F(RivalCardTest, AMessageStaysUpForItsTimeWhereverTheClockStands) {
  RivalRun({});
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(2);  // a stored bit without its item: the failure message
  for (const uint32_t edge : kClockEdges) {
    SCOPED_TRACE(edge);
    AdvanceClockTo(edge);
    StepCard({kX});
    WaitForDownload();
    ASSERT_EQ(card_->downloadState.load(), RivalCard::kFailed);
    StepCard();  // the message's time runs from here
    quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs - 1);
    StepCard();
    EXPECT_TRUE(Shown("failed"));
    EXPECT_EQ(card_->downloadState.load(), RivalCard::kFailed);
    quor::kernel::AdvanceVirtualClock(2);
    StepCard();
    EXPECT_FALSE(Shown("failed"));
    EXPECT_EQ(card_->downloadState.load(), RivalCard::kIdle);
  }
}

// A transfer that fails is the card's own failure: the status word goes back to what the thread found.
// One another caller wrote meanwhile (the connection lost while the transfer ran) stays, and the card
// leaves.
TEST_F(RivalCardTest, AStatusWrittenDuringTheDownloadOutlastsItsFailure) {
  RivalRun(GoodItem());
  ASSERT_NE(OpenOnRival(), nullptr);
  Select(3);
  StartHeldDownload();
  constexpr uint32_t kLostConnection = 0x80151000u;
  LiveServices::gLastStatus.store(kLostConnection);
  RunPastTheDeadline();
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kFailed);
  EXPECT_EQ(LiveServices::gLastStatus.load(), kLostConnection);
  manager_.Update();
  manager_.Update();
  EXPECT_EQ(manager_.FindInTopScreen("card"), nullptr);
  sdk::online::StallRequests(false);
}

// Ranked level 0 is row 1, kept as the lower part of the pair of rows 1 and 3; play starts from it with
// the rival's score of that level beside it.
TEST_F(RivalCardTest, TheFirstRankedLevelStartsFromItsPartWithItsOwnValue) {
  RivalRun(GoodItem(), 1, 3);
  ASSERT_NE(OpenOnRival(), nullptr);
  ASSERT_EQ(card_->selected(), 0);
  StepCard();
  ASSERT_FALSE(page_->FindByName("xhint")->disabled());
  StepCard({kX});
  WaitForDownload();
  ASSERT_EQ(card_->downloadState.load(), RivalCard::kDownloaded);
  StepCard();
  manager_.handled.clear();
  quor::kernel::AdvanceVirtualClock(RivalCard::kMessageMs + 1);
  StepCard();
  GameplayState* gameplay = GetGameplayState();
  ASSERT_TRUE(gameplay->HasWorldSnapshot());
  EXPECT_EQ(std::vector<uint8_t>(gameplay->snapshotData, gameplay->snapshotData + gameplay->snapshotSize), lower_);
  EXPECT_EQ(gameplay->snapshotId, 10);  // the rival's score of ranked level 0
  ASSERT_FALSE(manager_.handled.empty());
  EXPECT_EQ(manager_.handled.back(), (std::vector<uint32_t>{19, 6, static_cast<uint32_t>(kFirstLevel + 1)}));
  gameplay->SetWorldSnapshot(nullptr, 0, -1);
}

}  // namespace
}  // namespace element_test
