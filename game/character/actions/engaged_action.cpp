/*
 * Shared helpers that engaged actions call from their own Enter, Update and Exit for rumble,
 * camera shake, sounds picked by character kind, and cues timed by step count. Feedback leaves
 * through the character or, when there is one, its contact. KeepSound and DropSound form a pair: a
 * slot kept by the first needs one call of the second to give its count back.
 */
#include "game/character/actions/engaged_action.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/services/sound_manager.h"

namespace {

constexpr int32_t kShakeMilliseconds = 250;
constexpr int32_t kSwingSteps = 11;
constexpr int32_t kEarlyEffectSteps = 15;

}  // namespace

void EngagedAction::AddExtras(std::initializer_list<AnimationRef> extras) {
  for (AnimationRef ref : extras) {
    // A reference without a name is skipped, so the extras after it move up one place.
    if (const char* name = AnimationName(ref)) AddAnimation(name);
  }
}

void EngagedAction::VibrateSelf(uint32_t strength, int32_t milliseconds) {
  character->VibrateIfFollowed(strength, strength, milliseconds);
}

void EngagedAction::JoltContact(int32_t sound, int32_t sway, int32_t sway_frequency, int32_t push,
                                int32_t push_frequency) {
  Character& c = *character;
  c.PlaySound(sound);
  if (c.contact == nullptr) return;
  c.contact->VibrateIfFollowed(0x4000, 0x4000, 50);
  c.contact->ShakeCameraIfFollowed(sway, sway_frequency, push, push_frequency, kShakeMilliseconds);
}

int32_t EngagedAction::CyclePhase() const {
  const int32_t length = StepLength();
  // With a length of 30, step 70 gives 10. The length test also keeps the remainder from dividing
  // by zero.
  return length > 0 ? stepCount % length : -1;
}

// At speed 2 a time of 40 becomes step 20.
int32_t EngagedAction::StepsAtSpeed(float time) const { return SaturateToInt32(time / speed); }

void EngagedAction::EnterNearOrFar() {
  // The distance is read once, on entry; the variant does not change if the opponent moves later.
  if (character->IsOpponentFar() != 0) {
    UseVariant(1);
    speed = guest_data::kEngageFarSpeed;
  } else {
    UseVariant(0);
    speed = guest_data::kKind10SpeedFactor;
  }
  CharacterAction::Enter();
}

void EngagedAction::LoadStrikeTrail() {
  character->LoadModelData(guest_data::kStrikeTrailFileNames[character->IsKind4() != 0 ? 0 : 1]);
}

void EngagedAction::PlaySwingSoundNearEnd() {
  // A 40-step animation sounds on step 29; one shorter than 11 steps puts the target below zero.
  if (stepCount == StepLength() - kSwingSteps) character->PlaySound(character->IsKind10() != 0 ? 102 : 97);
}

int32_t EngagedAction::HitSound(bool kind7) const {
  const Character& c = *character;
  // Kinds 4 and 6 are settled first, so `kind7` has no effect on them.
  if (c.IsKind4() != 0 || c.IsKind6() != 0) return 99;
  if (kind7 && c.IsKind7() != 0) return 89;
  return c.IsKind10() != 0 ? 101 : 98;
}

void EngagedAction::UpdateEarlyAttachmentEffects() {
  // The start value 1 is passed on step 1 alone, so a caller has to run this from the first step.
  if (stepCount < kEarlyEffectSteps) character->UpdateAttachmentEffectsB(stepCount == 1 ? 1 : 0);
}

void EngagedAction::PlayAnswerHit(int32_t sound) {
  VibrateSelf();
  character->UpdateAttachmentEffects();
  character->PlaySound(sound);
}

int32_t EngagedAction::AnswerHitSound() const { return character->UsesSpecialModel() != 0 ? 85 : 100; }

bool EngagedAction::IsPlayerOnLastParry() const {
  const CharacterAction* parry = registry->GetAction(139);
  return parry != nullptr && parry->IsPlayerOnLastVariant();
}

SoundSlot* EngagedAction::KeepSound(int32_t sound) {
  SoundSlot* slot = character->PlaySound(sound);
  if (slot != nullptr) ++slot->keep_count;
  return slot;
}

void EngagedAction::DropSound(SoundSlot*& slot) {
  if (slot == nullptr) return;
  // The slot is stopped while still counted as kept, then emptied so that a second call does
  // nothing.
  character->StopSound(slot);
  --slot->keep_count;
  slot = nullptr;
}
