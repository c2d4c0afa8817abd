// The sample game's level: one object of every level object class, loaded from its part file, and a
// player walked through both rooms, each object seen to react.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/render/model/drawable.h"
#include "game/render/scene/scene_renderer.h"
#include "game/services/sound_manager.h"
#include "game/world/objects/ambient_sound_source.h"
#include "game/world/objects/camera_shot_object.h"
#include "game/world/objects/falling_block.h"
#include "game/world/objects/frame_effect_object.h"
#include "game/world/objects/glowing_pickup.h"
#include "game/world/objects/pickup_item.h"
#include "game/world/objects/reflection_gate.h"
#include "game/world/objects/rising_barrier.h"
#include "game/world/objects/strike_trap.h"
#include "game/world/objects/switchable_block_object.h"
#include "game/world/objects/trap_door.h"
#include "game/world/objects/trigger_switch.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class SampleObjectsTest : public ObjectWorldTest {
 protected:
  bool WithSampleObjects() const override { return true; }
  template <class T>
  T* Named(const char* name) {
    T* object = dynamic_cast<T*>(world_->FindEntityByName(name));
    EXPECT_NE(object, nullptr) << name;
    return object;
  }
};

TEST_F(SampleObjectsTest, APlayerWalkingThroughTheSampleLevelSetsEveryObjectGoing) {
  // Every type code of the level object classes is there.
  std::map<int32_t, int> codes;
  for (int32_t i = 0; i < level().entityCount; ++i) ++codes[level().entities[i]->typeCode];
  for (int32_t code : {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 29, 30, 31, 32, 35, 36, 38, 39})
    EXPECT_GE(codes[code], 1) << code;

  Character* player = AddCharacter(4, kUnit / 2, 0, "player");
  world_->player = player;
  Finish(room_a_);
  level().DrawModelTypes(world_->scene);
  auto* shot = Named<CameraShotObject>("shot_a");
  auto* plate = Named<TriggerSwitch>("plate_a");
  auto* gate = Named<SwitchableBlockObject>("gate_a");
  auto* block = Named<FallingBlock>("block_a");
  auto* ledge = Named<FallingBlock>("ledge_a");
  auto* door = Named<TrapDoor>("door_a");
  auto* barrier = Named<RisingBarrier>("barrier_b");
  auto* mirror = Named<ReflectionGate>("mirror_b");
  auto* trap = Named<StrikeTrap>("trap_b");
  auto* item = Named<PickupItem>("item_b");
  auto* switched = Named<FallingBlock>("switched_b");
  auto* hidden = Named<FallingBlock>("hidden_b");
  auto* wind = Named<AmbientSoundSource>("wind_a");
  auto* water_a = Named<AmbientSoundSource>("water_a");
  auto* water_b = Named<AmbientSoundSource>("water_b");
  auto* glow = Named<FrameEffectObject>("glow_b");
  ASSERT_TRUE(shot && plate && gate && block && ledge && door && barrier && mirror && trap && item && switched &&
              hidden && wind && water_a && water_b && glow);
  // The shot that is on at start has the camera before the first step.
  EXPECT_EQ(world_->camera->followed(), shot);
  EXPECT_EQ(hidden->shown, 0);
  int32_t count = 0;
  delete[] world_->CollectType38ObjectsByPrefix("wp", &count);
  EXPECT_EQ(count, 2);
  EXPECT_NE(glow->effect, nullptr);

  bool plate_pressed = false, door_opened = false, trap_on = false, shown_every_step = true;
  SoundSlot* wind_sound = nullptr;
  SoundSlot* water_sound = nullptr;
  // One twentieth of a unit a step, from room_a's left to room_b's right, the camera in the player's region.
  for (int step = 0; step < 310; ++step) {
    player->x += kUnit / 20;
    player->OnStateChanged(1);
    if (player->region != nullptr) world_->camera->region = player->region;
    Step();
    Draw();
    plate_pressed = plate_pressed || plate->active != 0;
    door_opened = door_opened || door->visible != 0;
    trap_on = trap_on || trap->visible != 0;
    shown_every_step = shown_every_step && player->shown == 1;
    if (wind->playingSound != nullptr) wind_sound = wind->playingSound;
    if (water_a->playingSound != nullptr) water_sound = water_a->playingSound;
    if (world_->camera->region == room_a_) {
      EXPECT_EQ(ledge->groundMesh->visible, 1) << step;
    }
  }
  EXPECT_TRUE(plate_pressed);
  EXPECT_GT(gate->raise, 0);           // the plate's targets: the gate opened,
  EXPECT_EQ(barrier->raise, barrier->h);  // the barrier rose
  EXPECT_EQ(mirror->visible, 1);       // and the reflection gate is on, shut to a walker without a double
  EXPECT_EQ(map().IsBlockEnabled(mirror->collisionBlock), 1);
  EXPECT_NE(block->state, kBlockAtRest);  // stood on
  EXPECT_TRUE(door_opened);
  EXPECT_TRUE(trap_on);
  EXPECT_EQ(map().IsFloorSegmentEnabled(switched->floorSegment), 0);  // the zone switched it off
  EXPECT_TRUE(shown_every_step);       // the show link keeps the player shown
  EXPECT_NE(wind_sound, nullptr);
  EXPECT_EQ(wind->playingSound, nullptr);  // stopped once the camera left room_a
  ASSERT_NE(water_sound, nullptr);
  EXPECT_EQ(water_b->playingSound, water_sound);  // taken over across the border
  EXPECT_GT(item->pulseCounter, 0);
  // Used and let go, the pickup counts once.
  item->Activate(Entity::EntityArgument(player), 0, 0);
  item->OnRelease(player);
  EXPECT_EQ(world_->stats->words[3], 1);
}

}  // namespace
}  // namespace object_test
