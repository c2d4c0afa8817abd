// The world's snapshot: a state saved, played on and restored is the state saved; what the snapshot does
// not hold carries on.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/world/camera.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "tests/game/world/world_fixture.h"
#include "tests/support/world_files.h"

namespace {

constexpr int32_t U = 0x10000;

// Walks a unit right every step and switches itself on and off.
class Walker : public Entity {
 public:
  using Entity::Entity;
  void Update() override {
    x += U;
    SetVisible(visible != 0 ? 0 : 1);
  }
};

class WorldSnapshotTest : public world_test::WorldTest {
 protected:
  World& Build() {
    StartWorld([](archive_builder::ArchiveBuilder& b) {
      b.Add(guest_data::kEffectPoolFileName, world_files::EffectPoolBytes({world_files::EffectSlot{}}),
            archive_builder::kStored, 7);
      b.Add(guest_data::kFlashPoolFileName, world_files::FlashPoolBytes({}), archive_builder::kStored, 7);
    });
    World& world = MakeWorld();
    EXPECT_TRUE(LoadParts(world));
    for (int i = 0; i < 3; ++i) {
      auto* walker = new Walker(0, &world);
      walker->x = i * U;
      walker->y = U;
      EXPECT_TRUE(world.level->AddEntity(walker));
    }
    world.level->FinishLoading();
    world.camera = new Camera(&world);
    world.camera->SetTarget(world.level->entities[4], 0);
    world.camera->region = world.FindEntityByName("room_a");
    EXPECT_TRUE(world.LoadEffects(renderer_));
    EXPECT_TRUE(world.LoadFlashLights());
    return world;
  }
  static std::vector<uint8_t> Saved(World& world) {
    MemoryStream out;
    out.Open(kStreamReadWrite, 0, nullptr);
    out.Reserve(1024);
    world.SaveState(out);
    return std::vector<uint8_t>(out.buffer(), out.buffer() + out.size());
  }
  static void Restore(World& world, const std::vector<uint8_t>& bytes) {
    MemoryStream in(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    world.LoadState(in);
  }
};

TEST_F(WorldSnapshotTest, SaveStepRestoreGivesTheSavedStateBack) {
  World& world = Build();
  world.cameraFocusSteps = 5;
  world.stats->words[0] = 100;
  world.stats->words[5] = 2;
  world.achievementMask = 0x10;
  world.checkpoint = world.level->entities[3];
  for (int i = 0; i < 4; ++i) world.Update();
  const std::vector<uint8_t> saved = Saved(world);
  // Words 0 to 3 the focus, then the record, the bits; the checkpoint's level index last.
  uint32_t word = 0;
  std::memcpy(&word, saved.data() + saved.size() - 4, 4);
  EXPECT_EQ(word, 3u);
  const uint32_t steps = world.stepCount;

  world.levelClockRunning = 1;
  world.checkpoint = nullptr;
  world.achievementMask |= 0x1;
  world.StartEffectAt(0, 1000, U, U, 0);
  for (int i = 0; i < 7; ++i) world.Update();
  ASSERT_NE(Saved(world), saved);
  Restore(world, saved);
  // A load marks every entity's render state for the next frame, which the camera (outside the level)
  // never draws.
  world.camera->flags &= ~kEntityRenderChanged;
  EXPECT_EQ(Saved(world), saved);
  EXPECT_EQ(world.cameraFocusSteps, 1);
  EXPECT_EQ(world.stats->words[0], 100);
  EXPECT_EQ(world.achievementMask, 0x10u);
  EXPECT_EQ(world.checkpoint, world.level->entities[3]);
  // Not in the snapshot: the step clock, the pools, the level clock byte.
  EXPECT_EQ(world.stepCount, steps + 7);
  EXPECT_EQ(world.effectTimers[0], 60 - 7);
  EXPECT_EQ(world.levelClockRunning, 1);
  // The focus counts down again from its saved value and gives the camera to the player (none here).
  world.Update();
  EXPECT_EQ(world.cameraFocusSteps, 0);
  EXPECT_EQ(world.camera->followedEntity, nullptr);
}

TEST_F(WorldSnapshotTest, NoCheckpointIsSavedAsNone) {
  World& world = Build();
  const std::vector<uint8_t> saved = Saved(world);
  uint32_t word = 0;
  std::memcpy(&word, saved.data() + saved.size() - 4, 4);
  EXPECT_EQ(word, 0xFFFFFFFFu);
  world.checkpoint = world.level->entities[0];
  Restore(world, saved);
  EXPECT_EQ(world.checkpoint, nullptr);
}

}  // namespace
