/*
 * Plays out the end of an exchange of blows for both sides. Enter overrides choose variant and
 * blend before the base Enter, then add sounds, health loss and flags on top of it. The two
 * characters are coupled through their opponent pointers: Action160 waits until the opponent is in
 * 163 before it requests the fall 161, and Action161 reads the opponent's action and variant to
 * pick its fall. Action163 finally drops the pointer on its own side.
 */
#include "game/character/actions/hit_outcome_actions.h"

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"

namespace {

constexpr float kHitBlendUnits = 125.0f;
constexpr int32_t kSlowDistance = 0x18000;  // 1.5
constexpr int32_t kFallSoundBeforeEnd = 16;
constexpr int32_t kClosingSoundStep = 39;

// The fall's sound and the timed sound after it, by kind; `sound` false skips only the sound.
void PlayFallSounds(Character& c, bool sound, int32_t other_sound) {
  int32_t number = other_sound;
  int32_t timed = 18;
  if (c.IsKind4() != 0) {
    number = 43;
    timed = 26;
  } else if (c.IsKind6() != 0) {
    number = 43;
    timed = -1;
  } else if (c.UsesSpecialModel() != 0) {
    number = 42;
    timed = -1;
  }
  if (sound) c.PlaySound(number);
  // The value -1 leaves a timed sound set earlier as it is, so kind 6 and the special model add
  // none of their own.
  if (timed != -1) c.timedSoundNumber = timed;
}

}  // namespace

void HitAction::BeginHit() {
  Character& c = *character;
  // Coming from 118 the hit cuts in without a blend. Both hits call BeginHit before the base
  // Enter.
  blendTime = c.previousAction == 118 ? 0.0f : kHitBlendUnits * guest_data::kBlendUnit;
  alternateTrack = 1;
  // The contact only fills an empty place; an opponent already set is kept.
  if (c.opponent == nullptr) c.opponent = c.contact;
  if (c.opponent != nullptr && c.IsFacingTowards(c.opponent) == 0) TurnAround();
}

void Action158::Update() {
  CharacterAction::Update();
  // The half is an integer division: with a length of 21 it is 10, so the flag is set from step 11
  // on.
  if (stepCount > StepLength() / 2) character->actionFlags |= kActionBackwards;
}

void Action159::Init() {
  TableAction::Init();
  // Starting at 1 gives a kind-7 character a random variant on its first hit; Enter then flips it
  // to 0, so the second hit takes the special animation.
  alternation = 1;
  specialAnimation = character->FindAnimation(AnimationName(Anim(159, 4)));
  slowed = 0;
}

void Action159::Enter() {
  Character& c = *character;
  BeginHit();
  if (c.IsKind7() != 0 && alternation == 0) {
    // A model without the special animation keeps the one it has.
    if (specialAnimation != -1) mainAnimation = specialAnimation;
  } else {
    ChooseRandomVariant(c.opponent != nullptr ? static_cast<uint32_t>(c.GetVariantValue()) : 0xFFFFFFFFu);
  }
  slowed = 0;
  alternation = (alternation + 1) % 2;
  CharacterAction::Enter();
  c.LoseHealthPoint();
  c.PlaySound(10);
  c.PlaySound(HitSound(true));
  c.hitsTaken = WrappingAdd(c.hitsTaken, 1);
}

void Action159::Update() {
  Character& c = *character;
  // The slowed speed holds for the base Update alone. The own speed is put back afterwards, so the
  // slowing has to be applied again on each step.
  const float own_speed = speed;
  if (specialAnimation != -1 && mainAnimation == specialAnimation &&
      stepCount >= StepsAtSpeed(guest_data::kHitSlowStartTime)) {
    // Once the opponent has come within 1.5, slowed stays set until the next Enter, even if the
    // distance grows again.
    if (c.GetOpponentDistance() < kSlowDistance) slowed = 1;
    if (slowed != 0) {
      speed = guest_data::kDefaultBlendTime;
      c.StopMotion();
    }
  }
  CharacterAction::Update();
  speed = own_speed;
  UpdateEarlyAttachmentEffects();
}

void Action159::Exit() {
  CharacterAction::Exit();
  // This comes before the opponent check, so that 163 replaces whatever follow-up it leaves
  // pending.
  character->RequestSpecialFollowUp();
  // An opponent gone in the meantime leaves nothing to stand against: the closing move follows.
  if (character->opponent == nullptr) ReplacePendingAction(163);
}

void Action160::Enter() {
  BeginHit();
  CharacterAction::Enter();
  character->PlaySound(10);
  character->PlaySound(HitSound(false));
}

void Action160::Update() {
  CharacterAction::Update();
  const Character* o = character->opponent;
  // Checked on each step, so the loser falls only after the opponent has gone into its closing
  // move.
  if (o != nullptr && o->GetCurrentActionId() == 163) character->RequestAction(161);
  UpdateEarlyAttachmentEffects();
}

void Action160::Exit() {
  CharacterAction::Exit();
  character->health = 0;
}

void Action161::Enter() {
  Character& c = *character;
  attachmentEffects = 1;
  const Character* o = c.opponent;
  if (o != nullptr && o->GetCurrentActionId() == 135) {
    // The opponent's variant 0 asks for 2 here and 1 asks for 3. Variant 3 runs without attachment
    // effects and is the one that Exit sends on to 182.
    UseVariant(WrappingAdd(o->GetCurrentActionVariant(), 2));
    c.defeatMark = 1;
    attachmentEffects = variant == 2 ? 1 : 0;
  } else if (c.previousAction == 160) {
    UseVariant(0);
  } else {
    UseVariant(1);
    attachmentEffects = 0;
  }
  CharacterAction::Enter();
  VibrateSelf(0x7FFF, 200);
  // Variant 1 skips the fall sound, yet the timed sound is still set.
  PlayFallSounds(c, variant != 1, c.IsKind10() != 0 ? 76 : 42);
  if (c.UsesSpecialModel() != 0) c.HandleDefeat();
}

void Action161::Update() {
  CharacterAction::Update();
  if (attachmentEffects != 0) UpdateEarlyAttachmentEffects();
  // An exact match plays the sound once: with a length of 60 it comes at step 44.
  if (stepCount == StepLength() - kFallSoundBeforeEnd) character->PlaySound(82);
}

void Action161::Exit() {
  // The fall after a long finishing blow ends on the ground.
  if (variant == 3) {
    character->HandleDefeat();
    ReplacePendingAction(182);
  }
  CharacterAction::Exit();
}

void Action162::Enter() {
  CharacterAction::Enter();
  VibrateSelf(0x7FFF, 200);
  PlayFallSounds(*character, true, 42);
}

void Action162::Update() {
  CharacterAction::Update();
  if (character->previousAction != 175) UpdateEarlyAttachmentEffects();
  if (stepCount == StepLength() - kFallSoundBeforeEnd) character->PlaySound(82);
}

void Action163::Enter() {
  Character& c = *character;
  UseVariant(0);
  if (c.UsesSpecialModel() != 0 && c.opponent != nullptr && c.opponent->health == 0) UseVariant(1);
  CharacterAction::Enter();
  c.actionFlags |= kActionSideMark;
}

void Action163::Update() {
  CharacterAction::Update();
  // Enter sets the mark by hand. It is taken away at step 39 only when the action's own flags do
  // not ask for it.
  if ((flags & kActionSideMark) == 0 && stepCount == kClosingSoundStep) {
    character->actionFlags &= ~kActionSideMark;
    character->PlaySound(47);
  }
}

void Action163::Exit() {
  CharacterAction::Exit();
  character->freshFlag = 0;
  character->opponent = nullptr;
}

void AddHitOutcomeActions(ActionClassTable& table) {
  AddActionClasses<Action158, Action159, Action160, Action161, Action162, Action163>(table);
}
