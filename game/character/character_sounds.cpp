// A character's remaining per-step hooks and entity operations: the sounds it starts while in contact
// with the player, stopping the sound slots it keeps, the named model played at its feet when defeated,
// and its visibility, which brings back a character that started hidden.
#include "game/character/character.h"
#include "game/character/character_sound_slots.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"
#include "game/services/sound_manager.h"
#include "game/world/collision_map.h"
#include "game/world/level_info.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kFirstContactSound = 79;
constexpr int32_t kSecondContactSound = 92;
constexpr int32_t kContactCountdown = 266;
// In this level only the duel starts the (second) contact sound.
constexpr int32_t kDuelSoundLevel = 19;

}  // namespace

// A slot kept in a field holds one use of it.
void HoldSoundSlot(SoundSlot*& field, SoundSlot* slot) {
  field = slot;
  if (slot != nullptr) ++slot->keep_count;
}

void DropSoundSlot(World* world, SoundSlot*& field) {
  if (field == nullptr) return;
  if (world != nullptr) world->StopSound(field);
  --field->keep_count;
  field = nullptr;
}

void Character::UpdateContactSounds() {
  if (contact == nullptr || contact->kind != 4 || health <= 0 || contact->health <= 0 || world == nullptr) return;
  const bool duel_level = world->levelInfo != nullptr && world->levelInfo->index == kDuelSoundLevel;
  bool second = false;
  if (duel_level) {
    second = IsInActions115To162() != 0 && loopSoundSlot == nullptr;
  } else if (loopSoundSlot == nullptr && loopSoundCountdown == -1) {
    HoldSoundSlot(loopSoundSlot, world->PlaySound(kFirstContactSound));
    loopSoundCountdown = kContactCountdown;
  } else if (loopSoundCountdown > 0) {
    --loopSoundCountdown;
    if (loopSoundCountdown == 0) {
      // The first sound plays on; only the hold on it ends.
      if (loopSoundSlot != nullptr) --loopSoundSlot->keep_count;
      second = true;
    }
  }
  if (!second) return;
  HoldSoundSlot(loopSoundSlot, world->PlaySound(kSecondContactSound));
  loopSoundCountdown = -1;
}

void Character::StopSounds() {
  DropSoundSlot(world, exchangeSound);
  DropSoundSlot(world, extraSound);
}

void Character::Halt() { StopSounds(); }

uint8_t Character::UpdateNamedModel() {
  if (namedModel == nullptr) return 0;
  namedModel->visible = namedModelAnimation != -1 && shown != 0 ? 1 : 0;
  if (namedModelAnimation == -1) return 0;
  // A played-out animation stays on its last pose, shown while the character is.
  if (namedModel->IsAnimationFinished(guest_data::kStepToAnimationTime)) return 0;
  namedModel->Advance(guest_data::kStepToAnimationTime);
  return 1;
}

void Character::StartNamedModelAtFeet() {
  if (namedModel == nullptr || namedModelAnimation != -1 || world == nullptr || world->collisionMap == nullptr) return;
  int32_t snapped_x = x;
  int32_t snapped_y = y;
  SnapFixedToCell(&snapped_x, &snapped_y);
  int32_t cell_x = 0, cell_y = 0;
  // Only over a floor or a wall.
  const int32_t code = world->collisionMap->TestPoint(x, snapped_y, &cell_x, &cell_y, 0);
  if (code == 1 || code == -1 || code == 0) return;
  namedModel->SetLocation({IntToFloatScaleA(x), IntToFloatScaleA(snapped_y), guest_data::kCharacterDepth});
  int32_t animation = namedAnimA;
  if (previousAction == 168) animation = namedAnimB;
  if (previousAction == 169 || previousAction == 156) return;  // placed, not started
  namedModelAnimation = animation;
  namedModel->PlayAnimation(animation, guest_data::kRestValue, true);
}

void Character::SetOn(uint8_t on) {
  if (on != 0 && visible == 0) {
    if (startHidden != 0) SetShown(1);
    flags &= ~kEntityNearCameraOnly;
  }
  Entity::SetOn(on);
}
