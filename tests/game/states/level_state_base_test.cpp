// The level state base over the sample world: the load's phases, the choice of the world's starting
// state, keeping a world aside while another loads, handing a world over, and the held snapshot.
#include "game/states/level_state_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/data/data_fault_control.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/view_camera.h"
#include "game/states/frontend/game_screen_manager.h"
#include "game/services/progress_data.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_construction.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/log_control.h"
#include "tests/game/states/level_state_fixture.h"
#include "tests/game/states/frontend/screen_fixture.h"
#include "tests/support/screen_files.h"

namespace {

using namespace level_state_test;

uint8_t FirstByte(World* world) {
  uint8_t byte = 0;
  if (world->carryStream == nullptr) return 0;
  world->carryStream->Read(&byte, 1);
  world->carryStream->Seek(0, 0);
  return byte;
}

using LevelStateBaseTest = LevelStateTest;

TEST_F(LevelStateBaseTest, ALoadPreloadsThenBuildsThenMakesTheWorldActive) {
  LevelStateBase& s = *state_;
  EXPECT_TRUE(s.LoadStep());  // nothing to load
  s.StartLoading(info_.get(), nullptr);
  EXPECT_TRUE(s.IsLoading());
  EXPECT_FALSE(s.IsWorldReady());
  EXPECT_EQ(s.waitingForPreload, 1);
  EXPECT_EQ(s.pendingHolder, nullptr);

  EXPECT_FALSE(s.LoadStep());  // the preload is done: the world is made, not built
  EXPECT_EQ(s.waitingForPreload, 0);
  ASSERT_NE(s.pendingHolder, nullptr);
  ASSERT_NE(s.pendingHolder->world, nullptr);
  EXPECT_EQ(s.pendingHolder->owner, &s);
  EXPECT_EQ(s.pendingHolder->world->IsLevelBuilt(), 0);

  while (!s.LoadStep()) ASSERT_FALSE(IsLevelBuildFailed(s.pendingHolder->world));
  EXPECT_FALSE(s.IsLoading());
  EXPECT_EQ(gDisplaysMade, 1);
  EXPECT_EQ(s.pendingHolder->world->skipDrawFrames, 1);
  EXPECT_TRUE(s.LoadStep());  // a built world builds nothing more
  EXPECT_EQ(gDisplaysMade, 1);

  World* world = s.pendingHolder->world;
  s.FinishLoading();
  ASSERT_NE(s.activeHolder, nullptr);
  EXPECT_EQ(s.activeHolder->world, world);
  EXPECT_EQ(s.pendingHolder, nullptr);
  EXPECT_EQ(s.worldStream, nullptr);
  EXPECT_TRUE(s.IsWorldReady());
  EXPECT_EQ(world->holder, s.activeHolder);
}

TEST_F(LevelStateBaseTest, FinishLoadingRunsTheWholeLoadAndReplacesTheActiveWorld) {
  World* first = Load(*state_);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->IsLevelBuilt(), 1);
  World* second = Load(*state_);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->IsLevelBuilt(), 1);
  EXPECT_EQ(gDisplaysLive, 1);  // the first world's display went with it
}

// With no background loader nothing is preloaded whatever the lists say, so the unprepared geometry is no
// fault of the level's list and is not reported as one.
TEST_F(LevelStateBaseTest, WithoutALoaderTheUnpreparedGeometryIsNotReported) {
  quor::log::control::BeginCapture();
  World* world = Load(*state_);
  ASSERT_NE(world, nullptr);
  for (const auto& line : quor::log::control::CapturedLines())
    EXPECT_EQ(line.text.find("preload list"), std::string::npos) << line.text;
  quor::log::control::EndCapture();
}

TEST_F(LevelStateBaseTest, TheSnapshotWinsOverTheRowBlobWhichWinsOverAFreshStart) {
  struct Case {
    bool snapshot;
    bool blob;
    int32_t row;
    uint8_t first_byte;  // 0: no saved state
  };
  const Case cases[] = {{true, true, 2, 'S'}, {false, true, 2, 'B'}, {false, true, -1, 0},
                        {false, false, 2, 0}, {true, false, -1, 'S'}};
  for (const Case& c : cases) {
    ProgressData progress;
    if (c.blob) {
      auto* blob = static_cast<uint8_t*>(GameOperatorNew(4));
      blob[0] = 'B';
      progress.SetRowBlob(2, blob, 4, false);
    }
    const uint8_t snapshot[4] = {'S', 0, 0, 0};
    state_->SetWorldSnapshot(c.snapshot ? snapshot : nullptr, c.snapshot ? 4 : 0, 7);
    info_->index = c.row;
    state_->StartLoading(info_.get(), &progress);
    state_->LoadStep();
    ASSERT_NE(state_->pendingHolder, nullptr);
    EXPECT_EQ(FirstByte(state_->pendingHolder->world), c.first_byte)
        << "snapshot " << c.snapshot << " blob " << c.blob << " row " << c.row;
    state_->FinishLoading();
    state_->DestroyWorld();
  }
}

TEST_F(LevelStateBaseTest, SetWorldSnapshotCopiesAndNullOrEmptyOnlyClears) {
  uint8_t bytes[3] = {1, 2, 3};
  state_->SetWorldSnapshot(bytes, 3, 12);
  bytes[0] = 9;
  ASSERT_TRUE(state_->HasWorldSnapshot());
  EXPECT_EQ(state_->snapshotData[0], 1);
  EXPECT_EQ(state_->snapshotId, 12);
  state_->SetWorldSnapshot(bytes, 0, 5);
  EXPECT_FALSE(state_->HasWorldSnapshot());
  EXPECT_EQ(state_->snapshotSize, 0);
  EXPECT_EQ(state_->snapshotId, -1);
  state_->SetWorldSnapshot(bytes, 3, 4);
  state_->SetWorldSnapshot(nullptr, 3, 4);
  EXPECT_FALSE(state_->HasWorldSnapshot());
  // One byte is a snapshot too.
  state_->SetWorldSnapshot(bytes + 2, 1, 8);
  ASSERT_TRUE(state_->HasWorldSnapshot());
  EXPECT_EQ(state_->snapshotSize, 1);
  EXPECT_EQ(state_->snapshotData[0], 3);
  EXPECT_EQ(state_->snapshotId, 8);
}

// Every world is destroyed once: AddressSanitizer reports a second destroy or a dangling active world.
TEST_F(LevelStateBaseTest, AKeptWorldSurvivesTheLoadAndComesBack) {
  World* kept = Load(*state_);
  ASSERT_NE(kept, nullptr);
  state_->StartLoadingKeepWorld(info_.get(), nullptr);
  EXPECT_EQ(state_->activeHolder->world, kept);  // still stepped and drawn during the load
  state_->FinishLoading();
  ASSERT_NE(state_->activeHolder, nullptr);
  World* newer = state_->activeHolder->world;
  EXPECT_NE(newer, kept);
  EXPECT_EQ(kept->IsLevelBuilt(), 1);
  state_->activeHolder->Step(nullptr);
  state_->RestoreKeptWorld();
  ASSERT_NE(state_->activeHolder, nullptr);
  EXPECT_EQ(state_->activeHolder->world, kept);
  EXPECT_EQ(state_->keptHolder, nullptr);
  EXPECT_EQ(gDisplaysLive, 1);
  EXPECT_TRUE(state_->IsWorldReady());
}

TEST_F(LevelStateBaseTest, RestoringDuringTheLoadDropsTheLoadAndKeepsTheWorld) {
  World* kept = Load(*state_);
  ASSERT_NE(kept, nullptr);
  state_->StartLoadingKeepWorld(info_.get(), nullptr);
  state_->LoadStep();
  ASSERT_NE(state_->pendingHolder, nullptr);
  state_->RestoreKeptWorld();
  ASSERT_NE(state_->activeHolder, nullptr);
  EXPECT_EQ(state_->activeHolder->world, kept);
  EXPECT_EQ(state_->pendingHolder, nullptr);
  EXPECT_EQ(state_->loading, 0);
  EXPECT_TRUE(state_->IsWorldReady());
  state_->activeHolder->Step(nullptr);
}

TEST_F(LevelStateBaseTest, ALeftStateDestroysAKeptWorldAndALoadOnce) {
  ASSERT_NE(Load(*state_), nullptr);
  state_->StartLoadingKeepWorld(info_.get(), nullptr);
  state_->FinishLoading();
  state_->StartLoading(info_.get(), nullptr);
  state_->LoadStep();
  state_.reset();
  EXPECT_EQ(gDisplaysLive, 0);
}

TEST_F(LevelStateBaseTest, ALoadStartedOverAnUnfinishedOneReplacesItsWorld) {
  state_->StartLoading(info_.get(), nullptr);
  state_->LoadStep();
  ASSERT_NE(state_->pendingHolder, nullptr);
  state_->StartLoading(info_.get(), nullptr);
  state_->FinishLoading();
  ASSERT_NE(state_->activeHolder, nullptr);
  EXPECT_EQ(state_->activeHolder->world->IsLevelBuilt(), 1);
  EXPECT_EQ(gDisplaysLive, 1);
}

TEST_F(LevelStateBaseTest, HandOverMovesTheWorldAndItsOwnership) {
  PlayState receiver(GetTopStateManager(), GetEngine());
  ASSERT_NE(Load(receiver), nullptr);
  World* world = Load(*state_);
  ASSERT_NE(world, nullptr);
  state_->HandOverWorld(&receiver);
  EXPECT_EQ(state_->activeHolder, nullptr);
  ASSERT_NE(receiver.activeHolder, nullptr);
  EXPECT_EQ(receiver.activeHolder->world, world);
  EXPECT_EQ(receiver.activeHolder->owner, &receiver);
  EXPECT_EQ(gDisplaysLive, 1);  // the receiver's own world went
}

// The engine's level states keep game screen managers: their own with the front end's background, the
// in-game display's without it.
class LevelScreenHooksTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    StartWorld([](archive_builder::ArchiveBuilder& b) {
      b.Add(guest_data::kFrontEndParticleFileName, screen_files::BackgroundFileBytes({particle_files::SystemRecord{}}),
            archive_builder::kStored, 7);
    });
  }
};

TEST_F(LevelScreenHooksTest, TheStatesManagersAreGameScreenManagersWithTheBackgroundAndTheDisplaysWithout) {
  ParticleEngine* shared = renderer_->particleEngines[0];
  ASSERT_NE(shared, nullptr);
  PlayState state(GetTopStateManager(), GetEngine());
  state.PrepareEnter();
  auto* screens = dynamic_cast<GameScreenManager*>(state.screenManager);
  ASSERT_NE(screens, nullptr);
  EXPECT_EQ(screens->shared_engine(), shared);
  EXPECT_EQ(shared->registeredCount, 1 + GameScreenManager::kCopiedSystems);
  // Entered again after another user emptied the shared engine: the same manager, its background anew.
  shared->Restart();
  state.PrepareEnter();
  EXPECT_EQ(state.screenManager, screens);
  EXPECT_EQ(shared->registeredCount, 1 + GameScreenManager::kCopiedSystems);
  // The state's overlay hook draws the background once it is enabled.
  screens->SetBackgroundEnabled(true);
  state.DrawScreenOverlay(renderer_);
  EXPECT_EQ(screens->camera()->target.z, IntToFloatScaleA(-0xF0000));

  // The display's manager makes the game's elements but has no background.
  ScreenManager* display = MakeLevelScreenManager(nullptr);
  auto* display_screens = dynamic_cast<GameScreenManager*>(display);
  ASSERT_NE(display_screens, nullptr);
  EXPECT_EQ(display_screens->shared_engine(), nullptr);
  GameDelete(display);
  EXPECT_EQ(shared->registeredCount, 1 + GameScreenManager::kCopiedSystems) << "the state's background stays";

  // A plain manager handed to a state is kept as it is.
  PlayState other(GetTopStateManager(), GetEngine());
  other.screenManager = GameNew<screen_test::TestManager>();
  other.PrepareEnter();
  other.DrawScreenBackground(renderer_);
  other.DrawScreenOverlay(renderer_);
  EXPECT_NE(dynamic_cast<screen_test::TestManager*>(other.screenManager), nullptr);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
