// The leaderboard list over the local online service: pages by rank and around the player, friends, the
// own row, moving and paging with the pad, the offline and no-score messages, and the statistics upload
// of the first run.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/states/frontend/elements/leaderboard_row.h"
#include "game/world/level_state_services.h"
#include "game/world/world_results.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/game/states/frontend/elements/leaderboard_fixture.h"

namespace element_test {
namespace {

enum Pad : int { kY = 47, kLeftShoulder = 74, kRightShoulder = 75, kLeftTrigger = 104, kRightTrigger = 105 };

// Levels 1 and 3 of the level table are ranked.
class RankedLevels : public LevelStateServices {
 public:
  uint8_t IsScoredLevel(int32_t level) override { return level == 1 || level == 3 ? 1 : 0; }
};

class LeaderboardListTest : public OnlineElementTest {
 protected:
  void SetUp() override { StartOnline({"Label"}); }
  void TearDown() override {
    SetLevelStateServices(nullptr);
    OnlineElementTest::TearDown();
  }
  LeaderboardList* Open() {
    page_ = Load(BoardPage());
    if (page_ == nullptr) return nullptr;
    board_ = dynamic_cast<LeaderboardList*>(page_->FindByName(guest_data::kRivalSourceElementName));
    return board_;
  }
  // Steps until no request is in flight.
  void Settle(std::initializer_list<int> buttons = {}) {
    Tick(board_, buttons);
    for (int i = 0; i < 8 && board_->waiting != 0; ++i) Tick(board_);
  }
  // The storage manager's record of the slot, loaded, with the time and score of one row.
  ProgressData* SavedResults(int slot, int row, uint32_t time, uint32_t score) {
    StorageManager* storage = GetEngine()->storage_manager();
    storage->LoadProgress(slot);
    ProgressData* record = storage->GetProgress(slot);
    if (record == nullptr) return nullptr;
    record->SetStat(row, 0, time);
    record->SetStat(row, 1, score);
    return record;
  }
  Screen* Named(const char* name) { return page_->FindByName(name); }
  bool Shown(const char* name) { return Named(name)->visible(); }
  std::string Cell(int row, int cell) {
    const char* text = board_->row(row)->CellText(cell);
    return text != nullptr ? text : "";
  }
  // Rank and name of each row shown, "" for a cleared row.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (int i = 0; i < LeaderboardList::kRows; ++i)
      out.push_back(board_->row(i)->disabled() ? "" : Cell(i, 0) + " " + Cell(i, 1));
    return out;
  }
  void ToTopTab() {
    Settle();
    Settle({kRight});  // own -> top
    ASSERT_EQ(board_->tabIndex, 1);
    ASSERT_EQ(board_->friendsMode, 0u);
  }

  Screen* page_ = nullptr;
  LeaderboardList* board_ = nullptr;
};

TEST_F(LeaderboardListTest, RowsAreMadeFromTheTemplateAndShowOneRowEach) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  // Ten rows replace the template; each starts cleared, so nothing is drawn before a page comes.
  ASSERT_EQ(board_->child_count(), LeaderboardList::kRows);
  for (int i = 0; i < LeaderboardList::kRows; ++i) {
    ASSERT_NE(board_->row(i), nullptr);
    EXPECT_EQ(board_->child(i), board_->row(i));
    EXPECT_TRUE(board_->row(i)->disabled());
    EXPECT_EQ(board_->row(i)->child_count(), LeaderboardRow::kCells);
  }
  ToTopTab();
  EXPECT_EQ(Cell(0, 0), "1");
  EXPECT_EQ(Cell(0, 1), "P1");
  // A focus past the ten rows in the file is the last row.
  Element page = BoardPage();
  page.children[0].class_fields = Words({12, 24});
  auto* far = dynamic_cast<LeaderboardList*>(Load(page)->FindByName(guest_data::kRivalSourceElementName));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->selected(), LeaderboardList::kRows - 1);
  std::string time(32, '\0');
  FormatTime(time.data(), time.size(), 601);
  EXPECT_STREQ(Cell(0, 2).c_str(), time.c_str());
  EXPECT_EQ(Cell(0, 3), "990");
  // The whole row lights up as one, and only the selected one.
  for (int cell = 0; cell < LeaderboardRow::kCells; ++cell) {
    EXPECT_TRUE(board_->row(0)->child(cell)->highlighted());
    EXPECT_FALSE(board_->row(1)->child(cell)->highlighted());
  }
  Settle({kDown});
  EXPECT_FALSE(board_->row(0)->child(2)->highlighted());
  EXPECT_TRUE(board_->row(1)->child(2)->highlighted());
  // Rows are laid out in the list's column.
  EXPECT_EQ(board_->row(3)->y(), 0);
  board_->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
  EXPECT_EQ(board_->row(3)->y(), 3 * 24);
}

TEST_F(LeaderboardListTest, APadMovesThroughRowsAndPagesOfTheBoard) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  ToTopTab();
  // A on the first row opens that row's player card.
  Settle({kAccept});
  const auto cards = quor::kernel::GamerCardsShown();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].xuid, BoardXuid(1));
  struct Case {
    std::vector<int> buttons;  // pressed one per step
    int32_t page_start;
    int32_t selected;
  };
  // From page 1, row 0, each case in turn on a board of 50.
  const Case cases[] = {
      {{kUp}, 41, 9},                 // the first row of page 1 goes to the last row of the last page
      {{kDown}, 1, 0},                // and the last row of the last page back to page 1
      {{kDown, kDown, kDown}, 1, 3},  // within the page
      {{kUp}, 1, 2},
      {{kRightTrigger}, 11, 9},  // the next page, its last row
      {{kRightTrigger, kRightTrigger, kRightTrigger}, 41, 9},
      {{kRightTrigger}, 1, 9},  // past the last page: page 1
      {{kLeftTrigger}, 41, 0},  // from page 1 up to the last page
      {{kLeftTrigger}, 31, 0},
      {{kLeftShoulder}, 1, 0},
      {{kRightShoulder}, 41, 9},
  };
  for (const Case& c : cases) {
    for (int b : c.buttons) Settle({b});
    SCOPED_TRACE(testing::Message() << "ends at " << c.page_start << "/" << c.selected);
    EXPECT_EQ(board_->pageStart, c.page_start);
    EXPECT_EQ(board_->selected(), c.selected);
    // The page shown is the one asked for, its selected row highlighted.
    EXPECT_EQ(Cell(0, 0), std::to_string(c.page_start));
    EXPECT_EQ(Cell(0, 1), BoardName(c.page_start));
    EXPECT_TRUE(board_->row(c.selected)->child(0)->highlighted());
  }
  // Up on row 0 of page 11 moves to the last row of page 1.
  Settle({kLeftShoulder});
  Settle({kRightTrigger});
  for (int i = 0; i < 9; ++i) Settle({kUp});
  ASSERT_EQ(board_->pageStart, 11);
  ASSERT_EQ(board_->selected(), 0);
  Settle({kUp});
  EXPECT_EQ(board_->pageStart, 1);
  EXPECT_EQ(board_->selected(), 9);
  // Down on row 9 of page 1 moves to page 11.
  Settle({kLeftShoulder});
  for (int i = 0; i < 9; ++i) Settle({kDown});
  ASSERT_EQ(board_->selected(), 9);
  Settle({kDown});
  EXPECT_EQ(board_->pageStart, 11);
  EXPECT_EQ(board_->selected(), 0);
  EXPECT_EQ(Shown()[9], "20 P20");
}

TEST_F(LeaderboardListTest, ShortBoardsWrapWithinOnePageAndLeaveTheRestCleared) {
  struct Case {
    int rows;
    std::vector<int> buttons;
    int32_t page_start;
    int32_t selected;
  };
  const Case cases[] = {
      {4, {kUp}, 1, 3},                       // up on row 0 wraps within the page
      {4, {kUp, kDown}, 1, 0},                // down on the last row wraps back
      {21, {kRightTrigger}, 11, 9},           // 21 rows: page 11 ...
      {21, {kRightTrigger, kRightTrigger}, 1, 9},  // ... and its single-row last page is skipped
      {21, {kRightShoulder}, 21, 0},
      {21, {kRightTrigger, kDown}, 21, 0},  // down on the last row of page 11: the page of one row
      {21, {kRightTrigger, kDown, kDown}, 1, 0},
      {25, {kRightTrigger, kRightTrigger}, 21, 4},  // from page 11 to the last page, its last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.buttons.size() << " presses");
    sdk::online::ResetOnline();
    ASSERT_EQ(Online_Startup(), 0u);
    for (int rank = 1; rank <= c.rows; ++rank) {
      StoredRow row;
      row.xuid = 0x100 + static_cast<uint64_t>(rank);
      row.name = Numbered("P", static_cast<size_t>(rank));
      row.rating = 1000 - rank;
      ASSERT_TRUE(sdk::online::SetLeaderboardRow(2, row));
    }
    loaded_.clear();
    ASSERT_NE(Open(), nullptr);
    ToTopTab();
    for (int b : c.buttons) Settle({b});
    EXPECT_EQ(board_->pageStart, c.page_start);
    EXPECT_EQ(board_->selected(), c.selected);
    const int on_page = std::min(c.rows - c.page_start + 1, LeaderboardList::kRows);
    for (int i = 0; i < LeaderboardList::kRows; ++i) EXPECT_EQ(board_->row(i)->disabled(), i >= on_page) << i;
    // Only the rows of the page are drawn: one text per cell.
    const size_t mark = Mark();
    board_->Draw(ScreenFrame{0, 0, 1280, 720, 1.0f}, renderer_);
    int texts = 0;
    for (const auto& draw : DrawsSince(mark)) texts += IsText(draw) ? 1 : 0;
    EXPECT_EQ(texts, on_page * LeaderboardRow::kCells);
  }
}

TEST_F(LeaderboardListTest, TheOwnTabOpensThePageAroundThePlayerAndTheXHintIsOffOnTheOwnRow) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  Settle();
  ASSERT_EQ(board_->friendsMode, 1u);
  Settle({kLeft});   // own -> friends
  Settle({kRight});  // friends -> own
  EXPECT_EQ(board_->tabIndex, 0);
  EXPECT_EQ(board_->friendsMode, 0u);
  EXPECT_EQ(board_->pageStart, 31);
  EXPECT_EQ(board_->selected(), 6);
  EXPECT_EQ(Shown()[6], "37 Ayla");
  EXPECT_TRUE(Named("tabs")->child(0)->highlighted());
  EXPECT_FALSE(Named("tabs")->child(1)->highlighted());
  Settle();
  EXPECT_TRUE(Named("xhint")->disabled());
  // Another row: X runs the list's third command list.
  Settle({kDown});
  EXPECT_FALSE(Named("xhint")->disabled());
  // With no row of the player in the view there is no page: the no-score message, row 0.
  Settle({kY});
  EXPECT_EQ(board_->viewKind, 4);
  EXPECT_TRUE(Shown("noscore"));
  EXPECT_EQ(board_->selected(), 0);
  for (const std::string& shown : Shown()) EXPECT_EQ(shown, "");
}

TEST_F(LeaderboardListTest, YCyclesTheViewsAndTheirTitles) {
  ASSERT_NE(Open(), nullptr);
  ToTopTab();
  struct Case {
    int32_t view;
    int32_t title;
  };
  for (const Case& c : {Case{4, 3337}, Case{5, 3339}, Case{2, 3338}}) {
    Settle({kY});
    EXPECT_EQ(board_->GetView(), c.view);
    EXPECT_EQ(Named("title")->text_id(), c.title);
  }
  EXPECT_EQ(LeaderboardViewTitle(1), 0);
  EXPECT_EQ(LeaderboardViewForSelector(3), 0u);
  const uint32_t views[] = {2, 4, 5};
  for (int32_t slot : {0, 1, 2}) EXPECT_EQ(LeaderboardViewForSelector(slot), views[slot]);
}

TEST_F(LeaderboardListTest, FriendsShowTheirRowsAndThePlayerAloneGetsTheFriendsOnlyMessage) {
  FillBoard();
  sdk::online::SetFriends(0, {{BoardXuid(12), BoardName(12)}, {BoardXuid(3), BoardName(3)}});
  ASSERT_NE(Open(), nullptr);
  Settle();
  // The first page is the friends' (with the player), by rank.
  ASSERT_EQ(board_->friendsMode, 1u);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"3 P3", "12 P12", "37 Ayla", "", "", "", "", "", "", ""}));
  EXPECT_FALSE(Shown("friendsonly"));
  Settle({kDown});
  Settle({kDown});
  EXPECT_EQ(board_->GetSelectedUserId(), BoardXuid(12));
  // The top tab, then the friends tab again.
  Settle({kRight});
  ASSERT_EQ(board_->friendsMode, 0u);
  EXPECT_EQ(Shown()[1], "2 P2");
  Settle({kRight});
  EXPECT_EQ(board_->tabIndex, 2);
  EXPECT_EQ(board_->friendsMode, 1u);
  EXPECT_EQ(Shown()[1], "12 P12");
  // No friends: only the player's row, and the message that says so.
  sdk::online::SetFriends(0, {});
  loaded_.clear();
  ASSERT_NE(Open(), nullptr);
  Settle();
  EXPECT_EQ(Shown()[0], "37 Ayla");
  EXPECT_TRUE(Shown("friendsonly"));
  // Back from offline, the friends list is read again.
  sdk::online::SetFriends(0, {{BoardXuid(3), BoardName(3)}});
  const uint32_t bits = LiveServices::gOnlineBits.load();
  LiveServices::gOnlineBits.store(0);
  Settle();
  LiveServices::gOnlineBits.store(bits);
  Settle();
  Settle();
  EXPECT_EQ(Shown()[0], "3 P3");
  EXPECT_EQ(Shown()[1], "37 Ayla");
  sdk::online::SetFriends(0, {});
  // Alone with a rating of 1 the player still holds a score; with 0 none, and the message stays away.
  for (const int64_t rating : {1, 0}) {
    SCOPED_TRACE(rating);
    StoredRow own;
    own.xuid = kPlayerXuid;
    own.name = "Ayla";
    own.rating = rating;
    ASSERT_TRUE(sdk::online::SetLeaderboardRow(2, own));
    LiveServices::ReadOwnStats(&own.xuid);  // the player's own record read anew
    loaded_.clear();
    ASSERT_NE(Open(), nullptr);
    Settle();
    EXPECT_EQ(Shown("friendsonly"), rating > 0);
  }
}

TEST_F(LeaderboardListTest, APageStillInFlightKeepsTheWaitMessageUntilItsAnswerComes) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  ToTopTab();
  sdk::online::StallRequests(true);
  Settle({kRightShoulder});  // the last page, asked for and held by the service
  EXPECT_EQ(board_->waiting, 1u);
  EXPECT_TRUE(Shown("wait"));
  for (const std::string& shown : Shown()) EXPECT_EQ(shown, "");
  sdk::online::StallRequests(false);
  sdk::online::CompleteRequests();
  Settle();
  EXPECT_EQ(board_->waiting, 0u);
  EXPECT_FALSE(Shown("wait"));
  EXPECT_EQ(Shown()[0], "41 P41");
}

TEST_F(LeaderboardListTest, OfflineShowsTheMessageAndTheBoardComesBackOnline) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  ToTopTab();
  const uint32_t bits = LiveServices::gOnlineBits.load();
  Settle({kDown});  // another row than the player's: X is on
  ASSERT_FALSE(Named("xhint")->disabled());
  LiveServices::gOnlineBits.store(0);
  Settle();
  EXPECT_TRUE(Shown("offline"));
  EXPECT_FALSE(Shown("wait"));
  for (const std::string& shown : Shown()) EXPECT_EQ(shown, "");
  EXPECT_TRUE(Named("xhint")->disabled());  // no row to act on
  LiveServices::gOnlineBits.store(bits);
  Settle();
  Settle();
  EXPECT_FALSE(Shown("offline"));
  EXPECT_EQ(Shown()[0], "1 P1");
  // A read the service fails leaves no rows and the offline message.
  sdk::online::FailNextCall("EnumeratePage", 1627);
  Settle({kRightShoulder});
  Settle();
  EXPECT_TRUE(Shown("offline"));
  EXPECT_EQ(board_->totalRows, 0);
  for (const std::string& shown : Shown()) EXPECT_EQ(shown, "");
  // The next steps ask again, and the page comes.
  Settle();
  Settle();
  EXPECT_FALSE(Shown("offline"));
  EXPECT_EQ(Shown()[0], "41 P41");
}

TEST_F(LeaderboardListTest, SavedResultsThatBeatTheRecordAreSentBeforeTheFirstPage) {
  RankedLevels ranked;
  SetLevelStateServices(&ranked);
  StorageManager* storage = GetEngine()->storage_manager();
  storage->LoadProgress(1);
  ProgressData* slot1 = storage->GetProgress(1);
  ASSERT_NE(slot1, nullptr);
  slot1->SetStat(1, 0, 300);
  slot1->SetStat(1, 1, 40);
  slot1->SetStat(3, 0, 500);
  slot1->SetStat(3, 1, 60);
  slot1->uploaded_rows = 0b1010;
  ASSERT_NE(Open(), nullptr);
  sdk::online::ClearRecordedCalls();
  Tick(board_);
  // The first step only shows the wait message: nothing is asked for yet.
  EXPECT_TRUE(Shown("wait"));
  EXPECT_EQ(board_->uploadPending, 1u);
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_NE(call.call, "SessionWriteStats");
  Settle();
  const auto row = sdk::online::LeaderboardRow(4, kPlayerXuid);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->rating, 100);
  LiveServices::ReadStatsDetail(4, kPlayerXuid);
  // Each ranked level's time and score in level order.
  EXPECT_EQ(LiveServices::GetDetailColumn(0, 0), 300u);
  EXPECT_EQ(LiveServices::GetDetailColumn(1, 1), 40u);
  EXPECT_EQ(LiveServices::GetDetailColumn(2, 0), 500u);
  EXPECT_EQ(LiveServices::GetDetailColumn(3, 1), 60u);
  EXPECT_EQ(LiveServices::GetDetailColumn(28, 0), 800u);
  // The next first run finds the record as good as the saved results: no second write.
  sdk::online::ClearRecordedCalls();
  loaded_.clear();
  ASSERT_NE(Open(), nullptr);
  Settle();
  EXPECT_EQ(board_->uploadPending, 0u);
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_NE(call.call, "SessionWriteStats");
}

TEST_F(LeaderboardListTest, ResultsSentInOneRunAreOnTheBoardOfTheNext) {
  FillBoard();
  StorageManager* storage = GetEngine()->storage_manager();
  storage->LoadProgress(0);
  storage->GetProgress(0)->SetStat(2, 0, 250);
  storage->GetProgress(0)->SetStat(2, 1, 5000);  // above the board's best
  ASSERT_NE(Open(), nullptr);
  Settle();
  Settle();
  ASSERT_EQ(board_->uploadPending, 1u);
  RestartEngine({"Label"});
  ASSERT_NE(Open(), nullptr);
  ToTopTab();
  EXPECT_EQ(Shown()[0], "1 Ayla");
  EXPECT_EQ(Shown()[1], "2 P1");
  EXPECT_EQ(Cell(0, 3), "5,000");
}

// The board sends slots 0 and 1; the results of slot 2 (the restarted run) start no upload of their own.
TEST_F(LeaderboardListTest, TheResultsOfSlotTwoStartNoUpload) {
  ASSERT_NE(SavedResults(2, 0, 120, 300), nullptr);
  ASSERT_NE(Open(), nullptr);
  sdk::online::ClearRecordedCalls();
  Settle();
  EXPECT_EQ(board_->uploadPending, 0u);
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_NE(call.call, "SessionWriteStats");
}

TEST_F(LeaderboardListTest, WithOnlySlotOneLoadedTheWriteGoesToItsViewAlone) {
  StorageManager* storage = GetEngine()->storage_manager();
  storage->LoadProgress(1);
  ProgressData* slot1 = storage->GetProgress(1);
  ASSERT_NE(slot1, nullptr);
  ASSERT_EQ(slot1->saved_slot, 1);
  slot1->SetStat(0, 0, 120);
  slot1->SetStat(0, 1, 30);
  ASSERT_EQ(storage->GetProgress(0), nullptr);
  ASSERT_NE(Open(), nullptr);
  board_->SubmitStats();
  const auto row = sdk::online::LeaderboardRow(4, kPlayerXuid);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->rating, 30);
  EXPECT_FALSE(sdk::online::LeaderboardRow(2, kPlayerXuid).has_value());
}

// The level just played writes its totals on the world's session thread. A board opened meanwhile sends
// its own saved results only once that session has ended, for the online services hold one session at a
// time; a write of the level that recent stands for them.
class LeaderboardSessionTest : public LeaderboardListTest {
 protected:
  void TearDown() override {
    sdk::online::ReleaseHeldCalls();
    WaitForSession();
    ResetSessionStatsThread();
    LeaderboardListTest::TearDown();
  }
  // (For up to ten seconds: a loaded machine can be slow to run the thread.)
  static void WaitForSession() {
    for (int i = 0; i < 10000 && SessionStatsThreadState() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(LeaderboardSessionTest, TheBoardWaitsForTheLevelsStatisticsSession) {
  ProgressData* saved = SavedResults(0, 2, 250, 5000);
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(Open(), nullptr);
  Tick(board_);  // the saved results beat the player's (empty) record
  ASSERT_EQ(board_->uploadPending, 1u);
  // The level's thread, held in its session before it writes.
  sdk::online::HoldNextCall("SessionStart");
  ProgressData level;
  level.CopyFrom(saved);
  level.SetStat(2, 1, 6000);
  StartSessionStatsThread(&level);
  for (int i = 0; i < 10000 && sdk::online::HeldCalls() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(sdk::online::HeldCalls(), 1u);
  sdk::online::ClearRecordedCalls();
  for (int i = 0; i < 3; ++i) Tick(board_);
  EXPECT_TRUE(Shown("wait"));
  EXPECT_EQ(board_->uploadPending, 1u);
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_EQ(call.call.rfind("Session", 0), std::string::npos) << call.call;
  sdk::online::ReleaseHeldCalls();
  WaitForSession();
  ASSERT_EQ(SessionStatsThreadState(), 0u);
  const auto written = sdk::online::LeaderboardRow(2, kPlayerXuid);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(written->rating, 6000);
  // The level's write is the recent one: the board shows the pages without a write of its own.
  sdk::online::ClearRecordedCalls();
  Settle();
  EXPECT_EQ(board_->uploadPending, 0u);
  for (const auto& call : sdk::online::RecordedCalls()) EXPECT_NE(call.call, "SessionWriteStats");
  EXPECT_EQ(sdk::online::LeaderboardRow(2, kPlayerXuid)->rating, 6000);
}

// With the game's sounds: a step that moves the selection or the page plays the move sound, one that moves
// nothing plays none.
class LeaderboardSoundTest : public LeaderboardListTest {
 protected:
  void SetUp() override {
    with_sounds_ = true;
    LeaderboardListTest::SetUp();
  }
  // Whether the move sound plays, once the audio thread has started what was asked of it.
  bool MoveSoundPlays() {
    SoundManager* sounds = GetEngine()->sound_manager();
    sound_test::Drain(sounds->audio_thread());
    return sounds->FindPlayingSound(62) != nullptr;
  }
};

TEST_F(LeaderboardSoundTest, AMoveOfTheRowOrThePagePlaysTheMoveSound) {
  FillBoard();
  ASSERT_NE(Open(), nullptr);
  SoundManager* sounds = GetEngine()->sound_manager();
  ASSERT_NE(sounds, nullptr);
  ToTopTab();
  struct Case {
    const char* what;
    int button;
    bool sound;
  };
  const Case cases[] = {{"the row", kDown, true}, {"nothing", kAccept, false}, {"the page", kRightShoulder, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sounds->StopAll();
    sound_test::Drain(sounds->audio_thread());
    ASSERT_FALSE(MoveSoundPlays());
    Settle({c.button});
    EXPECT_EQ(MoveSoundPlays(), c.sound);
  }
}

}  // namespace
}  // namespace element_test
