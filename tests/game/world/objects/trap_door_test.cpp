/*
 * Takes a trap door through rest, opening, active and closing, and checks who opens it, who falls
 * through and what disables it. A character above the door switches it on; the fall is a separate
 * decision made in OnTouch from the character's action and flags, and sets struck, which also puts
 * the second texture set on the model. Some tests step the whole world, others call OnTouch
 * directly so that the animation they have set is the one the door sees. A falling block resting
 * on the door takes it out of interaction altogether.
 */
#include "game/world/objects/trap_door.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

#include "game/character/action_registry.h"
#include "game/render/light.h"
#include "game/render/model/animated_model.h"
#include "game/world/objects/falling_block.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

// The actionFlags bit a walker needs to fall. With the flags at 0 the door still opens under it,
// but struck stays 0.
constexpr uint32_t kStanding = 0x10;

class TrapDoorTest : public ObjectWorldTest {
 protected:
  TrapDoor* MakeDoor(int32_t bx, int32_t by) {
    Bytes record = level_files::DrawableRecordBytes(Box("door", bx, by), Id(object_files::kTrapModelName));
    object_files::PutSigned(record, -1);
    object_files::Append(record, object_files::LightRecordBytes(0, 0, 0));
    object_files::PutSigned(record, Id("object_a.dds"));
    object_files::PutSigned(record, Id("object_b.dds"));
    return Add<TrapDoor>(kTrapDoorTypeCode, record);
  }
  // The door at (2, 1), a walker standing on it in an action of its own.
  void SetUpDoor() {
    // The door is half a unit high, so its top is at 1.5, and the walker stands there at x = 2.5,
    // over its middle.
    door_ = MakeDoor(2 * kUnit, kUnit);
    walker_ = AddCharacter(4, 2 * kUnit + kUnit / 2, kUnit + 0x8000);
    Finish(room_a_);
    SetAction(walker_, 5);
  }
  TrapDoor* door_ = nullptr;
  Character* walker_ = nullptr;
};

TEST_F(TrapDoorTest, ACharacterOverTheDoorOpensItAndItClosesOnceNobodyIsThere) {
  SetUpDoor();
  ASSERT_NE(door_, nullptr);
  EXPECT_EQ(door_->w, kUnit);
  EXPECT_EQ(door_->h, 0x8000);
  EXPECT_FLOAT_EQ(door_->light->position.x, 2.5f);
  EXPECT_FLOAT_EQ(door_->light->position.y, 1.5f);
  // Rest, start, active and end are four animations of the model.
  const int32_t animations[] = {door_->restAnimation, door_->startAnimation, door_->activeAnimation,
                                door_->endAnimation};
  for (int32_t a : animations) EXPECT_GE(a, 0);
  // Four different values: a lookup that gave the same animation for two names would pass the
  // check for 0 and above and fail here.
  EXPECT_EQ(std::set<int32_t>(std::begin(animations), std::end(animations)).size(), 4u);
  Sounds();
  Step();
  EXPECT_EQ(door_->visible, 1);
  EXPECT_EQ(door_->currentAnimation, door_->startAnimation);
  EXPECT_EQ(Sounds(), std::vector<int32_t>{7});
  // The opening and closing animations refresh the drawn door in every step.
  Draw();
  // The flag is looked at after a drawn frame and one more step, so it has to be raised anew by
  // the running animation and not be left over from the opening.
  Step();
  ASSERT_EQ(door_->currentAnimation, door_->startAnimation);
  EXPECT_NE(door_->flags & kEntityRenderChanged, 0u);
  int steps = 0;
  while (door_->currentAnimation == door_->startAnimation && steps++ < 100) Step();
  EXPECT_EQ(door_->currentAnimation, door_->activeAnimation);
  // The render parameter follows one period of the sine from the active animation's start.
  Step();
  EXPECT_EQ(door_->activeCounter, 1);
  EXPECT_NE(door_->firstRenderObject->colourScale, guest_data::kTrapRestParameter);
  const int32_t period = Entity::GetSinePeriod(0x30000);
  // The counter is now at 1 + period. If the sine repeated, the value would be that of counter 1,
  // which was just seen to differ from the rest value; so it stays at rest once the period is
  // over.
  Step(period);
  EXPECT_FLOAT_EQ(door_->firstRenderObject->colourScale, guest_data::kTrapRestParameter);
  // Off the door: the end animation, then rest.
  walker_->x = -3 * kUnit;
  Step();
  EXPECT_EQ(door_->currentAnimation, door_->endAnimation);
  EXPECT_EQ(door_->activeCounter, 0);
  Draw();
  Step();
  ASSERT_EQ(door_->currentAnimation, door_->endAnimation);
  EXPECT_NE(door_->flags & kEntityRenderChanged, 0u);
  steps = 0;
  while (door_->currentAnimation == door_->endAnimation && steps++ < 100) Step();
  EXPECT_EQ(door_->currentAnimation, door_->restAnimation);
}

TEST_F(TrapDoorTest, OnlyABoxReachingTheMiddleHoldsTheDoorOpen) {
  SetUpDoor();
  walker_->actionFlags = 0;  // nobody falls
  const struct {
    int32_t x;  // the walker's x; its box is 0 wide
    uint8_t on;
  } cases[] = {{2 * kUnit + 0x8000, 1}, {2 * kUnit + 0x8000 - 0x9999, 1}, {2 * kUnit + 0x8000 - 0x999A, 0},
               {2 * kUnit + 0x8000 + 0x9999, 1}, {2 * kUnit + 0x8000 + 0x999A, 0}};
  // The door's middle is x = 2.5 and the reach 0x9999, just under 0.6 of a unit, with the limit
  // included. The walker still holds the door at about 3.1, slightly past the door's edge at 3,
  // and one step of 1/65536 further lets it close.
  for (const auto& c : cases) {
    walker_->x = c.x;
    Step();
    EXPECT_EQ(door_->visible, c.on) << c.x;
  }
  // Below the door's top nothing stands on it.
  walker_->x = 2 * kUnit + 0x8000;
  // Two units below the door's own y, with x back over the middle, so height alone decides.
  walker_->y = kUnit - 0x20000;
  Step();
  EXPECT_EQ(door_->visible, 0);
}

TEST_F(TrapDoorTest, AStandingCharacterFallsThroughAndAJumpingOneOnlyWhileItOpens) {
  SetUpDoor();
  walker_->actionFlags = kStanding;
  const struct {
    int action;
    int32_t step_count;
    bool opening;
    bool falls;
  } cases[] = {{5, 0, false, true}, {22, 5, false, false}, {22, 1, true, false}, {22, 2, true, true},
               {34, 2, true, true},  {34, 3, false, false}, {67, 2, true, true}};
  // Action 5 falls through the active door at step 0. Actions 22, 34 and 67 fall while the start
  // animation runs and their step count has reached 2: 22 at step 1 does not, 22 at step 2 does.
  for (const auto& c : cases) {
    SetAction(walker_, c.action);
    walker_->registry->CurrentAction()->stepCount = c.step_count;
    door_->currentAnimation = c.opening ? door_->startAnimation : door_->activeAnimation;
    // Cleared for every case, since an earlier fall would otherwise make the later ones look like
    // falls too.
    door_->struck = 0;
    door_->OnTouch(walker_);
    EXPECT_EQ(door_->struck, c.falls ? 1 : 0) << c.action << " " << c.step_count;
  }
  EXPECT_EQ(door_->model->drawParam, reinterpret_cast<const TextureSubstitutionList*>(door_->textureSet));
  // Without the standing flag, or off the box, nothing falls.
  door_->struck = 0;
  // Changes one condition at a time: first the flag is missing with the place right, then the flag
  // is back and x is far off.
  walker_->actionFlags = 0;
  SetAction(walker_, 5);
  door_->OnTouch(walker_);
  walker_->actionFlags = kStanding;
  walker_->x = 10 * kUnit;
  door_->OnTouch(walker_);
  EXPECT_EQ(door_->struck, 0);
}

TEST_F(TrapDoorTest, AFallingBlockComeToRestOnTheDoorDisablesIt) {
  door_ = MakeDoor(2 * kUnit, kUnit);
  Bytes record = level_files::DrawableRecordBytes(Box("block", 2 * kUnit, kUnit + 0x8000), Id(object_files::kBlockModelName));
  object_files::PutSigned(record, -1);
  object_files::PutSigned(record, -1);
  object_files::Append(record, object_files::LightRecordBytes(0, 0, 0));
  auto* block = Add<FallingBlock>(kFallingBlockTypeCode, record);
  walker_ = AddCharacter(4, 2 * kUnit + kUnit / 2, kUnit + 0x8000);
  Finish(room_a_);
  walker_->x = -3 * kUnit;
  block->y = kUnit + 0x8000;  // come to rest on the door's top
  block->state = kBlockLanded;
  // Only a falling block in the door's column and at its height disables it.
  const uint32_t door_flags = door_->flags;
  // Has the block's exact box but is a plain Entity, so it must be turned away for its type and
  // not for its place.
  Entity plain(0, world_.get());
  plain.x = block->x;
  plain.y = block->y;
  plain.w = block->w;
  plain.h = block->h;
  door_->OnTouch(&plain);
  EXPECT_EQ(door_->flags, door_flags);
  // The first offset moves the block one column aside, the second three units up; each is undone
  // afterwards so that one coordinate at a time is wrong.
  for (const auto& [dx, dy] : {std::pair{kUnit, 0}, std::pair{0, 3 * kUnit}}) {
    block->x += dx;
    block->y += dy;
    door_->OnTouch(block);
    EXPECT_EQ(door_->flags, door_flags) << dx << " " << dy;
    block->x -= dx;
    block->y -= dy;
  }
  // The block needs the initiator flag for the step to bring it to the door, whose OnTouch then
  // clears the door's target flag.
  block->flags = kEntityInteractionTarget | kEntityInteractionInitiator;
  Step();
  EXPECT_EQ(door_->flags & kEntityInteractionTarget, 0u);
  // The same standing walker that opens the door and falls in the other tests now has no effect,
  // because the door is no longer an interaction target.
  walker_->x = 2 * kUnit + kUnit / 2;
  walker_->actionFlags = kStanding;
  SetAction(walker_, 5);
  Step();
  EXPECT_EQ(door_->visible, 0);
  EXPECT_EQ(door_->struck, 0);
}

TEST_F(TrapDoorTest, ARestoredDoorKeepsItsAnimationAndItsTexturesFollowWhetherItHadStruck) {
  SetUpDoor();
  MemoryStream before(kStreamReadWrite, 0, nullptr);
  door_->SaveState(before);
  walker_->actionFlags = kStanding;
  Step(3);
  ASSERT_EQ(door_->struck, 1);
  MemoryStream saved(kStreamReadWrite, 0, nullptr);
  door_->SaveState(saved);
  // Beyond the common 26 bytes the door's 5 fit a 4-byte animation number and the struck byte.
  EXPECT_EQ(saved.size(), 26 + 5);
  const int32_t animation = door_->currentAnimation;
  const auto* struck_textures = reinterpret_cast<const TextureSubstitutionList*>(door_->textureSet);
  ASSERT_NE(struck_textures, nullptr);
  // Back to before the fall: the plain textures again.
  before.Seek(0, kSeekSet);
  door_->LoadState(before);
  EXPECT_EQ(door_->currentAnimation, door_->restAnimation);
  EXPECT_EQ(door_->struck, 0);
  EXPECT_EQ(door_->model->drawParam, nullptr);
  saved.Seek(0, kSeekSet);
  door_->LoadState(saved);
  EXPECT_EQ(door_->currentAnimation, animation);
  EXPECT_EQ(door_->struck, 1);
  EXPECT_EQ(door_->model->drawParam, struck_textures);
}

}  // namespace
}  // namespace object_test
