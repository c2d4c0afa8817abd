// The front end in a started engine over the sample run: its catalogue and level order read from the
// archives, the visits after the title and after play, the play road from a chosen level to state 2 with
// and without a loading page, the statistic values of the world in play, and the checkpoint.
#include "game/states/front_end_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/character/character.h"
#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/input_manager.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "game/states/loading_page.h"
#include "game/states/progress_records.h"
#include "game/states/text_tokens.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_construction.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "game/services/level_file_queries.h"
#include "game/states/frontend/elements/element_host.h"
#include "game/states/frontend/front_end_commands.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/states/gameplay_state.h"
#include "game/states/hud/game_hud.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/level_order_files.h"
#include "tests/support/screen_files.h"
#include "tests/support/sound_files.h"
#include "tests/support/world_files.h"

namespace {

constexpr uint32_t kTipsType = 7;

class FakeTips : public Screen, public LoadingTipsControl {
 public:
  using Screen::Screen;
  bool IsPreloadStopped() override { return preload_stopped; }
  void SetReady() override { ++ready_calls; }
  bool IsConfirmed() override { return confirmed; }
  bool preload_stopped = false;
  int ready_calls = 0;
  bool confirmed = false;
};

class FakeButton : public Screen, public FocusedLevelSource {
 public:
  using Screen::Screen;
  int32_t GetFocusedLevelId() const override { return level_id; }
  int32_t level_id = -1;
};

// The type of an element that answers as a level button without being one.
constexpr uint32_t kOtherButtonType = 6;

class Screens : public ScreenManager {
 public:
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    if (type == kTipsType) return new FakeTips(static_cast<int32_t>(type), this, parent);
    if (type == static_cast<uint32_t>(FrontEndState::kLevelButtonType) || type == kOtherButtonType)
      return new FakeButton(static_cast<int32_t>(type), this, parent);
    return new Screen(static_cast<int32_t>(type), this, parent);
  }
};

screen_files::Element Menu(bool with_tips) {
  screen_files::Element menu;
  menu.name = "menu";
  menu.has_children = true;
  if (with_tips) {
    screen_files::Element tips;
    tips.type = kTipsType;
    tips.name = guest_data::kLoadingTipsElementName;
    menu.children.push_back(tips);
  }
  return menu;
}

std::string LongName() {
  std::string name;
  for (int i = 0; i < 100; ++i) name += static_cast<char>('a' + i % 26);
  return name;
}

class FrontEndStateTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    data_fault_control::ResetFaults();
    data_fault_control::SetQuitHandler([] {});
  }
  void TearDown() override {
    data_fault_control::SetQuitHandler(nullptr);
    world_test::WorldTest::TearDown();
  }
  // The sample run, a level order over it (unless `order` adds its own) and the two screen files.
  // `first` adds files ahead of every other (file 0 on).
  void StartFrontEnd(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}, bool with_order = true,
                     const std::function<void(archive_builder::ArchiveBuilder&)>& first = {}) {
    Start(
        [&](archive_builder::ArchiveBuilder& b) {
          world_files::AddSampleRun(b, 7);
          if (with_order) level_order_files::AddSampleLevelOrder(b, 7);
          if (b.FindFile(guest_data::kMainMenuScreenFileName) < 0)  // unless `first` holds one
            b.Add(guest_data::kMainMenuScreenFileName, screen_files::ElementBytes(Menu(false)),
                  archive_builder::kStored, 7);
          b.Add("tips.scr", screen_files::ElementBytes(Menu(true)), archive_builder::kStored, 7);
          screen_files::Element levels = Menu(false);
          for (const char* name : {"first", "second"}) {
            screen_files::Element button;
            button.type = static_cast<uint32_t>(FrontEndState::kLevelButtonType);
            button.name = name;
            levels.children.push_back(button);
          }
          b.Add("levels.scr", screen_files::ElementBytes(levels), archive_builder::kStored, 7);
          screen_files::Element other = Menu(false);
          screen_files::Element button;
          button.type = kOtherButtonType;
          button.name = "other";
          other.children.push_back(button);
          b.Add("other.scr", screen_files::ElementBytes(other), archive_builder::kStored, 7);
          if (more) more(b);
        },
        [&](archive_builder::ArchiveBuilder& b) {
          if (first) first(b);
          b.Add("names.txt", archive_builder::TextFileBytes(std::vector<std::string>{LongName()}),
                archive_builder::kStored, 0);
        });
  }
  // The engine's front end, with screens of this test's classes, and its gameplay state.
  FrontEndState* MakeStates() {
    TopStateManager* machine = GetTopStateManager();
    EXPECT_NE(machine, nullptr);
    front_end_ = GetFrontEndState();  // made by the engine over the game's level order
    EXPECT_NE(front_end_, nullptr);
    if (front_end_ == nullptr) return nullptr;
    front_end_->screenManager = GameNew<Screens>();
    EXPECT_NE(GetGameplayState(), nullptr);  // the manager's own
    return front_end_;
  }
  LevelStateBase* Gameplay() { return GetGameplayState(); }
  // The state the manager is in or has been asked for (the title is current from the engine's start).
  State* AskedState() {
    State* current = GetTopStateManager()->current();
    return current != nullptr && current->pending() != nullptr ? current->pending() : current;
  }
  World* WorldInPlay() {
    LevelStateBase* play = Gameplay();
    return play != nullptr && play->activeHolder != nullptr ? play->activeHolder->world : nullptr;
  }
  // Updates until the gameplay state holds its new world (at most `steps`); the steps it took.
  int UpdateUntilBuilt(int steps = 400) {
    for (int i = 1; i <= steps; ++i) {
      front_end_->Update();
      if (WorldInPlay() != nullptr) return i;
    }
    return -1;
  }
  // A new run in slot 0 after the title, loaded into the gameplay state.
  FrontEndState* StartPlay(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    StartFrontEnd(more);
    FrontEndState* fe = MakeStates();
    GetEngine()->set_front_end_reset(true);
    fe->Enter();
    fe->StartNewRun(0, 1);
    fe->DrawContents(renderer_);
    UpdateUntilBuilt();
    return fe;
  }
  FakeTips* Tips() {
    Screen* found = front_end_->screens()->FindInTopScreen(guest_data::kLoadingTipsElementName);
    return dynamic_cast<FakeTips*>(found);
  }

  FrontEndState* front_end_ = nullptr;
};

TEST_F(FrontEndStateTest, AGameWithoutALevelOrderRunsWithoutAFrontEnd) {
  quor::log::control::BeginCapture();
  StartFrontEnd({}, false);
  quor::log::control::EndCapture();
  EXPECT_EQ(GetFrontEndState(), nullptr);
  EXPECT_TRUE(quor::log::control::Captured("runs without a front end"));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(FrontEndStateTest, TheCatalogueAndTheLevelOrderComeFromTheArchives) {
  StartFrontEnd([](archive_builder::ArchiveBuilder& b) {
    b.Add("notes.lvl.txt", std::string("not a level"), archive_builder::kStored, 7);
  });
  FrontEndState* fe = MakeStates();
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  ASSERT_EQ(fe->levelCount, 2);
  const int32_t run = Id(world_files::kSampleRunDescriptionName);
  const int32_t world = Id(level_files::kSampleDescriptionName);
  // In archive file order, each read from its file.
  EXPECT_EQ(fe->levels[0]->fileId, std::min(run, world));
  EXPECT_EQ(fe->levels[1]->fileId, std::max(run, world));
  EXPECT_GT(fe->FindLevel(run)->partCount, 0);
  EXPECT_EQ(fe->FindLevel(run)->index, 0);
  EXPECT_EQ(fe->FindLevel(world)->index, 1);
  EXPECT_EQ(fe->rowLevels[1], fe->FindLevel(world));
  EXPECT_EQ(fe->FindLevel(world)->selectable, 1);
  EXPECT_EQ(fe->rowLevels[2], nullptr);  // the sample's order ends after its two levels
  EXPECT_EQ(GetFrontEndState(), fe);
  EXPECT_EQ(fe->GetLevelListIndex(static_cast<const LevelInfo*>(fe->FindLevel(world))), world > run ? 1 : 0);
}

// File 0 of the archives is a file like any other: a level description there is in the catalogue, and a
// main menu there is the menu the first visit shows.
TEST_F(FrontEndStateTest, TheArchivesFirstFileIsALevelOrTheMainMenuLikeAnyOther) {
  const std::string name = std::string("first").append(guest_data::kLevelDescriptionSuffix);
  StartFrontEnd({}, true, [&](archive_builder::ArchiveBuilder& b) {
    ASSERT_EQ(b.Add(name, level_files::DescriptionBytes(level_files::Description{}), archive_builder::kStored, 0), 0);
  });
  FrontEndState* fe = MakeStates();
  ASSERT_EQ(fe->levelCount, 3);
  EXPECT_EQ(fe->levels[0]->fileId, 0);
  EXPECT_NE(fe->FindLevel(0), nullptr);
  application_.reset();

  screen_files::Element first = Menu(false);
  first.name = "first menu";
  StartFrontEnd({}, true, [&](archive_builder::ArchiveBuilder& b) {
    ASSERT_EQ(b.Add(guest_data::kMainMenuScreenFileName, screen_files::ElementBytes(first), archive_builder::kStored, 0),
              0);
  });
  fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  ASSERT_EQ(fe->screens()->screen_count(), 1);
  EXPECT_STREQ(fe->screens()->GetTopScreen()->name(), "first menu");
}

TEST_F(FrontEndStateTest, MoreThanThirtyTwoDescriptionsAreBoundedWithALogLine) {
  quor::log::control::BeginCapture();
  StartFrontEnd([](archive_builder::ArchiveBuilder& b) {
    for (int i = 0; i < 33; ++i)
      b.Add(std::string("extra").append(std::to_string(i)).append(guest_data::kLevelDescriptionSuffix),
            level_files::DescriptionBytes(level_files::Description{}), archive_builder::kStored, 7);
  });
  quor::log::control::EndCapture();
  FrontEndState* fe = MakeStates();
  EXPECT_EQ(fe->levelCount, FrontEndState::kMaxLevels);
  EXPECT_TRUE(quor::log::control::Captured("3 level descriptions beyond the first 32 are left out"));
}

TEST_F(FrontEndStateTest, AnOrderNamingAnUnknownLevelOrMissingIsADataFaultNamingTheFile) {
  StartFrontEnd(
      [](archive_builder::ArchiveBuilder& b) {
        b.Add(guest_data::kLevelOrderFileName, level_order_files::LevelOrderBytes({{9999}}), archive_builder::kStored,
              7);
      },
      false);
  FrontEndState* fe = MakeStates();
  EXPECT_GE(data_fault_control::FaultCount(), 1);
  EXPECT_NE(data_fault_control::LastFault().find(guest_data::kLevelOrderFileName), std::string::npos)
      << data_fault_control::LastFault();
  EXPECT_EQ(fe->GetLevelForRow(0), nullptr);
  EXPECT_EQ(fe->GetNextLevel(fe->levels[0]), nullptr);
}

TEST_F(FrontEndStateTest, TheFirstVisitBuildsTheMainMenuAndALaterOneKeepsTheScreensAndReloadsSlotZero) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  EXPECT_FALSE(GetEngine()->front_end_reset());
  EXPECT_EQ(fe->progress, nullptr);  // not touched after the title
  ASSERT_EQ(fe->screens()->screen_count(), 1);
  EXPECT_STREQ(fe->screens()->GetTopScreen()->name(), "menu");
  EXPECT_EQ(fe->screens()->GetTopScreen()->argument(), 0u);
  EXPECT_EQ(fe->GetReturnLevelId(), -1);

  fe->screens()->PushScreen(static_cast<uint32_t>(Id("tips.scr")), 0);
  fe->Enter();
  EXPECT_EQ(fe->screens()->screen_count(), 2);  // kept
  ASSERT_NE(fe->progress, nullptr);
  EXPECT_EQ(fe->progress->slot, 0);
}

// Entering starts the menus' sound 5 unless it plays already; the options' vibration byte turns the pad's
// motors on or off.
TEST_F(FrontEndStateTest, EnteringStartsTheMenuSoundAndTheOptionsSetTheVibration) {
  StartFrontEnd([](archive_builder::ArchiveBuilder& b) { sound_files::AddSoundFiles(b, sound_files::SampleSoundSet(), 7); });
  FrontEndState* fe = MakeStates();
  SoundManager* sounds = GetEngine()->sound_manager();
  ASSERT_NE(sounds, nullptr);
  sound_test::Drain(sounds->audio_thread());  // the engine is ready
  ASSERT_NE(sounds->engine(), nullptr);
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  sound_test::Drain(sounds->audio_thread());  // the cue has started
  SoundSlot* menu_sound = sounds->FindPlayingSound(5);
  ASSERT_NE(menu_sound, nullptr);
  // The menus' listener stands 15 units before the picture, with the distance scale 25.
  EXPECT_EQ(sounds->listener_position()[0], guest_data::kFrontEndListenerX);
  EXPECT_EQ(sounds->listener_position()[1], guest_data::kFrontEndListenerY);
  EXPECT_EQ(sounds->listener_position()[2], -15.0f);
  EXPECT_EQ(sounds->default_distance_scale(), 25.0f);
  EXPECT_EQ(sounds->used_slot_count(), 1);
  fe->Enter();  // playing already: not started again
  sound_test::Drain(sounds->audio_thread());
  EXPECT_EQ(sounds->FindPlayingSound(5), menu_sound);
  EXPECT_EQ(sounds->used_slot_count(), 1);

  InputManager* input = GetEngine()->input_manager();
  OptionsData* options = GetEngine()->storage_manager()->GetOptions();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(options, nullptr);
  for (const uint8_t vibration : {0, 1}) {
    options->vibration = vibration;
    fe->ApplyOptions();
    input->StartVibration(1000, 2000, 500);
    input->Update(GetGame());
    EXPECT_EQ(input->wanted_speeds().left_motor_speed, vibration != 0 ? 1000 : 0) << int{vibration};
    input->StopVibration();
  }
}

// What the world's results ask of the front end: its column 13 comes back as the best score kept.
TEST_F(FrontEndStateTest, AMergeOfTheWorldsResultsHandsTheBestScoreBack) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  ProgressData record;
  record.SetStat(3, 0, 900);
  record.SetStat(3, 1, 400);
  record.SetStat(3, 13, 450);
  auto results = std::make_unique<LevelResultRecord>();  // on the heap: a write past its 14 words is seen
  for (int32_t& word : results->words) word = 0;
  results->words[0] = 800;
  results->words[1] = 500;
  GetLevelStateServices().MergeBestRecords(&record, 3, *results, 0);
  EXPECT_EQ(record.GetStat(3, 1), 500u);
  EXPECT_EQ(record.GetStat(3, 13), 500u);
  EXPECT_EQ(results->words[kResultColumns - 1], 500);
  results->words[1] = 300;  // below the best kept
  GetLevelStateServices().MergeBestRecords(&record, 3, *results, 0);
  EXPECT_EQ(results->words[kResultColumns - 1], 500);
  EXPECT_NE(fe, nullptr);
}

TEST_F(FrontEndStateTest, LeavingTheLastScreenEndsTheGameAndNothingElseRuns) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  fe->SelectLevel(Id(world_files::kSampleRunDescriptionName));
  fe->loadingFrameDrawn = 1;
  fe->screens()->PopAll();
  GetGame()->set_exit_flag(false);
  fe->Update();
  EXPECT_TRUE(GetGame()->exit_flag());
  EXPECT_FALSE(Gameplay()->IsLoading());
  EXPECT_EQ(fe->progressBefore, nullptr);
  GetGame()->set_exit_flag(false);
}

TEST_F(FrontEndStateTest, AChosenLevelLoadsAfterTheFirstFrameAndPlayIsAskedForWhenBuilt) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  fe->StartNewRun(0, 1);
  const LevelInfo* chosen = fe->pendingLevel;
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->fileId, Id(world_files::kSampleRunDescriptionName));
  // Not before the front end has drawn a frame.
  for (int i = 0; i < 3; ++i) fe->Update();
  EXPECT_FALSE(Gameplay()->IsLoading());
  EXPECT_EQ(fe->progressBefore, nullptr);
  fe->progress->SetHeaderWord(7);
  fe->DrawContents(renderer_);
  EXPECT_EQ(fe->loadingFrameDrawn, 1);
  EXPECT_GT(UpdateUntilBuilt(), 1);  // one build step per update
  EXPECT_EQ(fe->pendingLevel, nullptr);
  ASSERT_NE(fe->progressBefore, nullptr);
  EXPECT_EQ(WorldInPlay()->levelInfo, chosen);
  EXPECT_EQ(WorldInPlay()->progress, fe->progress);
  // Without a loading page, play is asked for in the step the build completes.
  EXPECT_EQ(AskedState(), Gameplay());
  EXPECT_EQ(fe->progress->header_word, 0u);  // the run continues at the loaded level's row (the player's)
}

TEST_F(FrontEndStateTest, ALoadingPageHoldsTheLoadUntilItsPreloadStopsAndPlayUntilItIsConfirmed) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  fe->screens()->PushScreen(static_cast<uint32_t>(Id("tips.scr")), 0);
  ASSERT_NE(Tips(), nullptr);
  fe->StartNewRun(0, 1);
  fe->DrawContents(renderer_);
  for (int i = 0; i < 3; ++i) fe->Update();
  EXPECT_FALSE(Gameplay()->IsLoading());
  Tips()->preload_stopped = true;
  ASSERT_GT(UpdateUntilBuilt(), 0);
  EXPECT_EQ(Tips()->ready_calls, 1);
  EXPECT_NE(AskedState(), Gameplay());
  fe->Update();
  EXPECT_NE(AskedState(), Gameplay());
  Tips()->confirmed = true;
  fe->Update();
  EXPECT_EQ(AskedState(), Gameplay());
  EXPECT_EQ(Tips()->ready_calls, 1);
}

// A sign-in change sends the game to the title from the loading page: what the visit loaded for play goes
// with it, loading or built and waiting for the player, and the next visit loads its own choice from a
// snapshot of its own. Leaving for play keeps the level.
TEST_F(FrontEndStateTest, LeavingForTheTitleDropsTheLevelLoadedForPlayAndTheNextVisitLoadsItsOwn) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  TopStateManager* machine = GetTopStateManager();
  machine->SwitchStateNow(kFrontEndStateId);
  for (const bool built : {false, true}) {
    SCOPED_TRACE(built ? "built, waiting for the player" : "loading");
    GetEngine()->set_front_end_reset(true);
    fe->Enter();
    if (built) {
      fe->screens()->PushScreen(static_cast<uint32_t>(Id("tips.scr")), 0);
      ASSERT_NE(Tips(), nullptr);
      Tips()->preload_stopped = true;
    }
    fe->StartNewRun(0, 1);  // the run's first level
    fe->DrawContents(renderer_);
    if (built) {
      ASSERT_GT(UpdateUntilBuilt(), 0);
      ASSERT_EQ(Tips()->ready_calls, 1);
    } else {
      fe->Update();  // the load begins: its world is made, not yet built
      ASSERT_TRUE(Gameplay()->IsLoading());
    }
    machine->RequestState(kTitleStateId);
    fe->Exit();
    EXPECT_EQ(Gameplay()->loading, 0);
    EXPECT_EQ(Gameplay()->pendingHolder, nullptr);
    EXPECT_EQ(Gameplay()->activeHolder, nullptr);
    EXPECT_EQ(fe->pendingLevel, nullptr);
  }
  // The next visit chooses another level, with the record changed since.
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  const int32_t world_id = Id(level_files::kSampleDescriptionName);
  fe->progress->SetStat(3, 1, 4242);
  fe->SelectLevel(world_id);
  fe->DrawContents(renderer_);
  ASSERT_GT(UpdateUntilBuilt(), 0);
  EXPECT_EQ(WorldInPlay()->levelInfo->fileId, world_id);
  ASSERT_NE(fe->progressBefore, nullptr);
  EXPECT_EQ(fe->progressBefore->GetStat(3, 1), 4242u);
  // Asked for play in the step the build completed: the level stays for it.
  ASSERT_EQ(AskedState(), Gameplay());
  World* built = WorldInPlay();
  fe->Exit();
  EXPECT_EQ(WorldInPlay(), built);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// A pause or end page may hold the front end's commands and a level list. While a level is in play they
// leave the record its world holds as it is: the world would read a freed one.
TEST_F(FrontEndStateTest, APageInPlayLeavesTheRecordTheWorldInPlayHolds) {
  FrontEndState* fe = StartPlay([](archive_builder::ArchiveBuilder& b) {
    screen_files::Element list = screen_files::Leaf(7, "levels");
    list.has_children = true;
    list.children = {screen_files::Leaf(0, "style")};
    list.class_fields = {0, 0, 0, 0, 10, 0, 0, 0};  // the list's focus and spacing
    screen_files::Element page = Menu(false);
    page.children.push_back(list);
    b.Add("pause_levels.scr", screen_files::ElementBytes(page), archive_builder::kStored, 7);
  });
  World* world = WorldInPlay();
  ASSERT_NE(world, nullptr);
  ProgressData* record = fe->progress;
  ASSERT_EQ(world->progress, record);
  GetTopStateManager()->SwitchStateNow(kGameplayStateId);
  record->SetStat(4, 1, 777);
  GameScreenManager page;
  quor::log::control::BeginCapture();
  const std::vector<std::vector<uint32_t>> commands = {{10}, {11}, {23, 1}, {22, 1}, {7, 1}, {7, 0}};
  for (const auto& words : commands) {
    SCOPED_TRACE(words[0]);
    page.HandleCommand(words.data(), static_cast<int32_t>(words.size()), nullptr);
    EXPECT_EQ(fe->progress, record);
    EXPECT_EQ(world->progress->GetStat(4, 1), 777u);
  }
  ASSERT_TRUE(page.PushScreen(static_cast<uint32_t>(Id("pause_levels.scr")), 0));
  ASSERT_NE(page.FindInTopScreen("levels"), nullptr);
  quor::log::control::EndCapture();
  EXPECT_EQ(fe->progress, record);
  EXPECT_EQ(world->progress->GetStat(4, 1), 777u);
  EXPECT_TRUE(quor::log::control::Captured("a level in play holds the progress record"));
  page.PopAll();
  // Without a world of play the same commands replace the record: a copy of the slot's saved one.
  GetTopStateManager()->SwitchStateNow(kFrontEndStateId);
  Gameplay()->DestroyWorld();
  StorageManager* storage = GetEngine()->storage_manager();
  storage->LoadProgress(1);
  ProgressData* saved = storage->GetProgress(1);
  ASSERT_NE(saved, nullptr);
  saved->SetStat(0, 0, 90);
  saved->SetStat(0, 1, 4321);
  const uint32_t load_slot_one = 11;
  page.HandleCommand(&load_slot_one, 1, nullptr);
  ASSERT_NE(fe->progress, nullptr);
  EXPECT_NE(fe->progress, saved);
  EXPECT_EQ(fe->progress->slot, 1);
  EXPECT_EQ(fe->progress->GetStat(0, 1), 4321u);
  fe->progress->SetStat(0, 1, 1);
  fe->pendingLevel = nullptr;
  const uint32_t continue_slot_one[] = {22, 1};
  page.HandleCommand(continue_slot_one, 2, nullptr);
  ASSERT_NE(fe->progress, nullptr);
  EXPECT_EQ(fe->progress->GetStat(0, 1), 4321u);  // the saved one again
  EXPECT_NE(fe->pendingLevel, nullptr);            // and the run goes on from it
}

// Restarting the run replaces the record the played world holds: the world lets go of it first, and the
// new world plays the run's new record.
TEST_F(FrontEndStateTest, RestartingTheRunPlaysTheRunsNewRecord) {
  FrontEndState* fe = StartPlay();
  World* played = WorldInPlay();
  ASSERT_NE(played, nullptr);
  GetTopStateManager()->SwitchStateNow(kGameplayStateId);
  fe->progress->SetStat(0, 1, 555);
  GameScreenManager page;
  const uint32_t restart_run = 16;
  page.HandleCommand(&restart_run, 1, nullptr);
  Gameplay()->Update();
  World* restarted = WorldInPlay();
  ASSERT_NE(restarted, nullptr);
  EXPECT_NE(restarted, played);
  ASSERT_NE(fe->progress, nullptr);
  EXPECT_EQ(fe->progress->slot, 2);
  EXPECT_EQ(fe->progress->GetStat(0, 1), 0u);
  EXPECT_EQ(restarted->progress, fe->progress);
  ASSERT_NE(fe->progressBefore, nullptr);
  EXPECT_EQ(fe->progressBefore->GetStat(0, 1), 555u);  // the copy taken before the run's record went
  EXPECT_EQ(restarted->levelInfo, fe->rowLevels[0]);
}

TEST_F(FrontEndStateTest, TheBackgroundLevelLoadsOnceMakesNoSoundAndGoesWithMinusOne) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  const int32_t run = Id(world_files::kSampleRunDescriptionName);
  fe->SelectBackgroundLevel(999);
  EXPECT_EQ(fe->activeHolder, nullptr);
  fe->SelectBackgroundLevel(run);
  ASSERT_NE(fe->activeHolder, nullptr);
  World* shown = fe->activeHolder->world;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->levelInfo->fileId, run);
  EXPECT_EQ(shown->progress, nullptr);
  EXPECT_EQ(shown->feedbackEnabled, 0);
  ASSERT_NE(shown->player, nullptr);
  EXPECT_EQ(shown->player->link(), nullptr);  // the background player is not driven
  fe->SelectBackgroundLevel(run);
  EXPECT_EQ(fe->activeHolder->world, shown);  // already shown: not reloaded
  fe->SelectBackgroundLevel(-1);
  EXPECT_EQ(fe->activeHolder, nullptr);
}

// What the screens' commands, the play flow and the elements reach through their areas' interfaces is the
// engine's front end and its own operations.
TEST_F(FrontEndStateTest, TheCommandsThePlayFlowAndTheElementsReachTheEnginesFrontEnd) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  ASSERT_NE(fe, nullptr);
  EXPECT_EQ(DefaultCommandServices().GetFrontEnd(), static_cast<FrontEndCommandTarget*>(fe));
  EXPECT_EQ(GetElementHost(), static_cast<ElementHost*>(fe));
  const LevelFileQueries* files = GetLevelFileQueries();
  ASSERT_EQ(files, static_cast<const LevelFileQueries*>(fe));
  const LevelInfo* run_level = fe->FindLevel(Id(world_files::kSampleRunDescriptionName));
  EXPECT_TRUE(files->HasEntryWithId(run_level->mapMeshFileId));  // the level's map is not preloaded as a model
  EXPECT_FALSE(files->HasEntryWithId(run_level->fileId));
  auto* play = dynamic_cast<PlayFrontEnd*>(GetFrontEndState());
  ASSERT_EQ(play, static_cast<PlayFrontEnd*>(fe));
  FrontEndCommandTarget& commands = *fe;
  const int32_t run = Id(world_files::kSampleRunDescriptionName);

  commands.StartNewRun(0, true);
  ASSERT_NE(commands.GetWorkingProgress(), nullptr);
  EXPECT_EQ(play->GetProgress(), commands.GetWorkingProgress());
  EXPECT_EQ(fe->pendingLevel, fe->FindLevel(run));
  const uint32_t words[2] = {6, static_cast<uint32_t>(run)};
  commands.SetLevelQueue(words, 2);
  int32_t queue[8] = {};
  int32_t count = 0;
  fe->GetLevelQueue(queue, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(queue[1], run);

  struct Entry {
    int32_t position;
    LevelInfo* level;
  } entries[] = {{0, fe->rowLevels[0]}, {1, fe->rowLevels[1]}, {-1, nullptr}, {23, nullptr}};
  for (const Entry& e : entries) EXPECT_EQ(play->GetLevelOrderEntry(e.position), e.level) << e.position;
  EXPECT_EQ(play->FindLevel(run), fe->FindLevel(run));
  EXPECT_EQ(play->GetStorageManager(), GetEngine()->storage_manager());

  commands.GetWorkingProgress()->SetStat(0, 1, 321);
  play->PrepareFreshProgress();
  ASSERT_NE(fe->progressBefore, nullptr);
  EXPECT_EQ(fe->progressBefore->GetStat(0, 1), 321u);
  fe->pendingLevel = nullptr;
  play->ResetRunProgress();  // the run again, in slot 2
  EXPECT_EQ(fe->progress->slot, 2);
  EXPECT_EQ(fe->pendingLevel, fe->rowLevels[0]);
  EXPECT_STREQ(FrontEndStatText(57), fe->FormatStatText(57));

  // A front end that goes leaves no host behind.
  {
    FrontEndState other(GetTopStateManager(), nullptr);
    EXPECT_EQ(GetElementHost(), static_cast<ElementHost*>(&other));
  }
  EXPECT_EQ(GetElementHost(), nullptr);
  EXPECT_EQ(GetLevelFileQueries(), nullptr);
}

// The background world is drawn by its own thread; play's loads and play itself need the device, which
// the thread gives back while a build step runs and while the front end is not current.
TEST_F(FrontEndStateTest, TheBackgroundWorldIsDrawnOnItsThreadAndGivesTheDeviceUpForTheLoadAndForPlay) {
  StartFrontEnd([](archive_builder::ArchiveBuilder& b) {
    b.Add(guest_data::kFrontEndParticleFileName, screen_files::BackgroundFileBytes({}), archive_builder::kStored, 7);
  });
  FrontEndState* fe = MakeStates();
  TopStateManager* machine = GetTopStateManager();
  GfxDevice* device = renderer_->mainDevice;
  GetEngine()->set_front_end_reset(true);
  machine->RequestState(kFrontEndStateId);
  machine->Update();
  ASSERT_EQ(machine->current(), fe);
  const int32_t world_id = Id(level_files::kSampleDescriptionName);
  fe->SelectBackgroundLevel(world_id);
  ASSERT_NE(fe->activeHolder, nullptr);
  WorldHolder* background = fe->activeHolder;
  EXPECT_NE(background->renderThread, kSysNullHandle);
  auto* hud = dynamic_cast<GameHud*>(background->display);
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->fadeLevel, guest_data::kBackgroundDisplayParameter);
  gfx::control::ClearErrors(device);
  const uint64_t presented = gfx::control::FramesPresented(device);

  fe->StartNewRun(0, true);
  int steps = 0;
  bool restarted = false;  // stopped and started again around the steps that load the level
  while (WorldInPlay() == nullptr && steps++ < 400) {
    const SysHandle before = background->renderThread;
    machine->Update();
    restarted = restarted || (before != kSysNullHandle && background->renderThread != before);
    machine->Render(renderer_);
    if (steps > 1) {
      EXPECT_NE(background->renderThread, kSysNullHandle);  // drawn again between the steps
    }
  }
  ASSERT_NE(WorldInPlay(), nullptr);
  EXPECT_TRUE(restarted);
  EXPECT_EQ(fe->activeHolder, background);
  fe->WaitForScreenDraw();
  EXPECT_GT(gfx::control::FramesPresented(device), presented);

  machine->Update();  // play, asked for in the step the build completed
  ASSERT_EQ(machine->current(), Gameplay());
  EXPECT_EQ(background->renderThread, kSysNullHandle);
  for (int i = 0; i < 3; ++i) {
    machine->Update();
    machine->Render(renderer_);
  }
  machine->RequestState(kFrontEndStateId);
  machine->Update();
  ASSERT_EQ(machine->current(), fe);
  EXPECT_TRUE(Gameplay()->activeHolder == nullptr || Gameplay()->activeHolder->renderThread == kSysNullHandle);
  EXPECT_NE(background->renderThread, kSysNullHandle);
  machine->Render(renderer_);
  fe->ApplyOptions();
  fe->WaitForScreenDraw();
  for (const auto& e : gfx::control::Errors(device)) ADD_FAILURE() << e.call << ": " << e.what;
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

TEST_F(FrontEndStateTest, LeavingPopsTheLoadingScreenOnly) {
  StartFrontEnd([](archive_builder::ArchiveBuilder& b) {
    screen_files::Element loading = Menu(false);
    screen_files::Element bar;
    bar.name = guest_data::kScreenLoadingElementName;
    loading.children.push_back(bar);
    b.Add("loading.scr", screen_files::ElementBytes(loading), archive_builder::kStored, 7);
  });
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  fe->Exit();
  EXPECT_EQ(fe->screens()->screen_count(), 1);
  fe->screens()->PushScreen(static_cast<uint32_t>(Id("loading.scr")), 0);
  fe->Exit();
  EXPECT_EQ(fe->screens()->screen_count(), 1);
}

TEST_F(FrontEndStateTest, StatisticValuesCompareTheWorldInPlayWithTheRecordBefore) {
  FrontEndState* fe = StartPlay();
  ASSERT_NE(WorldInPlay(), nullptr);
  World* world = WorldInPlay();
  const int32_t row = world->levelInfo->index;
  world->stats->words[0] = 5000;
  world->stats->words[1] = 700;
  fe->progressBefore->SetStat(row, 0, 6000);
  fe->progressBefore->SetStat(row, 1, 800);
  fe->progressBefore->SetStat(row, 13, 900);
  fe->progress->SetStat(row, 0, 1234);
  ASSERT_EQ(AskedState(), Gameplay());  // not in the front end
  struct Case {
    int32_t index, value;
  } cases[] = {
      {0, 5000}, {1, 700}, {14, 1234}, {28, 6000}, {29, 800}, {41, 900}, {42, 6000},
      {57, -100}, {58, -1000}, {59, 3602}, {60, 3598}, {61, -1}, {62, 3597}, {63, 900}, {64, -1}, {-1, -1},
      {56, 216000 - fe->GetElapsedTimeBefore(row + 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(fe->GetStatValue(c.index), c.value) << c.index;
  EXPECT_STREQ(fe->FormatStatText(57), "-100");
  EXPECT_STREQ(fe->FormatStatText(58), "-0:16.66");  // 1,000 steps: 16.66 seconds
  EXPECT_STREQ(fe->FormatStatText(61), "");
  EXPECT_STREQ(fe->FormatStatText(2), "0");
  // A better score and an equal time.
  world->stats->words[1] = 950;
  world->stats->words[0] = 6000;
  EXPECT_EQ(fe->GetStatValue(59), 3601);
  EXPECT_EQ(fe->GetStatValue(61), 3600);
  EXPECT_EQ(fe->GetStatValue(62), -1);
  EXPECT_EQ(fe->GetStatValue(60), 3599);
  EXPECT_STREQ(fe->FormatStatText(57), "+150");
  // A held snapshot.
  const uint8_t snapshot[4] = {1, 2, 3, 4};
  Gameplay()->SetWorldSnapshot(snapshot, 4, 77);
  EXPECT_EQ(fe->GetStatValue(59), 3603);
  EXPECT_EQ(fe->GetStatValue(63), 77);
  // More time used than the limit leaves none, never less.
  fe->progress->SetStat(row, 0, 300000);
  EXPECT_EQ(fe->GetStatValue(56), 0);

  // In the front end without a focused level the level columns have no value.
  GetTopStateManager()->RequestState(kFrontEndStateId);
  GetTopStateManager()->Update();
  EXPECT_EQ(GetTopStateManager()->GetCurrentStateId(), kFrontEndStateId);
  EXPECT_EQ(fe->GetStatValue(0), -1);
  EXPECT_EQ(fe->GetStatValue(1), -1);
}

TEST_F(FrontEndStateTest, InTheFrontEndTheLevelColumnsAreThoseOfTheFocusedLevelButton) {
  StartFrontEnd();
  FrontEndState* fe = MakeStates();
  GetEngine()->set_front_end_reset(true);
  fe->Enter();
  fe->screens()->PushScreen(static_cast<uint32_t>(Id("levels.scr")), 0);
  auto* first = dynamic_cast<FakeButton*>(fe->screens()->FindInTopScreen("first"));
  auto* second = dynamic_cast<FakeButton*>(fe->screens()->FindInTopScreen("second"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const int32_t world = Id(level_files::kSampleDescriptionName);
  first->level_id = Id(world_files::kSampleRunDescriptionName);
  second->level_id = world;
  GetTopStateManager()->SwitchStateNow(kFrontEndStateId);  // current, not entered
  ASSERT_EQ(GetTopStateManager()->GetCurrentStateId(), kFrontEndStateId);
  fe->StartNewRun(0, 1);
  fe->progress->SetStat(0, 0, 50000);  // the run's row, timed
  fe->progress->SetStat(1, 1, 4321);  // the sample world's row
  EXPECT_EQ(fe->GetFocusedLevel(), nullptr);
  EXPECT_EQ(fe->GetStatValue(1), -1);
  EXPECT_EQ(fe->GetStatValue(56), 216000 - 50000);  // all used rows
  second->set_highlighted(true);
  EXPECT_EQ(fe->GetFocusedLevel(), fe->FindLevel(world));
  EXPECT_EQ(fe->GetStatValue(1), 4321);
  EXPECT_EQ(fe->GetStatValue(56), 216000 - 50000);  // the time before row 1
  second->set_highlighted(false);
  first->set_highlighted(true);
  EXPECT_EQ(fe->GetStatValue(0), 50000);
  EXPECT_EQ(fe->GetStatValue(56), 216000);  // nothing before row 0
  first->level_id = 999;
  EXPECT_EQ(fe->GetFocusedLevel(), nullptr);
  // An element of another type that answers as a button is no level button.
  fe->screens()->PushScreen(static_cast<uint32_t>(Id("other.scr")), 0);
  auto* other = dynamic_cast<FakeButton*>(fe->screens()->FindInTopScreen("other"));
  ASSERT_NE(other, nullptr);
  other->level_id = world;
  other->set_highlighted(true);
  EXPECT_EQ(fe->GetFocusedLevel(), nullptr);
}

TEST_F(FrontEndStateTest, TheLevelNameTokenNamesTheLevelInPlayCutToItsBuffer) {
  StartPlay();
  ASSERT_NE(WorldInPlay(), nullptr);
  WorldInPlay()->levelInfo->settingWords[1] = 0;  // the first string: 100 characters
  const std::string token = std::string("[(").append(guest_data::kTwoCharTokenNames[10]).append(")]");
  std::unique_ptr<char[]> out(ExpandTextTokens(token.c_str()));
  EXPECT_EQ(std::string(out.get()),
            std::string("[").append(LongName().substr(0, guest_data::kTokenBufferBytes - 1)).append("]"));
}

TEST_F(FrontEndStateTest, TheCheckpointKeepsThePlayersRecordingWhenTheScoreIsNotBelowTheRows) {
  StartPlay();
  World* world = WorldInPlay();
  ASSERT_NE(world, nullptr);
  ASSERT_NE(world->player, nullptr);
  const int32_t row = world->levelInfo->index;
  ProgressData record;
  world->player->ReplaceAuxState(nullptr);
  SaveProgressCheckpoint(&record, world);
  EXPECT_EQ(record.RowBlob(row), nullptr);  // no recording
  world->player->CreateAuxState(64);
  record.SetStat(row, 1, 500);
  world->stats->words[1] = 499;
  SaveProgressCheckpoint(&record, world);
  EXPECT_EQ(record.RowBlob(row), nullptr);  // a lower score
  world->stats->words[1] = 500;
  SaveProgressCheckpoint(&record, world);
  ASSERT_NE(record.RowBlob(row), nullptr);
  EXPECT_GT(record.RowBlobSize(row), 0);
  SaveProgressCheckpoint(nullptr, world);
  SaveProgressCheckpoint(&record, nullptr);
}

}  // namespace
