/*
 * Steps a barrier up and down and checks its height, sounds, camera use and saved state. SetOn
 * only chooses the direction; each world step then moves the raise towards the full height or
 * towards 0. Finish places the camera's region, which decides whether switching on moves the
 * camera, so it comes before SetOn in each test.
 */
#include "game/world/objects/rising_barrier.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "game/render/model/drawable.h"
#include "game/services/sound_manager.h"
#include "game/world/camera.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class RisingBarrierTest : public ObjectWorldTest {
 protected:
  RisingBarrier* MakeBarrier(uint32_t starts_raised, int32_t bx = 2 * kUnit) {
    // The record asks for a box of 5 by 5 units, which Read replaces with the barrier's own 2 by
    // 1.5.
    Bytes record = level_files::DrawableRecordBytes(Box("barrier", bx, kUnit, 5 * kUnit, 5 * kUnit), Id(object_files::kSlabModelName));
    object_files::PutWord(record, starts_raised);
    return Add<RisingBarrier>(kRisingBarrierTypeCode, record);
  }
};

TEST_F(RisingBarrierTest, ABarrierRisesInAHundredAndThirtySixStepsWithItsRumbleAndStops) {
  RisingBarrier* barrier = MakeBarrier(0);
  Finish(room_a_);
  EXPECT_EQ(barrier->w, 0x20000);
  EXPECT_EQ(barrier->h, 0x18000);
  barrier->SetOn(1);
  EXPECT_EQ(world_->camera->followed(), nullptr);  // in the camera's region: the camera stays
  // Discards the sounds started so far, so that the list below holds only those of the stepping.
  Sounds();
  std::vector<int32_t> sounds;
  int top = 0;
  // Runs four steps past the top, so a rumble or stop sound repeated there would show up in the
  // list.
  for (int step = 1; step <= 140; ++step) {
    Step();
    for (int32_t s : Sounds()) sounds.push_back(s);
    if (top == 0 && barrier->raise == barrier->h) top = step;
    if (barrier->raise >= 0x10000) {
      EXPECT_EQ(barrier->flags & ~kEntityRenderChanged, kEntityInteractionTarget);
    }
  }
  EXPECT_EQ(top, 136);
  // The rumble at counters 0 and 68, the stop at the top.
  EXPECT_EQ(sounds, (std::vector<int32_t>{38, 38, 39}));
  EXPECT_EQ(barrier->rumbleSound, nullptr);
  Draw();
  // The record's y of 1 plus the full raise of 0x18000, which is 1.5 units.
  EXPECT_FLOAT_EQ(barrier->firstRenderObject->position.y, 2.5f);
  // Switched off at the top it is down in 46 steps; the flag word keeps its target bit.
  barrier->SetOn(0);
  // Each step sinks 0x888 (2184): 45 steps take 98280 off the height of 98304, and the 46th takes
  // the remaining 24.
  int down = 0;
  for (int step = 1; step <= 50 && down == 0; ++step) {
    Step();
    if (barrier->raise == 0) down = step;
  }
  EXPECT_EQ(down, 46);
  EXPECT_EQ(barrier->flags & kEntityInteractionTarget, kEntityInteractionTarget);
}

TEST_F(RisingBarrierTest, ABarrierSwitchedOnOutsideTheCamerasRegionIsShownForThreeSeconds) {
  RisingBarrier* barrier = MakeBarrier(0);
  Finish(room_b_);
  barrier->SetOn(1);
  EXPECT_EQ(world_->camera->followed(), barrier);
  EXPECT_EQ(world_->cameraFocusSteps, 180);
  Step(10);
  SoundSlot* rumble = barrier->rumbleSound;
  ASSERT_NE(rumble, nullptr);
  EXPECT_EQ(rumble->keep_count, 1);
  // On again while rising: no camera move, no restart of the rhythm.
  world_->camera->SetTarget(nullptr, 0);
  barrier->SetOn(1);
  EXPECT_EQ(world_->camera->followed(), nullptr);
  EXPECT_EQ(barrier->stepCounter, 10);
  // Reversed while moving: the rumble goes on, the barrier sinks at once.
  const int32_t raise = barrier->raise;
  barrier->SetOn(0);
  Step();
  EXPECT_EQ(barrier->raise, raise - 0x888);
  EXPECT_EQ(barrier->stepCounter, 11);
}

TEST_F(RisingBarrierTest, ABarrierThatStartsRaisedIsUpAtOnceAndSinksWithoutMovingTheCamera) {
  RisingBarrier* barrier = MakeBarrier(1);
  Finish(room_b_);
  EXPECT_EQ(barrier->raise, barrier->h);
  EXPECT_EQ(barrier->visible, 0);
  // Drawn before any step, to show that the model is already at the top; being off, the barrier
  // starts to sink with the next step.
  Draw();
  EXPECT_FLOAT_EQ(barrier->firstRenderObject->position.y, 2.5f);
  Step();
  EXPECT_EQ(barrier->raise, barrier->h - 0x888);
  barrier->SetOn(1);
  EXPECT_EQ(world_->camera->followed(), nullptr);
}

TEST_F(RisingBarrierTest, ARestoredBarrierStandsAtItsSavedHeight) {
  RisingBarrier* barrier = MakeBarrier(0);
  Finish(room_a_);
  barrier->SetOn(1);
  Step(20);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  barrier->SaveState(saved);
  EXPECT_EQ(saved.size(), 26 + 4);
  const int32_t raise = barrier->raise;
  // Sinking for five steps takes the barrier away from its saved height, so the checks below pass
  // only if LoadState brings it back.
  barrier->SetOn(0);
  Step(5);
  // Saving left the stream at its end, so it is rewound before loading.
  saved.Seek(0, kSeekSet);
  barrier->LoadState(saved);
  EXPECT_EQ(barrier->raise, raise);
  EXPECT_EQ(barrier->visible, 1);
}

}  // namespace
}  // namespace object_test
