// The engine on the sample game folder the build makes, played as a player plays it: only the controller
// stand-in (its buttons, frame by frame) and the kernel's virtual clock drive it. The title's splash pages
// and logo movie, the start prompt, the main menu, the level list, the loading page, then the level played
// by the checked-in input to its completed end; the same input played again gives the same world.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "game/character/character.h"
#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/render/renderer.h"
#include "game/services/level_file_queries.h"
#include "game/services/live_services.h"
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
#include "platform/quor/kernel/xam_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/game_folder.h"
#include "tools/run_level_input.h"
#include "tests/support/engine_driver.h"

namespace {

using engine_driver::CurrentState;
using engine_driver::Frame;
using engine_driver::Press;
using engine_driver::RunFrames;
using engine_driver::RunUntil;
using engine_driver::TopName;

constexpr uint16_t kPadStart = 0x0010;
constexpr uint16_t kPadA = 0x1000;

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
// from the first step of play) and the hash of the world's snapshot at the end.
struct Played {
  std::string stage;
  int64_t completed_step = 0;
  uint64_t world_hash = 0;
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
  }

  // One engine on the folder from the title to the level's end, the clock starting at 1 s.
  Played PlayThrough() {
    Played played;
    quor::kernel::UseVirtualClock(1000);
    quor::kernel::ResetXam();
    quor::kernel::ResetUsers();
    GetNotificationPumpState() = NotificationPumpState{};
    LiveServices::gActiveUser = -1;
    quor::kernel::SignInLocalProfile("Player");
    quor::kernel::SetPadState(0, XamGamepad{});
    {
      Application application;
      if (!application.Init()) return played;
      Stages(played);
      for (const auto& e : gfx::control::Errors(GetEngine()->renderer()->mainDevice))
        ADD_FAILURE() << e.call << ": " << e.what;
    }
    quor::app::ResetTitleState();
    GetNotificationPumpState() = NotificationPumpState{};
    LiveServices::gActiveUser = -1;
    quor::kernel::ResetXam();
    quor::kernel::ResetUsers();
    quor::kernel::UseRealClock();
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    return played;
  }

  // The stages in order; `played.stage` names the last one reached.
  void Stages(Played& played) {
    FrontEndState* front_end = GetFrontEndState();
    TitleState* title = GetTitleState();
    ASSERT_NE(front_end, nullptr);
    ASSERT_NE(title, nullptr);
    // The background loader sorts the files by the front end's levels: the level's map mesh is no model.
    const LevelFileQueries* level_files = GetLevelFileQueries();
    ASSERT_NE(level_files, nullptr);
    EXPECT_TRUE(level_files->HasEntryWithId(GetArchiveManager()->FindFile("sample_map.m")));
    EXPECT_FALSE(level_files->HasEntryWithId(GetArchiveManager()->FindFile("actor.mdl")));
    EXPECT_TRUE(level_files->HasLevelWithGeometryId(GetArchiveManager()->FindFile("level.lvg")));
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
    played.stage = "main menu";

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
    ASSERT_TRUE(RunUntil([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900));
    played.stage = "loading page";
    EXPECT_EQ(WorldInPlay()->levelInfo, chosen);
    EXPECT_EQ(chosen->fileId, GetArchiveManager()->FindFile("sample_run.lvl"));
    // The page takes A once the level is built and its preload list is loaded.
    for (int tries = 0; tries < 30 && CurrentState() != kGameplayStateId; ++tries) {
      RunFrames(30);
      Press(kPadA);
      RunUntil([] { return CurrentState() == kGameplayStateId; }, 30);
    }
    ASSERT_EQ(CurrentState(), kGameplayStateId) << FrontEndScreen();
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
      if (played.completed_step == 0 && world->player != nullptr && world->player->GetCurrentActionId() == 189)
        played.completed_step = static_cast<int64_t>(world->stepCount - first);
      if (played.completed_step != 0) break;
    }
    quor::kernel::SetPadState(0, XamGamepad{});
    ASSERT_NE(played.completed_step, 0) << "the level was not completed";
    played.stage = "level completed";
    MemoryStream out;
    out.Open(kStreamReadWrite, 0, nullptr);
    out.Reserve(1024);
    world->SaveState(out);
    uint64_t hash = 0xcbf29ce484222325ull;
    for (int i = 0; i < out.size(); ++i) hash = (hash ^ out.buffer()[i]) * 0x100000001b3ull;
    played.world_hash = hash;
  }

  static std::string FrontEndScreen() { return TopName(GetFrontEndState()->screens()); }
  static World* WorldInPlay() {
    GameplayState* play = GetGameplayState();
    return play != nullptr && play->activeHolder != nullptr ? play->activeHolder->world : nullptr;
  }

  static std::filesystem::path folder_;
  std::vector<HeldCommands> input_;
};
std::filesystem::path SampleGameEndToEndTest::folder_;

TEST_F(SampleGameEndToEndTest, FromTheTitleThroughTheFrontEndTheLevelIsPlayedToItsEndTheSameEachTime) {
  const Played first = PlayThrough();
  ASSERT_EQ(first.stage, "level completed");
  EXPECT_GT(first.completed_step, 700);  // not before the player reaches the exit
  const Played second = PlayThrough();
  EXPECT_EQ(second.stage, first.stage);
  EXPECT_EQ(second.completed_step, first.completed_step);
  EXPECT_EQ(second.world_hash, first.world_hash);
}

}  // namespace
