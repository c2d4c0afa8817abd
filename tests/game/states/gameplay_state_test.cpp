// The gameplay state over the sample levels: the exit countdown and the picture's fade, the skip and pause
// buttons, the checkpoint, the achievements earned, the requests it carries out, and what leaving keeps.
#include "game/states/gameplay_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/character/character.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/services/progress_data.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/frontend/screen_manager.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/states/frontend/screen_fixture.h"
#include "tests/game/states/level_state_fixture.h"
#include "tests/support/screen_files.h"
#include "tests/support/world_files.h"

namespace {

using namespace level_state_test;

ScreenManager* MakeTestManager(Renderer*) { return GameNew<screen_test::TestManager>(); }

// An armed frame waits on the render thread, at the start of its drawing, until the device is taken from
// the thread (or a second has passed): a world freed on the main thread without stopping the thread first
// takes the device in the middle of that frame.
std::atomic<bool> gHoldFrame{false};
std::atomic<bool> gFrameHeld{false};

void HoldArmedFrame(ScreenManager*, Renderer* renderer) {
  if (!gHoldFrame.exchange(false)) return;
  gFrameHeld.store(true);
  GfxDevice* device = renderer->mainDevice;
  for (int i = 0; i < 1000 && Gfx_QueryThreadOwnership(device) == Gfx_CurrentThreadId(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A state for the requests of state 1 to go to.
class FrontEndStandIn : public State {
 public:
  using State::State;
  int GetId() const override { return kFrontEndStateId; }
};

class GameplayStateTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    gDisplaysLive = 0;
    StartWorld([](archive_builder::ArchiveBuilder& b) {
      world_files::AddSampleRun(b, 7);
      screen_files::Element page;
      page.type = 1;
      page.name = "pause";
      b.Add("pause.scr", screen_files::ElementBytes(page), archive_builder::kStored, 7);
      page.name = "end";
      b.Add("level_end.scr", screen_files::ElementBytes(page), archive_builder::kStored, 7);
      page.name = "results";
      b.Add(guest_data::kModeTwoResultsScreenName, screen_files::ElementBytes(page), archive_builder::kStored, 7);
      b.Add(guest_data::kReplacedEndScreenName, screen_files::ElementBytes(page), archive_builder::kStored, 7);
      b.Add(guest_data::kReplacingEndScreenName, screen_files::ElementBytes(page), archive_builder::kStored, 7);
    });
    SetWorldDisplayMaker(&MakeDisplay);  // in place of the engine's HUD
    // In place of the game's screen managers, which the engine installed.
    static constexpr LevelScreenHooks hooks{&MakeTestManager, nullptr, nullptr, nullptr};
    SetLevelScreenHooks(&hooks);
    manager_ = GetTopStateManager();
    state_ = GetGameplayState();
    ASSERT_NE(state_, nullptr);
  }
  void TearDown() override {
    application_.reset();  // the engine's states go first
    EXPECT_EQ(gDisplaysLive, 0);
    SetLevelScreenHooks(nullptr);
    SetWorldDisplayMaker(nullptr);
    world_test::WorldTest::TearDown();
  }
  // The level loaded and the state entered as the front end leaves it.
  World* Play(const char* description) {
    info_ = std::make_unique<LevelInfo>(Id(description));
    state_->StartLoading(info_.get(), nullptr);
    state_->FinishLoading();
    manager_->SwitchStateNow(kGameplayStateId);
    state_->Enter();
    return state_->activeHolder != nullptr ? state_->activeHolder->world : nullptr;
  }
  // The player of the run level made a kind-4 player: the pause, the time limit and the end of level apply.
  World* PlayWithKind4Player() {
    World* world = Play(world_files::kSampleRunDescriptionName);
    if (world != nullptr && world->player != nullptr) world->player->kind = 4;
    return world;
  }
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) {
      GetEngine()->input_events().BeginStep();
      state_->Update();
    }
  }
  void Press(int code) {
    GetEngine()->input_events().Press(code);
    GetEngine()->input_events().Release(code);
  }
  float Fade() { return Display(*state_)->fade; }
  CountedDisplay* Display(LevelStateBase& state) const {
    return static_cast<CountedDisplay*>(state.activeHolder->display);
  }

  TopStateManager* manager_ = nullptr;
  GameplayState* state_ = nullptr;
};

TEST_F(GameplayStateTest, AnExitAfterTwoSecondsCountsOneHundredTwentyStepsAndRampsTheFade) {
  ASSERT_NE(Play(level_files::kSampleDescriptionName), nullptr);
  state_->ScheduleExit(1, 2000, 0);
  EXPECT_EQ(state_->exitCountdown, 120);
  EXPECT_EQ(state_->resultsPending, 1);
  EXPECT_EQ(state_->endScreenFile, -1);
  state_->ScheduleExit(0, 0, 0);  // an exit already counting is not shortened
  EXPECT_EQ(state_->exitCountdown, 120);
  Step();
  EXPECT_EQ(state_->exitCountdown, 119);
  EXPECT_FLOAT_EQ(Fade(), guest_data::kExitRateStep * 1);
  Step(118);
  EXPECT_EQ(state_->exitCountdown, 1);
  EXPECT_FLOAT_EQ(Fade(), guest_data::kExitRateStep * 119);
  Step();
  EXPECT_EQ(state_->exitCountdown, 0);
  EXPECT_FLOAT_EQ(Fade(), guest_data::kExitRateStep * 120);
  Step();
  EXPECT_EQ(state_->resultsPending, 0);  // the results were committed as the countdown ended
}

// The level's command lists fade the whole picture through the world's value; a scheduled exit's ramp
// and an open page's rate come first.
TEST_F(GameplayStateTest, TheLevelsOwnFadeShowsWhileNothingElseSetsTheRate) {
  World* world = Play(level_files::kSampleDescriptionName);
  ASSERT_NE(world, nullptr);
  Step();
  EXPECT_FLOAT_EQ(Fade(), guest_data::kDefaultPlayRate);
  world->commandValue = 0.375f;
  Step();
  EXPECT_FLOAT_EQ(Fade(), 0.375f);
  state_->ScheduleExit(0, 1000, 0);
  Step();
  EXPECT_FLOAT_EQ(Fade(), guest_data::kExitRateStep * (121 - 60));
}

TEST_F(GameplayStateTest, SkipEndsTheLevelAtTheNextStepWithoutAnEndScreen) {
  World* world = Play(level_files::kSampleDescriptionName);
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->IsPlayerNotInState4(), 1);
  Step(2);
  EXPECT_EQ(state_->exitCountdown, -1);
  Press(83);
  Step();
  EXPECT_EQ(state_->exitCountdown, 0);
  EXPECT_EQ(state_->resultsPending, 1);
  EXPECT_EQ(state_->endScreenFile, -1);
  Step();
  EXPECT_EQ(state_->resultsPending, 0);
  EXPECT_TRUE(state_->screenManager->IsEmpty());  // without a transition screen in the files none is shown
}

TEST_F(GameplayStateTest, PauseOpensOnlyFromTheThirdStepAndStopsTheWorld) {
  World* world = PlayWithKind4Player();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->IsPlayerNotInState4(), 0);
  Press(62);
  Step();
  EXPECT_TRUE(state_->screenManager->IsEmpty());  // the world's first steps do not pause
  Step(2);
  ASSERT_EQ(world->stepCount, 3u);
  Press(62);
  Step();
  EXPECT_EQ(state_->screenManager->screen_count(), 1);
  const uint32_t steps = world->stepCount;
  Step(5);
  EXPECT_EQ(world->stepCount, steps);  // no step while a screen is open
  // Skip does nothing for a kind-4 player.
  Press(84);
  Step();
  EXPECT_EQ(state_->exitCountdown, -1);
  state_->screenManager->QueuePopAll();
  Step();
  EXPECT_TRUE(state_->screenManager->IsEmpty());
  EXPECT_EQ(world->stepCount, steps + 1);  // the step that closed the screen steps the world again
}

TEST_F(GameplayStateTest, APausedWorldOpensThePauseWhenTheControllerIsGoneOrTheSystemShowsItsScreens) {
  World* world = PlayWithKind4Player();
  ASSERT_NE(world, nullptr);
  Step(3);
  GetNotificationPumpState().gSystemUiShowing = true;
  Step();
  GetNotificationPumpState().gSystemUiShowing = false;
  EXPECT_EQ(state_->screenManager->screen_count(), 1);
}

TEST_F(GameplayStateTest, ADefeatedPlayerEndsTheLevelOneHundredEightyStepsLater) {
  World* world = PlayWithKind4Player();
  ASSERT_NE(world, nullptr);
  Step(3);
  const uint32_t start = world->stepCount;
  world->player->timedSoundStart = static_cast<int32_t>(start);
  int steps = 0;
  while (state_->screenManager->IsEmpty() && steps < 400) {
    Step();
    ++steps;
  }
  ASSERT_EQ(state_->screenManager->screen_count(), 1);
  EXPECT_EQ(world->stepCount - start, 181u);  // more than 180 steps past the recorded one
  EXPECT_STREQ(state_->screenManager->GetTopScreen()->name(), "end");
}

// The run's mode is the record's saved slot; its header word (the row the run continues at) is given the
// value that would decide the other way.
TEST_F(GameplayStateTest, TheEndScreensFollowTheRecordsModeNotItsHeaderWord) {
  const struct {
    bool has_record;
    int32_t mode;
    uint32_t header_word;
    bool end_screen_replaced;
    bool time_up_ends_at_once;
  } cases[] = {{true, 0, 1, false, false}, {true, 0, 2, false, false}, {true, 1, 0, true, false},
               {true, 2, 0, true, true},   {false, 0, 0, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.has_record ? c.mode : -1);
    ProgressData record;
    record.saved_slot = c.mode;
    record.header_word = c.header_word;
    World* world = PlayWithKind4Player();
    ASSERT_NE(world, nullptr);
    world->progress = c.has_record ? &record : nullptr;
    world->levelInfo->endScreenFileId = Id(guest_data::kReplacedEndScreenName);
    state_->ScheduleExit(1, 1000, 1);
    EXPECT_EQ(state_->endScreenFile, Id(c.end_screen_replaced ? guest_data::kReplacingEndScreenName
                                                                : guest_data::kReplacedEndScreenName));
    // With the time used up, only a started-again run ends there and then, with its results page.
    state_->exitCountdown = -1;
    state_->timeUpState = 2;
    Step(4);  // the play flow looks from the world's third step on
    if (c.time_up_ends_at_once) {
      ASSERT_EQ(state_->screenManager->screen_count(), 1);
      EXPECT_STREQ(state_->screenManager->GetTopScreen()->name(), "results");
    } else {
      EXPECT_TRUE(state_->screenManager->IsEmpty());
    }
    world->progress = nullptr;
    state_->screenManager->PopAll();
  }
}

TEST_F(GameplayStateTest, PopNewAchievementGivesTheLowestFirst) {
  state_->newAchievements = 0b1010;
  EXPECT_TRUE(state_->HasNewAchievements());
  EXPECT_EQ(state_->PopNewAchievement(), 1);
  EXPECT_EQ(state_->PopNewAchievement(), 3);
  EXPECT_EQ(state_->PopNewAchievement(), -1);
  EXPECT_FALSE(state_->HasNewAchievements());
}

TEST_F(GameplayStateTest, TheCheckpointHoldsTheLevelIdAndTheWorldsState) {
  World* world = Play(level_files::kSampleDescriptionName);
  ASSERT_NE(world, nullptr);
  state_->saveCheckpointRequested = 1;
  Step();
  EXPECT_EQ(state_->saveCheckpointRequested, 0);
  ASSERT_NE(state_->checkpoint, nullptr);
  EXPECT_EQ(state_->checkpoint->mode(), kStreamReadWrite);
  ASSERT_GT(state_->checkpoint->size(), 4);
  state_->checkpoint->Seek(0, 0);
  EXPECT_EQ(static_cast<int32_t>(ReadU32(*state_->checkpoint)), info_->fileId);
}

TEST_F(GameplayStateTest, ARestartFromTheCheckpointLoadsTheLevelAgainFromIt) {
  World* world = Play(world_files::kSampleRunDescriptionName);
  ASSERT_NE(world, nullptr);
  Step(30);
  state_->saveCheckpointRequested = 1;
  Step();
  MemoryStream* checkpoint = state_->checkpoint;
  ASSERT_NE(checkpoint, nullptr);
  const int32_t time_at_checkpoint = world->stats->words[0];
  Step(30);
  ASSERT_GT(world->stats->words[0], time_at_checkpoint);
  state_->restartFromCheckpoint = 1;
  Step();
  World* restarted = state_->activeHolder->world;
  EXPECT_NE(restarted, world);
  EXPECT_EQ(restarted->IsLevelBuilt(), 1);
  EXPECT_EQ(restarted->stats->words[0], time_at_checkpoint);
  EXPECT_EQ(manager_->GetPendingStateId(), kGameplayStateId);
  // The restart re-enters the state with the checkpoint kept.
  manager_->Update();
  EXPECT_EQ(state_->checkpoint, checkpoint);
  EXPECT_EQ(state_->restartFromCheckpoint, 0);
  EXPECT_EQ(gDisplaysLive, 1);
}

// A checkpoint of another level, or one too short for its level id (said in the log), is left out: the
// level starts afresh, and what the restart carries still comes along.
TEST_F(GameplayStateTest, ACheckpointOfAnotherLevelOrTooShortForItsIdIsIgnored) {
  struct Case {
    const char* what;
    int bytes;  // the checkpoint cut to this size; 0 keeps its size
    const char* logged;
  };
  const Case cases[] = {{"another level's id", 0, nullptr}, {"two bytes", 2, "the checkpoint is damaged (2 bytes)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World* world = Play(world_files::kSampleRunDescriptionName);
    ASSERT_NE(world, nullptr);
    Step(10);
    state_->saveCheckpointRequested = 1;
    Step();
    ASSERT_NE(state_->checkpoint, nullptr);
    ASSERT_GT(world->stats->words[0], 0);
    if (c.bytes == 0) {
      state_->checkpoint->Seek(0, 0);
      WriteU32(*state_->checkpoint, 0xFFFFu);
    } else {
      GameDelete(state_->checkpoint);
      state_->checkpoint = GameNew<MemoryStream>();
      ASSERT_TRUE(state_->checkpoint->Open(kStreamReadWrite, c.bytes, nullptr));
      WriteU16(*state_->checkpoint, 7);
      ASSERT_EQ(state_->checkpoint->size(), c.bytes);
    }
    world->stats->words[1] = 345;  // carried over a restart from the checkpoint
    Step(10);
    quor::log::control::BeginCapture();
    state_->restartFromCheckpoint = 1;
    Step();
    quor::log::control::EndCapture();
    if (c.logged != nullptr) {
      EXPECT_TRUE(quor::log::control::Captured(c.logged));
    }
    World* restarted = state_->activeHolder->world;
    ASSERT_NE(restarted, world);
    EXPECT_EQ(restarted->stats->words[0], 0);  // from its beginning
    EXPECT_EQ(restarted->stats->words[1], 345);
  }
}

class TitleStandIn : public State {
 public:
  using State::State;
  int GetId() const override { return kTitleStateId; }
};

// Leaving during the time-up level's load (the played world kept aside, a world pending): each world is
// destroyed once (AddressSanitizer and the display count tell), and nothing of the load stays.
TEST_F(GameplayStateTest, LeavingForAnotherStateDropsEveryWorldOnceAndTheCheckpoint) {
  ASSERT_NE(Play(level_files::kSampleDescriptionName), nullptr);
  ASSERT_TRUE(manager_->Replace(GameNew<TitleStandIn>(manager_)));  // play is current now
  state_->saveCheckpointRequested = 1;
  Step();
  ASSERT_NE(state_->checkpoint, nullptr);
  World* kept = state_->activeHolder->world;
  state_->StartLoadingKeepWorld(info_.get(), nullptr);
  state_->LoadStep();
  ASSERT_NE(state_->pendingHolder, nullptr);
  ASSERT_EQ(state_->activeHolder->world, kept);
  manager_->RequestState(kTitleStateId);
  manager_->Update();
  EXPECT_EQ(manager_->GetCurrentStateId(), kTitleStateId);
  EXPECT_EQ(state_->checkpoint, nullptr);
  EXPECT_EQ(state_->activeHolder, nullptr);
  EXPECT_EQ(state_->pendingHolder, nullptr);
  EXPECT_EQ(state_->keptHolder, nullptr);
  EXPECT_EQ(state_->loading, 0);
  EXPECT_EQ(gDisplaysLive, 0);
  EXPECT_TRUE(state_->screenManager->IsEmpty());
}

// The results page of the last level with the next level loading behind it, or the time-up level loading
// with the played world kept: leaving then frees the load's world on the main thread, which takes the
// device only once the drawn world's thread has finished its frame and stopped.
TEST_F(GameplayStateTest, LeavingDuringALoadStopsTheDrawnWorldsThreadBeforeTheLoadsWorldGoes) {
  static constexpr LevelScreenHooks hooks{&MakeTestManager, nullptr, &HoldArmedFrame, nullptr};
  SetLevelScreenHooks(&hooks);
  ASSERT_TRUE(manager_->Adopt(GameNew<FrontEndStandIn>(manager_)));
  GfxDevice* device = renderer_->mainDevice;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "the played world kept aside" : "a plain load");
    ASSERT_NE(Play(level_files::kSampleDescriptionName), nullptr);
    if (keep) {
      state_->StartLoadingKeepWorld(info_.get(), nullptr);
    } else {
      state_->StartLoading(info_.get(), nullptr);
    }
    state_->LoadStep();
    state_->LoadStep();  // the load's world is made and partly built
    ASSERT_NE(state_->pendingHolder, nullptr);
    ASSERT_NE(state_->activeHolder->renderThread, kSysNullHandle);
    state_->Render(renderer_);  // the first frame of the world is skipped
    state_->activeHolder->WaitForFrame(0);
    gfx::control::ClearErrors(device);
    gFrameHeld.store(false);
    gHoldFrame.store(true);
    state_->Render(renderer_);
    for (int i = 0; i < 5000 && !gFrameHeld.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(gFrameHeld.load());
    manager_->RequestState(kFrontEndStateId);
    manager_->Update();
    EXPECT_EQ(state_->activeHolder, nullptr);
    EXPECT_EQ(state_->pendingHolder, nullptr);
    EXPECT_EQ(gDisplaysLive, 0);
    for (const auto& e : gfx::control::Errors(device)) ADD_FAILURE() << e.call << ": " << e.what;
    EXPECT_EQ(Gfx_QueryThreadOwnership(device), Gfx_CurrentThreadId());
  }
}

// The pause menu's and the end screens' commands reach the state through the game's screen manager, which
// finds it as the engine's gameplay state; its next step carries the request out.
TEST_F(GameplayStateTest, ScreenCommandsReachTheStateAndItsNextStepCarriesThemOut) {
  ASSERT_TRUE(manager_->Adopt(GameNew<FrontEndStandIn>(manager_)));
  GameScreenManager screens;
  struct Case {
    uint32_t code;
    int32_t asked;
    bool new_world;
  };
  const Case cases[] = {
      {13, kFrontEndStateId, false}, {14, kGameplayStateId, true}, {15, kGameplayStateId, true}, {16, kGameplayStateId, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_NE(Play(world_files::kSampleRunDescriptionName), nullptr);
    ASSERT_EQ(screens.services().GetGameplay(), static_cast<GameplayCommandTarget*>(state_));
    EXPECT_TRUE(screens.HandleCommand(&c.code, 1, nullptr));
    EXPECT_EQ(manager_->GetPendingStateId(), -1) << "carried out by the step, not by the command";
    Step();
    EXPECT_EQ(manager_->GetPendingStateId(), c.asked);
    // The played world stepped once; a restart's new world has not stepped yet.
    ASSERT_NE(state_->activeHolder, nullptr);
    EXPECT_EQ(state_->activeHolder->world->stepCount, c.new_world ? 0 : 1);
  }
}

// What the screens ask of the state: its checkpoint, its world and its achievements.
TEST_F(GameplayStateTest, TheScreensConditionsAndTheEndOfLevelReadTheStatesWorldAndCheckpoint) {
  GameScreenManager screens;
  GameplayCommandTarget* target = screens.services().GetGameplay();
  ASSERT_EQ(target, static_cast<GameplayCommandTarget*>(state_));
  EXPECT_FALSE(target->IsPlayerInMode4()) << "no world";
  EXPECT_EQ(target->GetWorldLevelId(), -1);
  EXPECT_EQ(target->GetLevelDescriptionWord(), 0u);
  target->WaitForScreenDraw();  // nothing draws: returns at once
  World* world = PlayWithKind4Player();
  ASSERT_NE(world, nullptr);
  EXPECT_TRUE(target->IsPlayerInMode4());
  EXPECT_EQ(target->GetWorldLevelId(), Id(world_files::kSampleRunDescriptionName));
  world->levelInfo->headerWord = 4;  // the level of the first notice
  EXPECT_EQ(target->GetLevelDescriptionWord(), 4u);
  // Restarting from the checkpoint is offered once the level holds one.
  const uint32_t restart_from_checkpoint = 15;
  EXPECT_FALSE(screens.IsCommandAvailable(&restart_from_checkpoint, 1));
  state_->saveCheckpointRequested = 1;
  Step();
  ASSERT_NE(state_->checkpoint, nullptr);
  EXPECT_TRUE(screens.IsCommandAvailable(&restart_from_checkpoint, 1));
  // The end of level shows the new achievements one at a time, lowest first.
  target->SetNewAchievementBits(0b1010);
  EXPECT_EQ(target->GetNewAchievementBits(), 0b1010u);
  EXPECT_EQ(state_->PopNewAchievement(), 1);
  target->SetAchievementBaseline(0x40);
  EXPECT_EQ(state_->achievementsAtStart, 0x40u);
}

}  // namespace
