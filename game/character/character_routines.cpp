// Small services the actions, the level objects and the motion recording call on a character: the held
// object, the attachments' visibility, health, the timed effect, effects at the feet, the kind-10
// encounter, and starting, stopping and aiming the character's motion.
#include "game/character/character.h"
#include "game/character/character_sound_slots.h"
#include "game/character/level_object_calls.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kEffectCountdownSteps = 1080;
constexpr int32_t kLostHealthWord = 11;
constexpr int32_t kHeldStaysTypeCode = 22;

}  // namespace

uint8_t Character::AttachHeldObject() {
  // Nothing in reach: nothing to take, and a held object stays held.
  if (reachObject == nullptr) return 0;
  heldObject = reachObject;
  heldObject->flags = 0;
  if (model == nullptr || heldObject->firstRenderObject == nullptr) return 0;
  return model->BindFrame(heldObject->firstRenderObject, guest_data::kHandFrameName) ? 1 : 0;
}

void Character::DetachHeldObject() {
  if (heldObject == nullptr) return;
  ReleaseHeldObject(heldObject, this);
  // A type-22 object stays in the hand.
  if (heldObject->typeCode == kHeldStaysTypeCode) return;
  if (model != nullptr) model->UnbindLastFrame();
  heldObject->SetShown(0);
  heldObject = nullptr;
}

void Character::SyncAttachmentVisibility() {
  recordOption = 1;
  if (attachment1 != nullptr) attachment1->visible = shown;
  if (attachment2 != nullptr) attachment2->visible = shown;
}

void Character::LoseHealthPoint() {
  if (maxHealth <= 0) return;
  health = WrappingSub(health, 1);
  VibrateIfFollowed(0x7FFF, 0x7FFF, 200);
  if (world != nullptr && world->stats != nullptr)
    world->stats->words[kLostHealthWord] = WrappingAdd(world->stats->words[kLostHealthWord], 1);
}

void Character::StartEffectCountdown() { effectSteps = kEffectCountdownSteps; }

void Character::StopEffectCountdown() { effectSteps = 0; }

void Character::StartEffectAtFeet() {
  if (world != nullptr) world->QueryType18Objects(x, y, nullptr);
  StartEffectAhead();
}

void Character::StartKind10Encounter() {
  PlaceAtEntity(guest_data::kEncounterEntityNames[0], 1);
  if (loopSoundSlot != nullptr) {
    DropSoundSlot(world, loopSoundSlot);
    loopSoundCountdown = -1;
  }
  Character* player = world != nullptr ? world->player : nullptr;
  if (player != nullptr) player->PlaceAtEntity(guest_data::kEncounterEntityNames[1], 1);
  Character* k = world != nullptr ? world->FindCharacterOfKind(10) : nullptr;
  if (k != nullptr) {
    k->SetShown(0);
    k->PlaceAtEntity(guest_data::kEncounterEntityNames[2], -1);
    if (player != nullptr) {
      player->opponent = k;
      player->contact = k;
    }
  }
  RemoveFromPlay();
}

void Character::StopMotion() {
  velocityX = 0;
  velocityY = 0;
  if (model != nullptr) model->motion = {guest_data::kRestValue, guest_data::kRestValue, guest_data::kRestValue};
}

void Character::SetForwardSpeed(uint8_t stop) {
  // 1/60 unit per step along the facing.
  actionVelocityX = stop != 0 ? 0 : WrappingMul(facing, 0x10000) / 60;
}

void Character::StartTimedMove(int32_t milliseconds) {
  timedMoveStartX = x;
  timedMoveStartY = y;
  timedMoveSteps = static_cast<int32_t>(int64_t{milliseconds} * 60 / 1000);
}

void Character::SetSpeedFromPreviousAction() {
  int32_t d = 0x3333;
  if (IsInModeThree(frameObject) != 0) {
    int32_t cx = 0, cy = 0;
    frameObject->GetCenter(&cx, &cy);
    d = WrappingMul(WrappingSub(cx, x), facing);
  } else {
    switch (previousAction) {
      case 20: case 21: case 22: case 23: case 25: case 26: case 111: d = 0x8000; break;
      case 27: case 28: d = -0x8000; break;
      default: d = 0x3333; break;  // 24 among them
    }
  }
  SetSpeedToCoverDistance(d);
}
