// The variant choices and the following blend time that the action classes share.
#include <bit>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/character/character_action.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/render/model/animated_model.h"

// Picks at random among the extras whose bit is set in mask. With no extras or no usable bit,
// variant and mainAnimation stay as they were rather than being reset.
void CharacterAction::ChooseRandomVariant(uint32_t mask) {
  const int32_t count = extraAnimationCount;
  if (count <= 0) return;
  // With 32 extras or more the mask needs no trimming, and shifting a 32-bit value by 32 would be
  // undefined.
  if (count < 32) mask &= (uint32_t{1} << count) - 1;
  const int n = std::popcount(mask);
  if (n == 0) return;
  int r = GameRand() % n;
  int index = 0;
  // Drops the lowest set bit until r of them are skipped: with mask 1101 in binary and r = 1, bit
  // 0 is passed over and index becomes 2.
  for (uint32_t bits = mask;; bits &= bits - 1) {
    index = std::countr_zero(bits);
    if (r-- == 0) break;
  }
  if (index < count && index < kExtraAnimationCapacity) {
    variant = index;
    mainAnimation = extraAnimations[index];
  } else {
    variant = -1;
  }
}

// Carries over only the index from the previous action; the animation comes from this action's own
// extras. An index that does not fit here gives -1 and leaves mainAnimation alone.
void CharacterAction::InheritVariant() {
  const CharacterAction* previous = registry != nullptr ? registry->GetAction(character->previousAction) : nullptr;
  const int32_t v = previous != nullptr ? previous->variant : -1;
  if (v >= 0 && v < extraAnimationCount && v < kExtraAnimationCapacity) {
    variant = v;
    mainAnimation = extraAnimations[v];
  } else {
    variant = -1;
  }
}

void CharacterAction::SetBlendFromCurrentAction() {
  if (mainAnimation == -1) return;
  const auto n = static_cast<float>(character->GetCurrentActionAnimationLength());
  const float s = character->GetCurrentActionSpeed();
  // The product is cut to a whole number before the second factor scales it.
  const auto w = static_cast<float>(static_cast<int32_t>((guest_data::kBlendFactorA * n) * s));
  blendTime = guest_data::kBlendFactorB * w;
  alternateTrack = 1;
}

bool CharacterAction::IsPlayerOnLastVariant() const {
  return character->IsKind4() != 0 && variant + 1 == extraAnimationCount;
}

int32_t Character::GetCurrentActionAnimationLength() const {
  // In steps at speed 1, truncated; 0 without an animation.
  const CharacterAction* current = registry != nullptr ? registry->CurrentAction() : nullptr;
  if (current == nullptr || current->mainAnimation == -1 || model == nullptr) return 0;
  return static_cast<int32_t>(model->GetAnimationLength(current->mainAnimation) * guest_data::kAnimationTimeToSteps);
}
