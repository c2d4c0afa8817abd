// The engine on the sample game folder the build makes, played as a player plays it: only the controller
// stand-in (its buttons, frame by frame) and the kernel's virtual clock drive it, with a storage device and
// the local online service under one user data root. The title's splash pages and logo movie, the start
// prompt, the main menu, the level list, the loading page, the level played by the checked-in input to its
// completed end, its results, the save on the device, the row on the local leaderboard and the way back to
// the front end. A second engine over the same folders finds the save and shows the row in the leaderboard
// page with a rival card, and the same input played again gives the same world and the same save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/string_table.h"
#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/level_file_queries.h"
#include "game/services/live_services.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/elements/leaderboard_list.h"
#include "game/states/frontend/elements/leaderboard_row.h"
#include "game/states/frontend/elements/progress_entry.h"
#include "game/states/frontend/elements/rival_card.h"
#include "game/states/front_end_state.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/game_folder.h"
#include "tests/support/character_files.h"
#include "tests/support/region_files.h"
#include "tools/run_level_input.h"
#include "tests/support/engine_driver.h"
#include "tests/support/storage_folder.h"

namespace {

using engine_driver::CurrentState;
using engine_driver::FrontEndScreen;
using engine_driver::Frame;
using engine_driver::Press;
using engine_driver::RunFrames;
using engine_driver::RunUntil;
using engine_driver::RunUntilThreadDone;
using engine_driver::StartPlay;
using engine_driver::TopName;
using engine_driver::WorldInPlay;

using engine_driver::kPadA;
using engine_driver::kPadB;
using engine_driver::kPadDown;
using engine_driver::kPadLeft;
using engine_driver::kPadStart;
using engine_driver::kPadUp;
using engine_driver::kPadX;
constexpr uint32_t kBoardView = 2;  // the view of the results of a run in slot 0

// The two profiles that play on this machine, one after the other.
struct Profile {
  const char* name;
  uint64_t xuid;
};
constexpr Profile kFirstPlayer = {"Player", 0x0009000000000A01ull};
constexpr Profile kSecondPlayer = {"Second", 0x0009000000000B02ull};

// The controller's buttons that give each command in the sample game's binding file.
const std::map<uint32_t, uint16_t> kCommandButtons = {
    {0, 0x0001}, {9, 0x0001},  // up, climb: the pad's up
    {1, 0x0008}, {2, 0x0002}, {3, 0x0004},
    {6, 0x1000},               // leap: A
    {7, 0x2000}, {12, 0x2000},  // ledge, hold: B
    {14, 0x4000},               // strike: X
    {5, 0x8000},                // use: Y
};

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What one run of the engine left: the stage it reached, the step the level was completed in (counted
// from the first step of play), the hash of the world's snapshot at the end and the saved progress file.
struct Played {
  std::string stage;
  int64_t completed_step = 0;
  uint64_t world_hash = 0;
  std::string save;
  uint32_t time = 0;  // the level's time as saved
};

class SampleGameEndToEndTest : public data_test::GameFolderTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::filesystem::temp_directory_path() / ("orvandel-end-to-end-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, folder_.string()));
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  void SetUp() override {
    data_test::GameFolderTest::SetUp();
    std::filesystem::copy(folder_, data_test::Root(), std::filesystem::copy_options::recursive);
    std::string error;
    std::string path = RUN_LEVEL_TEST_DATA;
    auto input = ParseInput(ReadText(path.append("/sample_complete.input")), &error);
    ASSERT_TRUE(input.has_value()) << error;
    input_ = std::move(*input);
    storage_ = std::make_unique<test_support::StorageFolder>();
  }
  void TearDown() override {
    storage_.reset();
    data_test::GameFolderTest::TearDown();
  }

  // One engine on the folder, the clock starting at 1 s, the profile signed in and the storage device there
  // (the program's own user data root: the saves and the online store outlive the engine).
  // `first_time`: the time the first run saved, which a second run (not 0) finds instead of playing.
  Played Run(const Profile& profile, uint32_t first_time = 0) {
    Played played;
    engine_driver::BeginConsole();
    quor::kernel::SetUserDataRoot(storage_->root());
    quor::kernel::AddStorageDevice(1, "Hard Drive", 64ull << 20);
    quor::kernel::SetUserSignin(0, kXamUserSignedInOnline, profile.name, profile.xuid);
    {
      Application application;
      if (!application.Init()) return played;
      ToTheMainMenu(played);
      if (played.stage == "main menu" && first_time != 0) SavedGameAndLeaderboard(played, first_time);
      if (played.stage == "main menu" && first_time == 0) PlayTheLevel(played);
      if (played.stage == "level completed") Results(played, profile);
      for (const auto& e : gfx::control::Errors(GetEngine()->renderer()->mainDevice))
        ADD_FAILURE() << e.call << ": " << e.what;
    }
    engine_driver::EndConsole();
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    return played;
  }

  // The title to the main menu; `played.stage` names the last stage reached.
  void ToTheMainMenu(Played& played) {
    FrontEndState* front_end = GetFrontEndState();
    TitleState* title = GetTitleState();
    ASSERT_NE(front_end, nullptr);
    ASSERT_NE(title, nullptr);
    // The background loader sorts the files by the front end's levels: the level's map mesh is no model.
    const LevelFileQueries* level_files = GetLevelFileQueries();
    ASSERT_NE(level_files, nullptr);
    EXPECT_TRUE(level_files->HasEntryWithId(GetArchiveManager()->FindFile("sample_map.m")));
    EXPECT_FALSE(level_files->HasEntryWithId(GetArchiveManager()->FindFile(character_files::kActorModelName)));
    EXPECT_TRUE(level_files->HasLevelWithGeometryId(GetArchiveManager()->FindFile(region_files::kLevelGeometryName)));
    EXPECT_FALSE(level_files->HasLevelWithGeometryId(GetArchiveManager()->FindFile("sample_map.m")));
    played.stage = "title";
    Frame();
    EXPECT_EQ(CurrentState(), kTitleStateId);
    ASSERT_TRUE(RunUntil([&] { return title->countdown == TitleState::kPromptWaiting; }, 3000));
    played.stage = "start prompt";
    RunFrames(5);
    EXPECT_EQ(CurrentState(), kTitleStateId);

    Press(kPadStart);
    ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 120));
    RunFrames(10);
    ASSERT_EQ(FrontEndScreen(), "main");
    // The storage device is taken as the only one.
    ASSERT_TRUE(RunUntil([] { return GetEngine()->storage_manager()->device_id() != 0; }, 60));
    played.stage = "main menu";
  }

  // What the first run left, seen by the second: the saved game (the played level's best time in the level
  // list) and the first player's row on the leaderboard, with a rival card.
  void SavedGameAndLeaderboard(Played& played, uint32_t first_time) {
    FrontEndState* front_end = GetFrontEndState();
    // The storage manager read the saved game from the device: the first player's time on the played row.
    const ProgressData* saved = GetEngine()->storage_manager()->GetProgress(0);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetStat(0, 0), first_time);
    // The level list shows the played level's best time.
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "levels"; }, 30)) << FrontEndScreen();
    RunFrames(10);
    ASSERT_NE(front_end->progress, nullptr);
    EXPECT_EQ(front_end->progress->GetStat(0, 0), first_time);
    char best[64];
    FormatTime(best, sizeof best, static_cast<int32_t>(first_time));
    Screen* shown = front_end->screens()->FindInTopScreen("best_time");
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->text(), best);
    Press(kPadB);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "main"; }, 30)) << FrontEndScreen();

    // The saved games page lists the saved game: the level it goes on with and the time played.
    for (int i = 0; i < 3; ++i) Press(kPadDown);
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "progress"; }, 30)) << FrontEndScreen();
    RunFrames(5);
    Screen* entries = front_end->screens()->FindInTopScreen("entries");
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->child_count(), 1);
    auto* entry = dynamic_cast<ProgressEntry*>(entries->child(0));
    ASSERT_NE(entry, nullptr) << "no entry for the saved game";
    ASSERT_NE(entry->text(), nullptr);
    EXPECT_NE(std::string(entry->text()).find(GetString(static_cast<uint32_t>(front_end->GetLevelForRow(1)->NameTextId()))), std::string::npos) << entry->text();
    Press(kPadB);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "main"; }, 30)) << FrontEndScreen();

    Press(kPadDown);
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "leaderboards"; }, 30)) << FrontEndScreen();
    auto* board = dynamic_cast<LeaderboardList*>(
        front_end->screens()->FindInTopScreen(guest_data::kRivalSourceElementName));
    ASSERT_NE(board, nullptr);
    played.stage = "leaderboards";
    // The board opens on the friends' page (only the player) under its own tab, and names the page once: the
    // title over the rows names the view, not the page again.
    ASSERT_TRUE(RunUntilThreadDone([&] { return board->waiting == 0; }, 600));
    EXPECT_EQ(board->friendsMode, 1);
    Screen* tabs = front_end->screens()->FindInTopScreen(guest_data::kLeaderboardTabBarName);
    ASSERT_NE(tabs, nullptr);
    ASSERT_GT(tabs->child_count(), 0);
    EXPECT_STREQ(tabs->child(0)->name(), guest_data::kLeaderboardFriendsTabName);
    EXPECT_TRUE(tabs->child(0)->highlighted());
    Screen* heading = front_end->screens()->FindInTopScreen("heading");
    Screen* title = front_end->screens()->FindInTopScreen(guest_data::kLeaderboardTitleName);
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_NE(title->text_id(), heading->text_id());
    // Left, round to the last tab: the top of the board, where the first player's row is.
    Press(kPadLeft);
    ASSERT_TRUE(RunUntilThreadDone([&] { return board->friendsMode == 0 && board->waiting == 0; }, 600));
    int first_row = -1;
    for (int i = 0; i < board->child_count() && first_row == -1; ++i)
      if (auto* row = dynamic_cast<LeaderboardRow*>(board->child(i)); row != nullptr && !row->disabled() &&
                                                                      row->CellText(1) != nullptr &&
                                                                      std::string(row->CellText(1)) == kFirstPlayer.name)
        first_row = i;
    ASSERT_NE(first_row, -1) << "the first player's row is not on the board";
    while (board->selected() < first_row) Press(kPadDown);
    ASSERT_EQ(board->selected(), first_row);
    EXPECT_EQ(board->GetSelectedUserId(), kFirstPlayer.xuid);
    Press(kPadX);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "rival_card"; }, 30)) << FrontEndScreen();
    auto* card = dynamic_cast<RivalCard*>(front_end->screens()->FindInTopScreen("card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->rivalUserId, kFirstPlayer.xuid);
    RunFrames(10);
    // The card found every element of its page by name.
    for (Screen* found : {card->titleElement, card->labels[0], card->labels[1], card->labels[2], card->xHint,
                          card->rivalNameElement, card->ownNameElement, card->messages[0], card->messages[1],
                          card->messages[2], card->messages[3]})
      EXPECT_NE(found, nullptr);
    ASSERT_NE(card->rivalNameElement, nullptr);
    EXPECT_STREQ(card->rivalNameElement->text(), kFirstPlayer.name);
    EXPECT_EQ(std::set<Screen*>(std::begin(card->messages), std::end(card->messages)).size(), 4u);
    played.stage = "rival card";
    Press(kPadB);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "leaderboards"; }, 30)) << FrontEndScreen();
    Press(kPadB);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "main"; }, 30)) << FrontEndScreen();
    played.stage = "saved game and leaderboard";

    // Chosen on its page, the saved game goes on in play: the title's preload run, long loaded, is ended
    // first, and the level's own run loads it.
    Press(kPadUp);
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "progress"; }, 30)) << FrontEndScreen();
    RunFrames(5);
    quor::log::control::BeginCapture();
    Press(kPadA);
    const bool in_play = RunUntilThreadDone([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900);
    quor::log::control::EndCapture();
    EXPECT_FALSE(quor::log::control::Captured("refused in state")) << "the level's preload was refused";
    ASSERT_TRUE(in_play) << FrontEndScreen();
    played.stage = "saved game continued";
  }

  // The main menu, the level list, the loading page and the level played to its completed end.
  void PlayTheLevel(Played& played) {
    FrontEndState* front_end = GetFrontEndState();
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "levels"; }, 30)) << FrontEndScreen();
    played.stage = "level list";
    RunFrames(10);
    Press(kPadA);
    ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == guest_data::kScreenLoadingElementName; }, 30))
        << FrontEndScreen();
    ASSERT_TRUE(RunUntil([&] { return front_end->GetReturnLevelId() != -1; }, 60));
    const LevelInfo* chosen = front_end->FindLevel(front_end->GetReturnLevelId());
    ASSERT_NE(chosen, nullptr);
    ASSERT_TRUE(RunUntilThreadDone([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900));
    played.stage = "loading page";
    EXPECT_EQ(WorldInPlay()->levelInfo, chosen);
    EXPECT_EQ(chosen->fileId, GetArchiveManager()->FindFile("sample_run.lvl"));
    ASSERT_TRUE(StartPlay()) << FrontEndScreen();
    played.stage = "play";

    // The level: before each frame the controller holds what the input holds for the world's next step.
    World* world = WorldInPlay();
    ASSERT_NE(world, nullptr);
    const uint32_t first = world->stepCount;
    size_t next = 0;
    std::vector<uint32_t> held;
    for (int frames = 0; frames < 2000 && world->stepCount - first < 900; ++frames) {
      const int64_t step = static_cast<int64_t>(world->stepCount - first) + 1;
      while (next < input_.size() && input_[next].step <= step) held = input_[next++].commands;
      XamGamepad pad;
      for (uint32_t command : held) pad.buttons |= kCommandButtons.at(command);
      quor::kernel::SetPadState(0, pad);
      Frame();
      // The level's end listener scheduled the exit: the world stands still under the results from then on.
      if (played.completed_step == 0 && GetGameplayState()->exitCountdown != -1)
        played.completed_step = static_cast<int64_t>(world->stepCount - first);
      if (played.completed_step != 0) break;
    }
    quor::kernel::SetPadState(0, XamGamepad{});
    ASSERT_NE(played.completed_step, 0) << "the level was not completed: at step " << world->stepCount - first
                                        << ", screen \"" << TopName(GetGameplayState()->screenManager) << "\"";
    played.stage = "level completed";
    MemoryStream out;
    out.Open(kStreamReadWrite, 0, nullptr);
    out.Reserve(1024);
    world->SaveState(out);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < out.size(); ++i) hash = (hash ^ out.buffer()[i]) * 0x100000001b3ull;
    played.world_hash = hash;
  }

  // After the completion: the results page over the next level's load, the progress saved to the device,
  // the statistics on the local leaderboard, and B back to the front end.
  void Results(Played& played, const Profile& profile) {
    GameplayState* play = GetGameplayState();
    FrontEndState* front_end = GetFrontEndState();
    ASSERT_TRUE(RunUntil([&] { return TopName(play->screenManager) == "transition"; }, 60))
        << TopName(play->screenManager);
    RunFrames(2);
    // The level's time and score as the results page shows them, and as the progress record now holds them.
    const ProgressData* record = front_end->progress;
    ASSERT_NE(record, nullptr);
    const uint32_t time = record->GetStat(0, 0);
    EXPECT_NE(time, 0u);
    EXPECT_EQ(time, WorldInPlay()->stats->words[0]);
    char text[64];
    FormatTime(text, sizeof text, static_cast<int32_t>(time));
    Screen* shown = play->screenManager->FindInTopScreen("time");
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->text(), text);
    played.stage = "results";

    // The save worker writes the slot's file; the session thread the statistics.
    const std::string save = storage_->PackageFile("progress0.dat");
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(save) && !GetEngine()->storage_manager()->save_busy(); },
                         600))
        << save;
    played.save = test_support::ReadHostFile(save);
    played.time = time;
    EXPECT_FALSE(played.save.empty());
    played.stage = "saved";
    ASSERT_TRUE(RunUntilThreadDone([&] { return sdk::online::LeaderboardRow(kBoardView, profile.xuid).has_value(); }, 600));
    const auto row = sdk::online::LeaderboardRow(kBoardView, profile.xuid);
    EXPECT_EQ(row->name, profile.name);
    played.stage = "on the leaderboard";

    Press(kPadB);
    ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 60));
    RunFrames(5);
    EXPECT_EQ(FrontEndScreen(), "levels");
    EXPECT_EQ(WorldInPlay(), nullptr);
    // The played row's result opens the next row's level, which has no result of its own yet; the run goes
    // on at that row.
    const ProgressData* after = front_end->progress;
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->CountUsedRows(), 1);
    EXPECT_EQ(after->GetStat(1, 0), 0u);
    EXPECT_EQ(after->header_word, 1u);
    Screen* list = front_end->screens()->FindInTopScreen("level_list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->child_count(), 3);
    EXPECT_FALSE(list->child(1)->disabled()) << "the next level stays locked";
    played.stage = "front end";
  }


  static std::filesystem::path folder_;
  std::vector<HeldCommands> input_;
  std::unique_ptr<test_support::StorageFolder> storage_;
};
std::filesystem::path SampleGameEndToEndTest::folder_;

TEST_F(SampleGameEndToEndTest, APlayedLevelIsSavedAndRankedAndFoundByTheNextRunTheSameEachTime) {
  const Played first = Run(kFirstPlayer);
  ASSERT_EQ(first.stage, "front end");
  EXPECT_GT(first.completed_step, 700);  // not before the player reaches the exit
  // Another profile on the same machine: the saved game, and the first player's row with its rival card.
  const Played second = Run(kSecondPlayer, first.time);
  EXPECT_EQ(second.stage, "saved game continued");
  // The same input from the same start: the same world and the same save.
  storage_ = std::make_unique<test_support::StorageFolder>();
  const Played again = Run(kFirstPlayer);
  EXPECT_EQ(again.stage, "front end");
  EXPECT_EQ(again.completed_step, first.completed_step);
  EXPECT_EQ(again.world_hash, first.world_hash);
  // The whole file: the results table and the row's recording of the player's motion, whose animations
  // are the variants the game's chance rolls picked.
  ASSERT_FALSE(first.save.empty());
  const auto differs = std::mismatch(first.save.begin(), first.save.end(), again.save.begin(), again.save.end());
  EXPECT_TRUE(again.save == first.save) << "the saves of " << first.save.size() << " and " << again.save.size()
                                        << " bytes differ from byte " << differs.first - first.save.begin();
}

}  // namespace
