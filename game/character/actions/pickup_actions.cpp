/*
 * Attaches an object to the character, fades its glow and lets it go, all timed by the action's
 * step count. Action173 and Action175 follow the same course with their own steps and rates;
 * Action175 also picks its animation by the kind of item held.
 */
#include "game/character/actions/pickup_actions.h"

#include "game/character/character.h"
#include "game/framework/guest_data.h"
#include "game/world/objects/glowing_pickup.h"
#include "game/world/objects/pickup_item.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kAttachmentFadeStart = 51;
constexpr int32_t kAttachmentRelease = 101;
constexpr int32_t kItemFadeStart = 24;
constexpr int32_t kItemRelease = 59;

// The glow steps act only on a held pickup.
GlowingPickup* HeldPickup(const Character& c) { return dynamic_cast<GlowingPickup*>(c.heldObject); }

}  // namespace

void Action171::Init() {
  TableAction::Init();
  // Set after the base Init, for kind 4 only.
  if (character->IsKind4()) endTransition.target = 0;
}

void Action173::Enter() {
  CharacterAction::Enter();
  character->AttachHeldObject();
  if (character->world != nullptr) character->world->PlaySound(56);
}

void Action173::Update() {
  CharacterAction::Update();
  if (stepCount == kAttachmentRelease) {
    character->DetachHeldObject();
    character->PlaySound(47);
  }
  if (stepCount >= kAttachmentFadeStart && stepCount < kAttachmentRelease) {
    if (GlowingPickup* held = HeldPickup(*character)) {
      // Falls step by step, from 50 times the rate at step 51 to 1 times at step 100; step 101
      // detaches the object.
      held->glowMix = static_cast<float>(kAttachmentRelease - stepCount) * guest_data::kHeldFadeRateA;
    }
  }
}

void Action175::Enter() {
  character->AttachHeldObject();
  const auto* item = dynamic_cast<const PickupItem*>(character->heldObject);
  // Anything held that is not a PickupItem, or nothing at all, counts as -1 and takes the first
  // animation.
  const int32_t kind = item != nullptr ? item->kind : -1;
  // A name the model lacks keeps the animation as it is.
  const char* name = AnimationName(Anim(175));
  if (kind >= 2 && kind <= 4) {
    name = AnimationName(Anim(175, 1));
  } else if (kind == 5) {
    name = AnimationName(Anim(175, 2));
  }
  SetAnimation(name, 0x13333);
  CharacterAction::Enter();
}

void Action175::Update() {
  CharacterAction::Update();
  if (stepCount == kItemFadeStart) character->PlaySound(35);
  if (stepCount >= kItemFadeStart && stepCount < kItemRelease) {
    if (GlowingPickup* held = HeldPickup(*character)) {
      // Runs from 35 times the rate at step 24 down to 1 times at step 58, just before the
      // release.
      held->glowMix = static_cast<float>(kItemRelease - stepCount) * guest_data::kHeldFadeRateB;
    }
  }
  if (stepCount == kItemRelease) character->DetachHeldObject();
}

void AddPickupActions(ActionClassTable& table) {
  AddActionClasses<Action171, Action172, Action173, Action174, Action175, Action176>(table);
}
