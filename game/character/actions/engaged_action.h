#pragma once
// What the actions of an engaged character share: the feedback on the character and its contact, the
// step tests against the animation's length, times of the game's data in steps at the action's speed,
// the sounds by kind and the sound slots an action keeps.

#include <cstdint>
#include <initializer_list>

#include "game/character/actions/table_action.h"

struct SoundSlot;

class EngagedAction : public TableAction {
 public:
  using TableAction::TableAction;

 protected:
  // Appends the extra animations in order (a set-up that depends on the kind).
  void AddExtras(std::initializer_list<AnimationRef> extras);

  // The character's own controller rumble: 0x4000 both sides for 50 ms unless told otherwise.
  void VibrateSelf(uint32_t strength = 0x4000, int32_t milliseconds = 50);
  // The sound, then the contact's rumble and camera shake (sway x, its frequency, push y, its frequency,
  // for 250 ms); the feedback needs a contact, the sound does not.
  void JoltContact(int32_t sound, int32_t sway, int32_t sway_frequency, int32_t push, int32_t push_frequency);

  // The step count within the animation's cycle; -1 while the animation has no steps.
  int32_t CyclePhase() const;
  // A time of the game's data (steps at speed 1) at this action's speed, saturated to 32 bits.
  int32_t StepsAtSpeed(float time) const;
  // The near footwork (variant 0 at the kind-10 factor) within 2.62 units of the opponent, else the far
  // one (variant 1 at its own speed); then the base Enter.
  void EnterNearOrFar();
  // The strike's trail settings: the player's file, or everyone else's.
  void LoadStrikeTrail();
  // Eleven steps before the strike's end: the swing's sound.
  void PlaySwingSoundNearEnd();
  // The sound of a hit by the character's kind; kind 7 has its own only where `kind7` says so.
  int32_t HitSound(bool kind7) const;
  // The second attachment point's effects over the first 15 steps, started on the first.
  void UpdateEarlyAttachmentEffects();
  // A hit that answers the opponent: the own rumble, the attachment effects and the sound.
  void PlayAnswerHit(int32_t sound);
  // The answer hit's sound: its own for the special model.
  int32_t AnswerHitSound() const;
  // The player took the last answer of the parry (the character's action 139).
  bool IsPlayerOnLastParry() const;

  // A sound the action keeps playing (its keep count raised); none when it did not start.
  SoundSlot* KeepSound(int32_t sound);
  // Stops a kept sound and lets go of it; nothing when the slot is empty.
  void DropSound(SoundSlot*& slot);
};
