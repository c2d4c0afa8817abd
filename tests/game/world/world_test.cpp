/*
 * Drives a World through its life and checks what creation sets up, what destruction releases and
 * in which order, how the hint table is loaded and used up, and how sounds are placed and
 * silenced. Tests build the archive with StartWorld first, then take a World from MakeWorld and
 * change the fixture's shared level description, display or options around it. Destruction order
 * is observed through objects that write their names to a log as they die. Hint tests depend on
 * call order: the level index must be set before LoadHints, which blanks entries for that level,
 * and ShowHint then consumes what is left.
 */
#include "game/world/world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/entity_root.h"
#include "game/data/input_binding.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/model/drawable.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/sound_manager.h"
#include "game/services/storage_manager.h"
#include "game/world/camera.h"
#include "game/world/solid_block.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/services/sound_test_fixture.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/region_files.h"

namespace {

using world_test::RecordingEntity;

// Null unless a test is recording, so logged objects that die at other times write nothing and
// never reach a vector that has gone out of scope.
std::vector<std::string>* g_destroyed = nullptr;
void Destroyed(const std::string& what) {
  if (g_destroyed != nullptr) g_destroyed->push_back(what);
}

// Adds a log entry to the destruction of any Base. The entry is written in the derived destructor,
// before Base's own destructor runs, so an owner is logged ahead of whatever its Base part
// releases.
template <class Base>
struct Logged : Base {
  // The first argument is the log name and the rest go to Base by value. The declared override on
  // the destructor makes a Base without a virtual destructor fail to compile, so deletion through
  // a base pointer still logs.
  template <class... Args>
  explicit Logged(std::string name, Args... args) : Base(args...), what(std::move(name)) {}
  ~Logged() override { Destroyed(what); }
  std::string what;
};

// The controller counterpart of Logged; Apply is empty because the controller is created just to
// be destroyed.
struct LoggedController : Controller {
  explicit LoggedController(std::string name) : what(std::move(name)) {}
  ~LoggedController() override { Destroyed(what); }
  void Apply(EntityRoot&) override {}
  std::string what;
};

class WorldLifeTest : public world_test::WorldTest {};

TEST_F(WorldLifeTest, CreationMakesTheSceneMapAndRegionTableOverTheDescription) {
  StartWorld();
  World& world = MakeWorld();
  EXPECT_EQ(world.holder, &holder_);
  EXPECT_EQ(world.levelInfo, info_.get());
  ASSERT_NE(world.stats, nullptr);
  for (int32_t word : world.stats->words) EXPECT_EQ(word, 0);
  EXPECT_EQ(world.feedbackEnabled, 1);
  EXPECT_EQ(world.buildPhase, -1);
  EXPECT_EQ(world.buildPart, 0);
  EXPECT_EQ(world.timeScale, 1.0f);
  EXPECT_EQ(world.smoothedTimeScale, 1.0f);
  EXPECT_EQ(world.actionTimeScale(), 1.0f);
  EXPECT_EQ(world.player, nullptr);
  EXPECT_EQ(world.level, nullptr);
  EXPECT_EQ(world.camera, nullptr);
  EXPECT_EQ(world.GetDrawList(), world.scene);
  EXPECT_EQ(world.scene->regionTable, world.regionTable);
  EXPECT_EQ(world.GetSceneCamera(), nullptr);  // the level construction makes it
  EXPECT_EQ(world.regionTable->geometryFileId, Id(region_files::kLevelGeometryName));
  EXPECT_EQ(world.regionTable->FindNameValue("wall_"), 0x100000u);
  // The sample map: floors -1..5, 8..16, the ledge 10..12 and the gap's bottom 5..8, walls at -1 and 16.
  EXPECT_EQ(world.collisionMap->floorCount, 4);
  EXPECT_EQ(world.collisionMap->blockCount, 2);
  // The indices are built before the cells are queried. Column 11 lies inside the ledge's span
  // 10..12 and column 16 is the right wall, so the two queries must give different results.
  world.collisionMap->BuildIndices();
  EXPECT_EQ(world.collisionMap->TestCell(11, 2, 0), 2);
  EXPECT_EQ(world.collisionMap->TestCell(16, 3, 0), 3);
  // The answer follows buildPart: not built at part 0, built once it reaches 2, with no level
  // object present in either case.
  EXPECT_EQ(world.IsLevelBuilt(), 0);
  world.buildPart = 2;
  EXPECT_EQ(world.IsLevelBuilt(), 1);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// Fills each owned member by hand with a logged object, then compares the log with the exact
// release order, so moving a release within Destroy fails here.
TEST_F(WorldLifeTest, DestructionReleasesWhatWasMadeInItsOrder) {
  StartWorld();
  World& world = MakeWorld();
  std::vector<std::string> destroyed;
  g_destroyed = &destroyed;
  // What the level construction and the pools would have made by now.
  world.level = new Level(&world);
  ASSERT_TRUE(world.level->AddEntity(new Logged<RecordingEntity>("entity", 0, &world)));
  world.camera = new Logged<Camera>("camera", &world);
  world.scene->AddDrawable(new Logged<Drawable>("scene drawable"));
  // The world owns the map and the region table that creation made, so each is deleted before its
  // logged replacement takes the pointer; otherwise the original would leak.
  delete world.collisionMap;
  world.collisionMap = new Logged<CollisionMap>("collision map");
  delete world.regionTable;
  world.regionTable = new Logged<RegionTable>("region table", -1);
  world.inputBinding = new InputBinding(&GetEngine()->input_events());
  world.aiController = new LoggedController("ai controller");
  world.specialAiController = new LoggedController("special ai controller");
  world.effectCount = 2;
  // The second slot is left null on purpose: destruction has to pass over an empty entry in the
  // pool.
  world.effects = new EffectSlot*[2]{new EffectSlot, nullptr};
  world.effects[0]->system = new Logged<ParticleSystem>("effect");
  world.effectTimers = new int32_t[2]{-1, -1};
  world.flashCount = 1;
  world.flashes = new FlashLightSlot*[1]{new FlashLightSlot};
  world.flashes[0]->light = new Logged<Light>("flash light");
  world.flashTimers = new int32_t[1]{-1};
  ParticleEngine* batch = renderer_->particleEngines[0];
  ASSERT_NE(batch, nullptr);
  // Set to a nonzero count so that the zero checked afterwards proves that Destroy cleared the
  // batch's registrations.
  batch->registeredCount = 1;

  world.Destroy();
  // The pools go first and the level's entity last, after the controllers, although the level was
  // the first of these to be made.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"effect", "flash light", "camera", "scene drawable", "collision map",
                                                 "region table", "ai controller", "special ai controller",
                                                 "entity"}));
  EXPECT_EQ(batch->registeredCount, 0);
  EXPECT_EQ(world.scene, nullptr);
  EXPECT_EQ(world.level, nullptr);
  EXPECT_EQ(world.stats, nullptr);
  EXPECT_EQ(world.effects, nullptr);
  EXPECT_EQ(world.flashes, nullptr);
  EXPECT_EQ(world.camera, nullptr);
  EXPECT_EQ(world.collisionMap, nullptr);
  EXPECT_EQ(world.regionTable, nullptr);
  EXPECT_EQ(world.inputBinding, nullptr);
  EXPECT_EQ(world.aiController, nullptr);
  EXPECT_EQ(world.specialAiController, nullptr);
  // A second destruction, and the destructor after it, do nothing more.
  world.Destroy();
  world_.reset();
  EXPECT_EQ(destroyed.size(), 9u);
  // Cleared before the local vector ends, since the global points at it.
  g_destroyed = nullptr;
}

TEST_F(WorldLifeTest, AWorldDestroyedBeforeItsLevelWasBuiltReleasesWhatExists) {
  StartWorld();
  MakeWorld();
  world_.reset();  // no level, camera, pools or controllers yet: ASan sees nothing left
  World& world = MakeWorld();
  world.level = new Level(&world);
  // The factory for type 5 is registered before the load, which creates entities from the level's
  // object file.
  RegisterEntityType(5, &MakeEntity<RecordingEntity>);
  // A level left half loaded (its object file still open) goes with the world.
  ASSERT_TRUE(LoadLevelEntities(world.level, world.levelInfo->partFileIds[0], 0));
  // A stream still held shows that the load has stopped part way, which is the state the reset
  // below has to clean up.
  EXPECT_NE(world.level->objectStream, nullptr);
  world_.reset();
}

TEST_F(WorldLifeTest, HintsLoadPerLevelAndShowOnceWhenTheOptionsAllow) {
  StartWorld();
  // Hints 2 to 5 never show in level 4 and from level 18 on.
  struct Level {
    int32_t index;
    bool skips;
  };
  for (const Level& l : {Level{3, false}, Level{4, true}, Level{17, false}, Level{18, true}, Level{22, true}}) {
    SCOPED_TRACE(l.index);
    World& world = MakeWorld();
    // The index is written before LoadHints because the entries are blanked to -1 while loading,
    // not when a hint is shown.
    info_->index = l.index;
    ASSERT_TRUE(world.LoadHints());
    ASSERT_EQ(world.hintCount, 7);
    EXPECT_EQ(world.hints[1], 0x101);
    EXPECT_EQ(world.hints[2], l.skips ? -1 : 0x102);
    EXPECT_EQ(world.hints[5], l.skips ? -1 : 0x105);
    EXPECT_EQ(world.hints[6], 0x106);
  }

  // Hints 1 and 6 lie outside the 2 to 5 range, so these checks hold whatever level index is in
  // force.
  World& world = MakeWorld();
  ASSERT_TRUE(world.LoadHints());
  world.ShowHint(1);
  // The first call replaces the entry with -1, so the second finds nothing to show and the display
  // holds one id.
  world.ShowHint(1);
  EXPECT_EQ(display_.hints, (std::vector<int32_t>{0x101}));
  EXPECT_EQ(world.hints[1], -1);
  // Outside the table nothing happens.
  world.ShowHint(7);
  world.ShowHint(100);
  world.ShowHint(-1);
  EXPECT_EQ(display_.hints.size(), 1u);
  // The player's hint switch off: ordinary hints do not show and stay.
  OptionsData* options = GetEngine()->storage_manager()->GetOptions();
  options->hints = 0;
  world.ShowHint(6);
  EXPECT_TRUE(display_.hints.size() == 1u && world.hints[6] == 0x106);
  options->hints = 1;
}

TEST_F(WorldLifeTest, HintsTwentyThreeAndTwentySixRepeat) {
  // Twenty-seven entries make 26 the last index. Ids are 0x200 plus the index, so hint 23 is 0x217
  // and hint 26 is 0x21A.
  std::vector<int32_t> ids(27);
  for (int i = 0; i < 27; ++i) ids[static_cast<size_t>(i)] = 0x200 + i;
  // A later file of the same name is the one the archive finds.
  StartWorld([&](archive_builder::ArchiveBuilder& b) {
    b.Add(guest_data::kHintFileName, level_files::HintFileBytes(ids), archive_builder::kStored, 7);
  });
  ProgressData progress;
  progress_ = &progress;
  World& world = MakeWorld();
  ASSERT_TRUE(world.LoadHints());
  ASSERT_EQ(world.hintCount, 27);
  OptionsData* options = GetEngine()->storage_manager()->GetOptions();
  options->hints = 0;
  world.ShowHint(23);  // shown whatever the switch says, while the progress mode word is 0
  world.ShowHint(23);
  world.ShowHint(26);  // not with the switch off
  options->hints = 1;
  world.ShowHint(26);
  world.ShowHint(26);
  // With a nonzero mode word hint 23 stays hidden even though the switch is on, so six calls leave
  // four ids on the display.
  progress.saved_slot = 2;  // the mode word
  world.ShowHint(23);
  EXPECT_EQ(display_.hints, (std::vector<int32_t>{0x217, 0x217, 0x21A, 0x21A}));
  // Without a display nothing is shown or used up.
  holder_.display = nullptr;
  world.ShowHint(0);
  EXPECT_EQ(world.hints[0], 0x200);
}

TEST_F(WorldLifeTest, AHintFileShorterThanItsCountIsRefused) {
  StartWorld([&](archive_builder::ArchiveBuilder& b) {
    archive_builder::Bytes bytes = level_files::HintFileBytes({1, 2, 3});
    // Raises the count to 9 while the file still carries three entries. The refusal must leave a
    // zero count and a null table, so the later ShowHint(0) finds index 0 out of range.
    bytes[0] = 9;
    b.Add(guest_data::kHintFileName, bytes, archive_builder::kStored, 7);
  });
  World& world = MakeWorld();
  info_->index = 4;
  EXPECT_FALSE(world.LoadHints());
  ExpectFault(guest_data::kHintFileName, "9 hints do not fit");
  EXPECT_EQ(world.hintCount, 0);
  EXPECT_EQ(world.hints, nullptr);
  world.ShowHint(0);
  EXPECT_TRUE(display_.hints.empty());
  // A table too short for the hints a level leaves out is not written past.
  TearDown();
  // Running the fixture's teardown and setup by hand gives the same test a second archive, this
  // time with an honest count.
  SetUp();
  StartWorld([&](archive_builder::ArchiveBuilder& b) {
    b.Add(guest_data::kHintFileName, level_files::HintFileBytes({1, 2, 3}), archive_builder::kStored, 7);
  });
  World& short_world = MakeWorld();
  // Level 18 blanks hints 2 to 5, but this table ends at index 2: entry 2 becomes -1, entry 1
  // keeps its id and 3 to 5 must not be touched.
  info_->index = 18;
  ASSERT_TRUE(short_world.LoadHints());
  EXPECT_EQ(short_world.hintCount, 3);
  EXPECT_EQ(short_world.hints[1], 2);
  EXPECT_EQ(short_world.hints[2], -1);
}

TEST_F(WorldLifeTest, TheCurrentRegionIsTheCameras) {
  StartWorld();
  World& world = MakeWorld();
  EXPECT_EQ(world.GetCurrentRegion(), nullptr);
  world.camera = new Camera(&world);
  EXPECT_EQ(world.GetCurrentRegion(), nullptr);
  Entity region(1, &world);
  world.camera->region = &region;
  EXPECT_EQ(world.GetCurrentRegion(), &region);
  // The region is a local that dies before the fixture's world, so the camera must not keep
  // pointing at it.
  world.camera->region = nullptr;
}

// The achievement thread still writes its running word as it ends: destruction waits for it.
TEST_F(WorldLifeTest, DestructionWaitsForTheAchievementThread) {
  StartWorld();
  World& world = MakeWorld();
  // Lives on the test's stack and is written by the thread, which is one more reason Destroy must
  // not return before the thread has ended.
  struct Run {
    World* world;
    std::atomic<bool> done{false};
  } run{&world};
  world.achievementThreadRunning = 1;
  world.achievementThread = Sys_CreateThread(
      0x10000,
      [](void* p) -> uint32_t {
        auto* r = static_cast<Run*>(p);
        // Keeps the thread busy while Destroy is called. Without a wait, done would still be false
        // at the check below.
        Sys_Sleep(50);
        r->world->achievementThreadRunning = 0;
        // Set after the running word, so a true value proves that the write into the world had
        // already happened.
        r->done = true;
        return 0;
      },
      &run, nullptr);
  ASSERT_NE(world.achievementThread, kSysNullHandle);
  world.Destroy();
  EXPECT_TRUE(run.done);
  EXPECT_EQ(world.achievementThread, kSysNullHandle);
}

class WorldSoundTest : public world_test::WorldTest {};

TEST_F(WorldSoundTest, SoundsPlayAtTheEntityInTheSixteenSixteenScaleWhileFeedbackIsOn) {
  StartWorld([](archive_builder::ArchiveBuilder& b) {
    sound_files::AddSoundFiles(b, sound_test::TestSoundSet(), 7);
  });
  SoundManager* sound = GetEngine()->sound_manager();
  ASSERT_NE(sound, nullptr);
  sound_test::Drain(sound->audio_thread());
  World& world = MakeWorld();
  Entity entity(0, &world);
  // In 16.16 this is 3 + 0x8000 / 0x10000 = 3.5, the x expected in the slot; -0x10000 below gives
  // -1.0.
  entity.x = 3 * 0x10000 + 0x8000;
  entity.y = -0x10000;
  SoundSlot* slot = entity.PlaySound(0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->sound, 0);
  EXPECT_EQ(slot->positional, 1);
  EXPECT_FLOAT_EQ(slot->position[0], 3.5f);
  EXPECT_FLOAT_EQ(slot->position[1], -1.0f);
  EXPECT_FLOAT_EQ(slot->position[2], 0.0f);
  EXPECT_GT(slot->distance_scale, 0.0f);  // a scale of -1: the listener's default
  // The scale is 16.16 as well: 0x20000 / 0x10000 = 2.0.
  SoundSlot* scaled = world.PlaySoundAt(1, 0, 0, 0x20000, 0);
  ASSERT_NE(scaled, nullptr);
  EXPECT_FLOAT_EQ(scaled->distance_scale, 2.0f);
  entity.StopSound(slot);
  // The switch gates both routes, the entity's and the world's own, and each answers null instead
  // of a slot until it is turned on again.
  world.SetFeedbackEnabled(0);
  EXPECT_EQ(entity.PlaySound(0), nullptr);
  EXPECT_EQ(world.PlaySound(0), nullptr);
  world.SetFeedbackEnabled(1);
  EXPECT_NE(world.PlaySound(0), nullptr);
  sound_test::Drain(sound->audio_thread());
}

}  // namespace
