// The world's services for characters and objects that do not read character fields: regions of lights,
// the type-18 and type-38 queries, the camera focus, the display, hints, time and the time scale.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "game/render/scene/scene_renderer.h"
#include "game/render/view_camera.h"
#include "game/services/progress_data.h"
#include "game/services/options_data.h"
#include "game/services/storage_manager.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/level_state_services.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::RecordingEntity;

// One unit in 16.16 fixed point; 4 * U - U / 2 is 3.5.
constexpr int32_t U = 0x10000;

// Writes all calls into one list, so a test checks their order across methods as well as their
// arguments. The empty flag follows only ShowScreen and ClearScreens; hints and the countdown
// leave it alone.
class RecordingScreens : public WorldDisplay {
 public:
  void ShowHint(int32_t message_id) override { calls.push_back("hint " + std::to_string(message_id)); }
  void ShowScreen(int32_t file, int32_t argument) override {
    calls.push_back("screen " + std::to_string(file) + " " + std::to_string(argument));
    empty = 0;
  }
  void ClearScreens() override {
    calls.push_back("clear");
    empty = 1;
  }
  uint8_t IsEmpty() override { return empty; }
  void SetShowCountdown(int32_t steps) override { calls.push_back("countdown " + std::to_string(steps)); }
  std::vector<std::string> calls;
  uint8_t empty = 1;
};

// Answers with a time set by the test and keeps the level it was asked about. The starting value
// of -2 shows that no question has come yet.
class ElapsedTime : public LevelStateServices {
 public:
  int32_t GetElapsedTimeBefore(int32_t level_index) override {
    asked = level_index;
    return elapsed;
  }
  int32_t elapsed = 0;
  int32_t asked = -2;
};

class WorldServicesTest : public world_test::WorldTest {
 protected:
  // The holder's display is set to the recorder, which is how the world's display calls end up in
  // screens_.
  World& Build() {
    StartWorld();
    World& world = MakeWorld();
    EXPECT_TRUE(LoadParts(world));
    holder_.display = &screens_;
    world.camera = new Camera(&world);
    return world;
  }
  // A new entity of that type code added to the level, whose lists are made again.
  RecordingEntity& Add(World& world, int32_t type, const char* name, int32_t x, int32_t y, int32_t w = U) {
    auto* e = new RecordingEntity(type, &world);
    e->name = new char[std::strlen(name) + 1];
    std::strcpy(e->name, name);
    e->x = x;
    e->y = y;
    e->w = w;
    e->h = U;
    EXPECT_TRUE(world.level->AddEntity(e));
    // The lists are rebuilt after every single entity, so a test can add one more between two
    // queries.
    world.level->FinishLoading();
    return *e;
  }
  void TearDown() override {
    // A test may install a services object that is a local of its body. That object is gone by
    // now, so the pointer is cleared before the world is taken down.
    SetLevelStateServices(nullptr);
    world_test::WorldTest::TearDown();
  }
  RecordingScreens screens_;
};

TEST_F(WorldServicesTest, LightsFindTheirRegionAndOnlyTheAddingFormChangesIt) {
  World& world = Build();
  world.regionTable->collisionMap = world.collisionMap->SolidList();
  ASSERT_EQ(world.regionTable->Load(info_->regionFileId, renderer_), 1);
  Light in_b;
  // The x of 12.5 lies in room_b, while 30 lies in neither room.
  in_b.SetPosition({12.5f, 1.0f, 0.0f});
  Light nowhere;
  nowhere.SetPosition({30.0f, 1.0f, 0.0f});
  EXPECT_EQ(world.FindRegionAt(&in_b), world.FindEntityByName("room_b"));
  EXPECT_EQ(world.FindRegionAt(&nowhere), nullptr);
  const int32_t before = world.regionTable->regions[1].lightCount;
  // The lookup is repeated only to show that it does not add the light: the count must stay as it
  // was.
  world.FindRegionAt(&in_b);
  EXPECT_EQ(world.regionTable->regions[1].lightCount, before);
  world.AddLightToRegions(&in_b);
  ASSERT_EQ(world.regionTable->regions[1].lightCount, before + 1);
  EXPECT_EQ(world.regionTable->regions[1].lights[before], &in_b);
  world.AddLightToRegions(&nowhere);
  // The light outside both rooms adds nothing. The total of 3 is the two lights loaded with the
  // regions plus in_b.
  EXPECT_EQ(world.regionTable->regions[0].lightCount + world.regionTable->regions[1].lightCount, 3);
}

TEST_F(WorldServicesTest, PointQueriesTellEveryObjectThereAndTheNearestOnceMore) {
  World& world = Build();
  // Three objects on row 1 of room_a, one on row 3, one in room_b (whose x range does not hold x 2).
  RecordingEntity& a = Add(world, 18, "a", 1 * U, U);
  RecordingEntity& b = Add(world, 18, "b", 3 * U, U);
  RecordingEntity& c = Add(world, 18, "c", 4 * U, U);  // centre 4.5: as far from 4 as b's 3.5
  RecordingEntity& high = Add(world, 18, "high", 2 * U, 3 * U);
  RecordingEntity& outside = Add(world, 18, "outside", 12 * U, U);
  RecordingEntity& other = Add(world, 0, "me", 4 * U - U / 2, U);  // centre x 4
  // Drops whatever was recorded while the objects were being added, so the lists hold the query's
  // calls alone.
  for (RecordingEntity* e : {&a, &b, &c, &high, &outside, &other}) e->calls.clear();

  world.QueryType18Objects(2 * U, U, nullptr);
  // The point is passed on in fixed point, 2 x 65536 = 131072 and 65536. The last number is 0 when
  // every object at the point is told, and 1 in the extra call to the nearest.
  const std::vector<std::string> told = {"activate 131072 65536 0"};
  EXPECT_EQ(a.calls, told);
  EXPECT_EQ(b.calls, told);
  EXPECT_EQ(c.calls, told);
  EXPECT_TRUE(high.calls.empty());
  EXPECT_TRUE(outside.calls.empty());

  for (RecordingEntity* e : {&a, &b, &c}) e->calls.clear();
  // Nearest is measured from the asking entity's centre, x 4, and not from the queried point. The
  // centre of a (1.5) is 2.5 away, those of b (3.5) and c (4.5) are both 0.5 away, and the tie
  // goes to b, which was added first.
  world.QueryType18Objects(2 * U, U, &other);
  EXPECT_EQ(a.calls, told);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"activate 131072 65536 0", "activate 131072 65536 1"}));
  EXPECT_EQ(c.calls, told);
}

TEST_F(WorldServicesTest, NumberedObjectsComeInNumberOrder) {
  World& world = Build();
  // Only wp, wp0, wp3 and wp07 count as numbered. The others fail by a letter after the prefix
  // (wpx), a number too long (wp100), another prefix (go1) or a name shorter than the prefix (w).
  for (const char* name : {"wp3", "wp0", "wp", "wpx", "wp100", "go1", "wp07", "w"}) Add(world, 38, name, U, U);
  RecordingEntity& later3 = Add(world, 38, "wp3", 2 * U, U);
  int32_t count = -1;
  Entity** found = world.CollectNumberedEntities("wp", &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(found[0]->name, "wp");  // an empty number is 0 and overwrites "wp0"
  // For equal numbers the entity added later wins. The result is packed without gaps: the numbers
  // 0, 3 and 7 take the places 0, 1 and 2.
  EXPECT_EQ(found[1], &later3);
  EXPECT_STREQ(found[2]->name, "wp07");
  // The caller owns the array but not the entities in it. An empty result is released the same way
  // below.
  delete[] found;
  found = world.CollectType38ObjectsByPrefix("none", &count);
  EXPECT_EQ(count, 0);
  delete[] found;
}

TEST_F(WorldServicesTest, FocusMovesTheCameraForItsDurationAndBlendsWhenAsked) {
  World& world = Build();
  world.scene->viewCamera = new ViewCamera;
  world.scene->viewCamera->Init();
  world.camera->sceneView = world.scene->viewCamera;
  Entity* exit = world.FindEntityByName("exit");
  struct Case {
    int32_t ms, blend, steps, blend_length;
  };
  // Milliseconds become steps at 60 per second, rounded down: 2500 gives 150, and 16 gives 0.
  // Unlike a pooled effect, a focus has no minimum length.
  for (const Case& c : {Case{1000, 0, 60, 0}, Case{16, 12, 0, 12}, Case{2500, 1, 150, 1}}) {
    SCOPED_TRACE(c.ms);
    // Cleared so that a blend length left by the previous case cannot pass for this one's.
    world.camera->blendLength = 0;
    world.FocusCameraOn(exit, 2, c.ms, c.blend);
    EXPECT_EQ(world.camera->followedEntity, exit);
    EXPECT_EQ(world.camera->followMode, 2);
    EXPECT_EQ(world.cameraFocusSteps, c.steps);
    EXPECT_EQ(world.camera->blendLength, c.blend_length);
  }
}

TEST_F(WorldServicesTest, TheDisplayServicesReachTheHoldersDisplay) {
  World& world = Build();
  EXPECT_EQ(world.IsHudEmpty(), 1);
  world.ShowHudScreen(42, -1);
  EXPECT_EQ(world.IsHudEmpty(), 0);
  world.ClearHudScreens();
  // Asks for a countdown of 300 steps, which is 5 seconds at 60 steps per second.
  world.ShowHud();
  EXPECT_EQ(screens_.calls, (std::vector<std::string>{"screen 42 -1", "clear", "countdown 300"}));
  holder_.display = nullptr;
  // Without a display the call does nothing, and the world reports the display as empty.
  world.ShowHudScreen(1, 1);
  EXPECT_EQ(world.IsHudEmpty(), 1);
}

TEST_F(WorldServicesTest, OtherHintsShowOnceAndOnlyWithTheSwitchOn) {
  World& world = Build();
  ASSERT_TRUE(world.LoadHints());  // the sample's 7 hints, 0x100 to 0x106
  OptionsData* options = GetEngine()->storage_manager()->GetOptions();
  options->hints = 0;
  // A hint asked for while the switch is off is not used up: index 2 still appears as 258 (0x102)
  // below.
  world.ShowHint(2);
  options->hints = 1;
  // The second 1 is dropped because showing a hint sets its entry to -1; -1 and 7 lie outside the
  // seven entries.
  for (int32_t index : {1, 1, -1, 7, 2}) world.ShowHint(index);
  EXPECT_EQ(screens_.calls, (std::vector<std::string>{"hint 257", "hint 258"}));
  EXPECT_EQ(world.hints[1], -1);
}

TEST_F(WorldServicesTest, RemainingTimeCountsTheLevelOnlyWhenItSaysSoAndNeverGoesNegative) {
  World& world = Build();
  ElapsedTime states;
  SetLevelStateServices(&states);
  info_->index = 5;
  world.stats->words[0] = 1000;
  states.elapsed = 200000;
  // The limit is 216,000 steps, one hour at 60 per second: 216,000 - 200,000 = 16,000. The level's
  // own 1,000 steps are not subtracted yet.
  EXPECT_EQ(world.GetRemainingTime(), 16000);
  EXPECT_EQ(states.asked, 5);
  info_->countsLevelTime = 1;
  EXPECT_EQ(world.GetRemainingTime(), 15000);
  EXPECT_EQ(world.HasTimeLeft(), 1);
  world.stats->words[0] = 16000;
  EXPECT_EQ(world.GetRemainingTime(), 0);
  EXPECT_EQ(world.HasTimeLeft(), 0);
  // Plain subtraction would give 16,000 - 30,000 = -14,000, which is held at 0.
  world.stats->words[0] = 30000;
  EXPECT_EQ(world.GetRemainingTime(), 0);
}

TEST_F(WorldServicesTest, ASlowMotionIsNotReplacedUntilItIsReset) {
  World& world = Build();
  world.UpdateTimeScale(0x8000);
  EXPECT_EQ(world.timeScale, 0.5f);
  EXPECT_EQ(world.actionTimeScale(), 0.5f);
  // The scale is 16.16 fixed point, so this asks for 0.25. It is ignored while the 0.5 is in
  // force, and the same call takes effect after the reset.
  world.UpdateTimeScale(0x4000);
  EXPECT_EQ(world.timeScale, 0.5f);
  world.ResetTimeScale();
  EXPECT_EQ(world.timeScale, 1.0f);
  world.UpdateTimeScale(0x4000);
  EXPECT_EQ(world.timeScale, 0.25f);
}

}  // namespace
