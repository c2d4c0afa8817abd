// The level construction: its build steps and their time slices, the finishing step's results, and the
// descriptions and files it refuses.
#include "game/world/level_construction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/character/character.h"
#include "game/data/data_fault_control.h"
#include "game/data/input_binding.h"
#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/scene/scene_renderer.h"
#include "game/world/camera.h"
#include "game/world/command_list.h"
#include "game/world/entity_types.h"
#include "game/world/level.h"
#include "game/world/level_state_services.h"
#include "game/world/objects/checkpoint_trigger.h"
#include "game/world/objects/frame_effect.h"
#include "game/world/objects/frame_effect_object.h"
#include "game/world/objects/level_end_trigger.h"
#include "game/world/objects/reflection_gate.h"
#include "game/world/world.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam_user.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/world_files.h"

namespace k = quor::kernel;

namespace {

constexpr int32_t U = 0x10000;

class Stops : public LevelStateServices {
 public:
  void StopStepping() override { ++stops; }
  int32_t GetElapsedTimeBefore(int32_t) override { return elapsed; }
  int stops = 0;
  int32_t elapsed = 0;
};

// A marker whose reading takes 20 ms of the virtual clock.
class SlowMarker : public Entity {
 public:
  using Entity::Entity;
  bool Read(MemoryStream& stream) override {
    k::AdvanceVirtualClock(20);
    return Entity::Read(stream);
  }
};

// The two named triggers, as their area registers them.
class Trigger : public Entity {
 public:
  Trigger(int32_t code, World* world) : Entity(code, world) {
    name = new char[5];
    std::snprintf(name, 5, "T%03d", code);
  }
};

class LevelConstructionTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    world_test::WorldTest::SetUp();
    k::UseVirtualClock(5000);
    SetLevelStateServices(&states_);
  }
  void TearDown() override {
    world_.reset();
    SetLevelStateServices(nullptr);
    k::ResetUsers();
    world_test::WorldTest::TearDown();
    k::UseRealClock();
  }
  // The engine over the sample run and `more`, and a world over the description.
  // With `objects`, the sample game's level objects are in the run.
  World& Start(const char* description, const std::function<void(archive_builder::ArchiveBuilder&)>& more = {},
               bool objects = false) {
    render_test::ModelEngineTest::Start([&](archive_builder::ArchiveBuilder& b) {
      world_files::AddSampleRun(b, 7, objects);
      if (more) more(b);
    });
    return MakeWorld(description);
  }
  static int Build(World& world) {
    int calls = 0;
    while (world.IsLevelBuilt() == 0 && calls < 100) {
      BuildLevelStep(&world);
      ++calls;
    }
    return calls;
  }
  Stops states_;
};

TEST_F(LevelConstructionTest, TheSampleRunIsBuiltInOneSliceAndReadyToPlay) {
  RegisterEntityType(33, &MakeEntity<Trigger>);
  RegisterEntityType(34, &MakeEntity<Trigger>);
  World& world = Start(world_files::kSampleRunDescriptionName);
  k::SetUserSignin(0, kXamUserSignedInOnline, "Ayla", 0x0009000000000A01ull);
  info_->index = 2;  // the front end's place of the level
  EXPECT_EQ(Build(world), 1);
  EXPECT_EQ(states_.stops, 0);  // the finishing call never stops the frame
  EXPECT_EQ(world.buildPhase, 1);
  EXPECT_EQ(world.buildPart, 3);
  EXPECT_EQ(world.partObjectCounts[2], 2);
  // The player and its companion, the guard, then the two triggers, type 33 first.
  ASSERT_NE(world.player, nullptr);
  EXPECT_STREQ(world.player->name, "hero");
  EXPECT_EQ(world.player->kind, 4);
  const int32_t n = world.level->entityCount;
  ASSERT_EQ(n, 4 + 3 + 2);
  EXPECT_STREQ(world.level->entities[n - 2]->name, "T033");
  EXPECT_STREQ(world.level->entities[n - 1]->name, "T034");
  EXPECT_EQ(world.level->entities[n - 1]->levelIndex, n - 1);
  // Camera, controllers, input, pools, hints, regions and the scene's view.
  ASSERT_NE(world.camera, nullptr);
  EXPECT_EQ(world.camera->followedEntity, world.player);
  EXPECT_EQ(world.camera->followMode, 0);
  EXPECT_EQ(world.camera->fadeLength, 120);
  EXPECT_EQ(world.player->link(), world.inputBinding);
  auto* guard = static_cast<Character*>(world.FindEntityByName("guard"));
  ASSERT_NE(guard, nullptr);
  ASSERT_NE(guard->commandList, nullptr);
  EXPECT_EQ(guard->link(), guard->commandList);
  EXPECT_EQ(world.inputBinding->bindings[64][0], 4);
  EXPECT_EQ(world.levelClockRunning, 1);
  EXPECT_EQ(world.effectCount, 2);
  EXPECT_EQ(world.flashCount, 1);
  EXPECT_EQ(world.hintCount, 7);
  EXPECT_EQ(world.regionTable->regionCount, 2);
  ASSERT_NE(world.scene->viewCamera, nullptr);
  EXPECT_EQ(world.camera->sceneView, world.scene->viewCamera);
  EXPECT_EQ(world.scene->sceneScreenPassIndex, info_->effectIndex);
  // The presence: the whole hour left.
  const auto minutes = k::UserProperty(0, 0x10000003);
  ASSERT_TRUE(minutes.has_value());
  EXPECT_EQ((*minutes)[0], 60);
  // A built level is not built again.
  BuildLevelStep(&world);
  EXPECT_EQ(world.level->entityCount, n);
}

TEST_F(LevelConstructionTest, TheFrameEffectsOfTheLevelsObjectsJoinTheSceneOnceWhenItIsBuilt) {
  World& world = Start(world_files::kSampleRunDescriptionName, {}, true);
  Build(world);
  ASSERT_EQ(world.IsLevelBuilt(), 1);
  std::vector<const Drawable*> effects;
  for (int32_t code : {kFrameEffectObjectTypeCode, kReflectionGateTypeCode, kFrameEffectObjectTypeCodeB}) {
    for (int32_t i = 0; i < world.level->typeCounts[code]; ++i) {
      auto* object = dynamic_cast<FrameEffectObject*>(world.level->typeLists[code][i]);
      ASSERT_NE(object, nullptr) << code;
      if (object->effect != nullptr) effects.push_back(object->effect);
    }
  }
  ASSERT_GE(effects.size(), 2u) << "the sample game's level has frame effects";
  const SceneRenderer& scene = *world.scene;
  for (const Drawable* effect : effects) {
    EXPECT_EQ(std::count(scene.drawables, scene.drawables + scene.drawableCount, effect), 1);
  }
}

TEST_F(LevelConstructionTest, WithNoClassRegisteredTheLevelGetsTheBuiltInNamedTriggers) {
  World& world = Start(world_files::kSampleRunDescriptionName);
  EXPECT_EQ(Build(world), 1);
  const int32_t n = world.level->entityCount;
  ASSERT_EQ(n, 4 + 3 + 2);
  EXPECT_NE(dynamic_cast<CheckpointTrigger*>(world.level->entities[n - 2]), nullptr);
  auto* end = dynamic_cast<LevelEndTrigger*>(world.level->entities[n - 1]);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(world.FindEntityByName(guest_data::kLevelEndTriggerName), end) << "a command list finds it by name";
}

TEST_F(LevelConstructionTest, SlicesEndAfter33MsAndResumeWhereTheyStood) {
  RegisterEntityType(0, &MakeEntity<SlowMarker>);
  int32_t slow = -1, empty = -1;
  World& world = Start("slow.lvl", [&](archive_builder::ArchiveBuilder& b) {
    const level_files::Record marker{"m", 0, 0, 0, U, U, U, ""};
    slow = b.Add("slow.obj", level_files::PartFileBytes({{0, level_files::RecordBytes(marker)},
                                                         {0, level_files::RecordBytes(marker)},
                                                         {0, level_files::RecordBytes(marker)}}),
                 archive_builder::kStored, 7);
    empty = b.Add("empty.obj", level_files::PartFileBytes({}), archive_builder::kStored, 7);
    level_files::Description d;
    d.parts = {slow, empty};
    b.Add("slow.lvl", level_files::DescriptionBytes(d), archive_builder::kStored, 7);
  });
  // Without its description, or without a world, there is nothing to build.
  auto* info = world.levelInfo;
  const int32_t phase = world.buildPhase;
  world.levelInfo = nullptr;
  BuildLevelStep(&world);
  BuildLevelStep(nullptr);
  EXPECT_EQ(world.buildPhase, phase);
  EXPECT_EQ(states_.stops, 0);
  world.levelInfo = info;
  // The counts, then two objects: 40 ms have passed before the third.
  BuildLevelStep(&world);
  EXPECT_EQ(states_.stops, 1);
  EXPECT_EQ(world.buildPhase, 2);
  EXPECT_EQ(world.buildPart, 0);
  EXPECT_EQ(world.partObjectCounts[1], 0);
  EXPECT_EQ(world.IsLevelBuilt(), 0);
  // The third object, the empty part in one step, and the finish.
  BuildLevelStep(&world);
  EXPECT_EQ(states_.stops, 1);
  EXPECT_EQ(world.IsLevelBuilt(), 1);
  EXPECT_EQ(world.level->entityCount, 3 + 2) << "the markers and the two named triggers";
}

TEST_F(LevelConstructionTest, PartCountsOutsideOneToSixteenAndBadFilesAreDataFaults) {
  struct Case {
    const char* what;
    // Of a description "bad.lvl" (its part files: every entry after the first); none: the sample run with
    // a bad binding file.
    std::vector<int32_t> parts;
    const char* file;
    const char* fault;
    archive_builder::Bytes part = level_files::PartFileBytes({});  // each part file's bytes
  };
  const Case cases[] = {
      {"no part file", {-1}, "bad.lvl", "the level has 0 part files"},
      {"17 part files", std::vector<int32_t>(18, 0), "bad.lvl", "the level has 17 part files"},
      {"a button code of 128", {}, guest_data::kBindingFileName, "button code 128"},
      // A part file's count is checked where its objects are read, also when it reads as none.
      {"an empty part file", {0, 0}, "one.obj", "the level object file has no object count", {}},
      {"a part file of 3 bytes", {0, 0}, "one.obj", "the level object file has no object count", {0, 0, 0}},
      {"a count of 0x80000000", {0, 0}, "one.obj", "2147483648 objects do not fit", {0, 0, 0, 0x80}},
      {"a count of 0xFFFFFFFF", {0, 0}, "one.obj", "4294967295 objects do not fit", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    const bool sample = c.parts.empty();
    World& world = Start(sample ? world_files::kSampleRunDescriptionName : "bad.lvl",
                         [&](archive_builder::ArchiveBuilder& b) {
                           if (sample) {
                             // A later file of a name is the one the archive finds.
                             b.Add(guest_data::kBindingFileName, region_files::BindingFileBytes({{1, {5, 128}}}),
                                   archive_builder::kStored, 7);
                             return;
                           }
                           const int32_t part = b.Add("one.obj", c.part, archive_builder::kStored, 7);
                           level_files::Description d;
                           for (size_t i = 1; i < c.parts.size(); ++i) d.parts.push_back(part);
                           b.Add("bad.lvl", level_files::DescriptionBytes(d), archive_builder::kStored, 7);
                         });
    data_fault_control::ResetFaults();
    for (int call = 0; call < 3; ++call) BuildLevelStep(&world);
    ExpectFault(c.file, c.fault);
    EXPECT_EQ(IsLevelBuildFailed(&world), !sample) << "a fault before the finishing step stops the build";
  }
}

TEST_F(LevelConstructionTest, ThePresenceGivesTheWholeMinutesLeft) {
  states_.elapsed = 216000 - 7199;
  World& world = Start(world_files::kSampleRunDescriptionName);
  k::SetUserSignin(0, kXamUserSignedInOnline, "Ayla", 0x0009000000000A01ull);
  info_->index = 2;  // the front end's place of the level
  Build(world);
  const auto minutes = k::UserProperty(0, 0x10000003);
  ASSERT_TRUE(minutes.has_value());
  EXPECT_EQ((*minutes)[0], 1);
}

}  // namespace
