/*
 * Builds blocks from level record bytes, runs the game step by step and checks what the blocks do
 * to the map's floors, the sounds, the effect timers, the light and the characters. A block rests,
 * shakes or gives its warning, falls and lands; the tests follow that path through state and
 * stateTimer. Each test makes its blocks first; those that step or draw then call Finish with a
 * region. Times are given in milliseconds and checked in steps at 60 a second, positions in 16.16
 * fixed point.
 */
#include "game/world/objects/falling_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "game/character/level_object_calls.h"
#include "game/framework/game_rand.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/world/objects/hidden_falling_block.h"
#include "game/world/objects/switched_falling_block.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

// Fixture that writes a block's record by hand, so a test can vary type, place, countdown and
// ground mesh without a level file.
class FallingBlockTest : public ObjectWorldTest {
 protected:
  // A block at (bx, by) in room_a; countdown in ms (negative never), a ground mesh when asked.
  template <class T = FallingBlock>
  T* MakeBlock(int32_t code, int32_t bx, int32_t by, int32_t countdown = -1, bool ground = false,
               const char* name = "block") {
    // The appended fields carry no names or tags, so their order here has to match the order in
    // which the block reads them: drawable, countdown, ground mesh, light.
    Bytes record = level_files::DrawableRecordBytes(Box(name, bx, by), Id(object_files::kBlockModelName));
    object_files::PutSigned(record, countdown);
    object_files::PutSigned(record, ground ? Id(object_files::kSlabModelName) : -1);
    // The colour is 16.16: 0x10000, 0x8000 and 0x4000 are 1.0, 0.5 and 0.25. The light checks
    // further down rest on these values.
    object_files::Append(record, object_files::LightRecordBytes(0, 0, 0, 0x10000, 0x8000, 0x4000));
    return Add<T>(code, record);
  }
  static bool Has(const std::vector<int32_t>& sounds, int32_t s) {
    return std::find(sounds.begin(), sounds.end(), s) != sounds.end();
  }
};

TEST_F(FallingBlockTest, ReadSnapsTheBlockAndLaysItsFloor) {
  // Both coordinates are off the grid to show rounding to the nearest unit: 0x7000 is under half a
  // unit, so x goes down to 2, and 0x9000 is over half, so y goes up to 4.
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit + 0x7000, 3 * kUnit + 0x9000, 1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->x, 2 * kUnit);
  EXPECT_EQ(block->y, 4 * kUnit);
  EXPECT_EQ(block->w, kUnit);
  EXPECT_EQ(block->h, 0x4000);
  // 1000 ms at 60 steps a second.
  EXPECT_EQ(block->countdown, 60);
  EXPECT_EQ(block->flags, kEntityInteractionTarget);
  // A negative index means no floor was laid, so this has to stop the test before the index is
  // used on the floors.
  ASSERT_GE(block->floorSegment, 0);
  const CollisionSegment& floor = map().floors[block->floorSegment];
  EXPECT_EQ(floor.key, 4 * kUnit);
  // The floor sticks out 0x28F, about a hundredth of a unit, past each side of the one-unit block.
  EXPECT_EQ(floor.low, 2 * kUnit - 0x28F);
  EXPECT_EQ(floor.high, 3 * kUnit + 0x28F);
  EXPECT_EQ(floor.flags, kObjectSegmentFlags);
  ASSERT_NE(block->light, nullptr);
  EXPECT_FLOAT_EQ(block->baseColour[1], 0.5f);
  EXPECT_GE(block->restAnimation, 0);
  EXPECT_GE(block->shakeAnimation, 0);
  EXPECT_GE(block->landedAnimation, 0);
}

TEST_F(FallingBlockTest, ACountdownStartsTheShakeAndTheBlockFallsOntoTheFloorBelow) {
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit, 1000);
  FallingBlock* never = MakeBlock(kFallingBlockTypeCode, 3 * kUnit, 4 * kUnit, -1, false, "never");
  Finish(room_a_);
  // Both blocks are switched on, so the countdown alone makes the difference: 60 steps for one,
  // negative and so without end for the other.
  block->SetOn(1);
  never->SetOn(1);
  Step(60);
  EXPECT_EQ(block->state, kBlockAtRest);
  // Sounds hands over what was played and empties the list; this call throws away what came before
  // the warning.
  Sounds();
  Step();  // the countdown passes 0
  EXPECT_EQ(block->state, kBlockWarning);
  // 750 ms at the four edges, by its two units from the region's edge: 21 + 2, 22 + 2, 32 + 2, 33 + 2.
  for (int32_t slot : {23, 24, 34, 35}) EXPECT_EQ(EffectTimer(slot), 45) << slot;
  // The same slots without the offset of two must stay idle, which catches effects placed at the
  // wrong edge.
  for (int32_t slot : {21, 22, 30, 31, 32, 33}) EXPECT_LE(EffectTimer(slot), 0) << slot;
  // A shake sound at timer 12, 24, 36, 48 and 60, chosen by the draw: 0 -> 32, 1 -> 31, 2 -> 30. The
  // falling blocks are the only ones here who draw.
  SeedGameRand(5);
  // The expected sounds come from the generator itself: five draws from a known seed, then the
  // same seed again so that the block repeats them.
  std::vector<int32_t> shakes;
  for (int i = 0; i < 5; ++i) shakes.push_back(std::array{32, 31, 30}[static_cast<size_t>(GameRand() % 3)]);
  SeedGameRand(5);
  ASSERT_NE(std::set<int32_t>(shakes.begin(), shakes.end()).size(), 1u) << "the seed tells none apart";
  const float shaken_from = block->model->GetAnimationTime();
  // The step that began the warning already left the timer at 1, so 59 more bring it to 60, the
  // last step of the warning and the fifth sound. The next step starts the fall.
  Step(59);
  EXPECT_EQ(block->state, kBlockWarning);
  EXPECT_NE(block->model->GetAnimationTime(), shaken_from) << "the shake animation plays";
  std::vector<int32_t> sounds = Sounds();
  std::erase_if(sounds, [](int32_t s) { return s < 30 || s > 32; });
  EXPECT_EQ(sounds, shakes);
  Step();
  EXPECT_EQ(block->state, kBlockFalling);
  // At rest the block carries the target flag without the initiator flag; the fall adds the second
  // and keeps the first.
  EXPECT_EQ(block->flags & (kEntityInteractionTarget | kEntityInteractionInitiator),
            kEntityInteractionTarget | kEntityInteractionInitiator);
  EXPECT_EQ(map().IsFloorSegmentEnabled(block->floorSegment), 0);
  EXPECT_TRUE(Has(Sounds(), 48));
  int32_t previous = block->y;
  int steps = 0;
  // The limit turns a block that never lands into a failed check instead of an endless loop.
  while (block->state == kBlockFalling && steps < 100) {
    Step();
    ++steps;
    EXPECT_LE(block->y, previous);
    previous = block->y;
  }
  EXPECT_EQ(block->state, kBlockLanded);
  EXPECT_EQ(block->y, 0);  // on the sample floor
  EXPECT_TRUE(Has(Sounds(), 33));
  EXPECT_EQ(EffectTimer(23), 15);  // 250 ms
  EXPECT_EQ(never->state, kBlockAtRest);
}

TEST_F(FallingBlockTest, ActivateShakesABlockAtRestAndStartsTheFallNearTheCharacter) {
  // The distance is measured along x from the block's centre at 2.5 units and must be below
  // 0x18000. The rows at 2 * kUnit are half a unit away, well within reach, so there the near
  // argument and the earlier state decide.
  const struct {
    int32_t px;
    intptr_t near;
    int32_t state_before;
    int32_t state_after;
  } cases[] = {
      {2 * kUnit + kUnit / 2, 1, kBlockAtRest, kBlockWarning},      // at its centre
      {2 * kUnit + kUnit / 2 + 0x17FFF, 1, kBlockAtRest, kBlockWarning},
      {2 * kUnit + kUnit / 2 + 0x18000, 1, kBlockAtRest, kBlockShaking},  // 1.5 away only shakes it
      {2 * kUnit, 0, kBlockAtRest, kBlockShaking},
      {2 * kUnit, 0, kBlockShaking, kBlockShaking},
      {2 * kUnit, 1, kBlockShaking, kBlockWarning},
      {2 * kUnit, 1, kBlockFalling, kBlockFalling},  // StartFalling changes nothing once it falls
      {2 * kUnit, 1, kBlockLanded, kBlockLanded},
  };
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit);
  Finish(room_a_);
  for (const auto& c : cases) {
    block->state = c.state_before;
    // A value other than 0, so that a restarted timer can be told from one left alone.
    block->stateTimer = 7;
    block->Activate(c.px, 3 * kUnit, c.near);
    EXPECT_EQ(block->state, c.state_after) << c.px << " " << c.near << " " << c.state_before;
    if (c.state_after != c.state_before) {
      EXPECT_EQ(block->stateTimer, 0);
    }
  }
  // A shake that is not followed by a fall ends after its time.
  block->state = kBlockAtRest;
  block->Activate(0, 0, 0);
  // 166 * 60 / 1000 is 9.96, and the fraction is dropped.
  EXPECT_EQ(EffectTimer(23), 9);  // 166 ms
  // A shake lasts 30 steps and the 31st puts the block back to rest.
  Step(30);
  EXPECT_EQ(block->state, kBlockShaking);
  Step();
  EXPECT_EQ(block->state, kBlockAtRest);
}

TEST_F(FallingBlockTest, TheWorldsQueryAndAStandingCharacterStartTheBlock) {
  FallingBlock* near = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit, -1, false, "near");
  FallingBlock* far = MakeBlock(kFallingBlockTypeCode, 4 * kUnit, 3 * kUnit, -1, false, "far");
  Character* walker = AddCharacter(4, 2 * kUnit + kUnit / 2, 3 * kUnit + 0x4000);
  Finish(room_a_);
  // One query gives the two blocks different answers: the walker is at the centre of the first and
  // two units from the centre of the second.
  world_->QueryType18Objects(3 * kUnit, 3 * kUnit, walker);
  EXPECT_EQ(near->state, kBlockWarning);  // the nearest to the character, and within reach
  EXPECT_EQ(far->state, kBlockShaking);
  // A character standing on a block starts it.
  near->state = kBlockAtRest;
  Step();
  EXPECT_EQ(near->state, kBlockWarning);
  walker->actionFlags = 0;
  far->state = kBlockAtRest;
  // This puts the walker at the far block's centre, so with the action flags cleared, position
  // alone must not start it.
  walker->x = 4 * kUnit + kUnit / 2;
  Step();
  EXPECT_EQ(far->state, kBlockAtRest);  // not on its feet
}

TEST_F(FallingBlockTest, ACharacterStandingOnAFallingBlockGoesDownWithIt) {
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit);
  Character* walker = AddCharacter(4, 2 * kUnit + kUnit / 2, 3 * kUnit + 0x4000);
  Entity plain(kFallingBlockTypeCode, world_.get());  // of the code, not of the class
  Finish(room_a_);
  // Fills in the walker's frameObject. Without the block there, the checks on following it would
  // say nothing.
  world_->NoteObjectsAtCharacters();
  ASSERT_EQ(walker->frameObject, block);
  EXPECT_EQ(IsInModeThree(block), 0);
  EXPECT_EQ(IsInModeThree(&plain), 0);
  EXPECT_EQ(IsInModeThree(nullptr), 0);
  EXPECT_EQ(FallingBlockDrop(block), 0);
  // Standing on a block that does not fall keeps the character where it is.
  walker->FollowFallingBlock(0);
  EXPECT_EQ(walker->y, 3 * kUnit + 0x4000);
  EXPECT_EQ(walker->velocityY, 0);

  block->StartFalling();
  for (int steps = 0; block->state != kBlockFalling && steps < 200; ++steps) Step();
  // A few steps into the fall, so that the block has visibly moved and its drop is above 0.
  Step(3);
  ASSERT_EQ(block->state, kBlockFalling);
  EXPECT_EQ(IsInModeThree(block), 1);
  ASSERT_LT(block->y, 3 * kUnit);
  ASSERT_GT(block->CurrentDrop(), 0);
  EXPECT_EQ(FallingBlockDrop(block), block->CurrentDrop());
  walker->FollowFallingBlock(0);
  // The walker began 0x4000 above the block's y and is now set exactly on it.
  EXPECT_EQ(walker->y, block->y);
  // The drop counts downwards as positive while velocity counts upwards, hence the changed sign.
  EXPECT_EQ(walker->velocityY, -block->CurrentDrop());
}

TEST_F(FallingBlockTest, ABlockFallingOntoAnotherTakesItAlongFromAStandstill) {
  FallingBlock* lower = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 2 * kUnit, -1, false, "lower");
  FallingBlock* upper = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 4 * kUnit, -1, false, "upper");
  Finish(room_a_);
  upper->StartFalling();
  // 60 steps of warning, and the 61st starts the fall.
  Step(61);
  ASSERT_EQ(upper->state, kBlockFalling);
  EXPECT_EQ(lower->state, kBlockAtRest);
  Step();
  // The lower block goes from rest straight to falling, with no warning of its own.
  EXPECT_EQ(lower->state, kBlockFalling);
  // Both fell one step from 0 after the meeting.
  EXPECT_EQ(lower->fallSpeed, -0x4444);
  EXPECT_EQ(upper->fallSpeed, -0x4444);
  // The fall speed is held at 12 units a step.
  upper->fallSpeed = -0xC0000 + 0x100;
  // The speed is 0x100 short of the limit. Another 0x4444 would make it -0xC4344, so the result
  // shows the clamp.
  Step();
  EXPECT_EQ(upper->fallSpeed, -0xC0000);
}

TEST_F(FallingBlockTest, TheGroundMeshAndLightShowTheFallWhileTheCameraIsBelow) {
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit, -1, true);
  Finish(room_a_);
  ASSERT_NE(block->groundMesh, nullptr);
  EXPECT_EQ(block->groundRegion, room_a_);
  EXPECT_FLOAT_EQ(block->light->position.x, 2.5f);
  EXPECT_FLOAT_EQ(block->light->position.y, 3.0f - guest_data::kFallingBlockLightDrop);
  // The mask covers the default flags too, so equality means translucent is set and the default
  // flags are cleared.
  EXPECT_EQ(block->groundMesh->renderFlags & (kDrawableDefaultFlags | kDrawableTranslucent), kDrawableTranslucent);
  Draw();
  EXPECT_EQ(block->groundMesh->visible, 1);
  EXPECT_FLOAT_EQ(block->groundMesh->targetOpacity, 1.0f);
  EXPECT_FLOAT_EQ(block->light->colour[0], 0.0f);
  block->y = 2 * kUnit;  // fallen one of the four units
  Draw();
  // The ground fades as the light grows: one unit of four leaves 1 - 1/4 = 0.75 opacity and gives
  // the light a quarter of its base colour, 0.25 of red 1.0 and 0.125 of green 0.5.
  EXPECT_FLOAT_EQ(block->groundMesh->targetOpacity, 0.75f);
  EXPECT_FLOAT_EQ(block->light->colour[0], 0.25f);
  EXPECT_FLOAT_EQ(block->light->colour[1], 0.125f);
  // Four units below the start at 3, which uses up the whole fading distance.
  block->y = -1 * kUnit;
  Draw();
  EXPECT_EQ(block->groundMesh->visible, 0);
  block->y = 2 * kUnit;
  Draw();
  // The mesh must be visible again here, or the next check could pass without the change of
  // region.
  ASSERT_EQ(block->groundMesh->visible, 1);
  // Seen from another region the ground shows nothing.
  world_->camera->region = room_b_;
  Draw();
  EXPECT_EQ(block->groundMesh->visible, 0);
  EXPECT_FLOAT_EQ(block->light->colour[0], 0.0f);
  // A landed block stands a little higher.
  block->state = kBlockLanded;
  Draw();
  EXPECT_FLOAT_EQ(block->firstRenderObject->position.y, 2.0f + 0x1999 / 65536.0f);
}

TEST_F(FallingBlockTest, WhatACharacterAsksOfTheObjectItStandsOnIsAnsweredOnlyByAFallingBlock) {
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit);
  Finish(room_a_);
  Entity plain(0, world_.get());
  EXPECT_EQ(IsInModeThree(&plain), 0);
  EXPECT_EQ(FallingBlockDrop(&plain), 0);
  EXPECT_EQ(IsInModeThree(nullptr), 0);
  EXPECT_EQ(FallingBlockDrop(nullptr), 0);
  // A real block at rest gives the same 0 as null or a plain entity, so 0 does not tell a caller
  // what it stands on.
  EXPECT_EQ(IsInModeThree(block), 0);
  EXPECT_EQ(FallingBlockDrop(block), 0);
  block->StartFalling();
  for (int i = 0; i < 200 && block->state != kBlockFalling; ++i) Step();
  Step(2);
  ASSERT_EQ(block->state, kBlockFalling);
  EXPECT_EQ(IsInModeThree(block), 1);
  EXPECT_NE(FallingBlockDrop(block), 0);
}

TEST_F(FallingBlockTest, TheHiddenAndSwitchedBlocksStartAsTheirKindsDo) {
  auto* hidden = MakeBlock<HiddenFallingBlock>(kHiddenFallingBlockTypeCode, 2 * kUnit, 3 * kUnit);
  auto* switched = MakeBlock<SwitchedFallingBlock>(kSwitchedFallingBlockTypeCode, 3 * kUnit, 3 * kUnit);
  Finish(room_a_);
  EXPECT_EQ(hidden->flags & kEntityInteractionTarget, 0u);
  EXPECT_EQ(hidden->shown, 0);
  // The record puts it at 3 units; it waits two units lower, hidden and with its floor off.
  EXPECT_EQ(hidden->y, kUnit);
  EXPECT_EQ(map().IsFloorSegmentEnabled(hidden->floorSegment), 0);

  // Its floor has the enabled flag alone, unlike the ordinary block's kObjectSegmentFlags, and
  // SetOn switches it.
  EXPECT_EQ(map().floors[switched->floorSegment].flags, kSegmentEnabled);
  EXPECT_EQ(map().IsFloorSegmentEnabled(switched->floorSegment), 1);
  switched->SetOn(0);
  EXPECT_EQ(map().IsFloorSegmentEnabled(switched->floorSegment), 0);
  switched->SetOn(1);
  EXPECT_EQ(map().IsFloorSegmentEnabled(switched->floorSegment), 1);
  switched->SetShown(0);
  Draw();  // on: shown again
  EXPECT_EQ(switched->shown, 1);
  // Fifteen steps fade it in, step 3 giving 3/15 = 0.2. The sixteenth shows that the count stops
  // at 15, where the mesh is opaque and loses the translucent flag.
  for (int step = 1; step <= 16; ++step) {
    Step();
    Draw();
    const int32_t fade = std::min(step, 15);
    EXPECT_EQ(switched->fadeStep, fade);
    EXPECT_FLOAT_EQ(switched->model->targetOpacity, static_cast<float>(fade) / 15.0f);
    EXPECT_EQ((switched->model->renderFlags & kDrawableTranslucent) != 0, fade != 15) << step;
  }
}

TEST_F(FallingBlockTest, ASavedBlockComesBackWithItsStateAndFloor) {
  FallingBlock* block = MakeBlock(kFallingBlockTypeCode, 2 * kUnit, 3 * kUnit, 1000);
  Finish(room_a_);
  block->SetOn(1);
  // The warning starts at step 61, so the save falls inside it. The 80 steps after the save pass
  // step 121, where the fall begins, and reach the landing.
  Step(70);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  block->SaveState(saved);
  EXPECT_EQ(saved.size(), 26 + 17);
  const int32_t timer = block->stateTimer, countdown = block->countdown, y = block->y;
  Step(80);
  ASSERT_EQ(block->state, kBlockLanded);
  // Saving left the stream at its end, so it must be rewound before loading.
  saved.Seek(0, kSeekSet);
  block->LoadState(saved);
  EXPECT_EQ(block->state, kBlockWarning);
  EXPECT_EQ(block->stateTimer, timer);
  EXPECT_EQ(block->countdown, countdown);
  EXPECT_EQ(block->y, y);
  // The fall had switched the floor off; loading has to switch it on again along with the state.
  EXPECT_EQ(map().IsFloorSegmentEnabled(block->floorSegment), 1);
  // A landed block comes back at the end of its landing animation.
  block->state = kBlockLanded;
  MemoryStream landed(kStreamReadWrite, 0, nullptr);
  block->SaveState(landed);
  landed.Seek(0, kSeekSet);
  block->LoadState(landed);
  // The state was set by hand and the landing never played here, so it is the load that moves the
  // animation to its end.
  EXPECT_TRUE(block->model->IsAnimationFinished(guest_data::kObjectFrameTime));
}

}  // namespace
}  // namespace object_test
