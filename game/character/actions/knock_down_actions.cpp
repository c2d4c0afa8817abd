/*
 * Starts the hits and falls that come from outside an exchange. The work is all done in Enter: the
 * base call comes first, then rumble, sounds, health and camera shake. Action168 is the exception,
 * since it must look behind the character to choose its variant before the base call. Several of
 * them leave a timed sound number on the character for later.
 */
#include "game/character/actions/knock_down_actions.h"

#include "game/character/character.h"
#include "game/world/world.h"

namespace {

constexpr uint32_t kFullRumble = 0x7FFF;
constexpr int32_t kRumbleMs = 200;
constexpr int32_t kPlayerFallSound = 29;  // the pending timed sound of a player's deadly fall
constexpr int32_t kDownAchievement = 8;
constexpr int32_t kEdgeSearch = 0x8000;   // 0.5
constexpr uint32_t kOverEdgeFlag = 0x800;

void AwardDown(Character& c) {
  // A character without a world simply gets no award.
  if (c.world != nullptr) c.world->AwardAchievement(kDownAchievement);
}

}  // namespace

void Action164::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  VibrateSelf(kFullRumble, kRumbleMs);
  c.PlaySound(10);
  if (c.IsKind4() != 0 || c.IsKind6() != 0) {
    c.PlaySound(99);
    c.timedSoundNumber = kPlayerFallSound;
  } else {
    c.PlaySound(98);
    AwardDown(c);
  }
}

void Action165::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  VibrateSelf(kFullRumble, kRumbleMs);
  DropSound(c.extraSound);
  c.PlaySound(8);
  if (c.IsKind4() != 0) {
    // Kind 6 takes the award branch here, while Action164 treats it like kind 4.
    c.timedSoundNumber = kPlayerFallSound;
  } else {
    AwardDown(c);
  }
}

void Action166::Enter() {
  Character& c = *character;
  CharacterAction::Enter();
  c.StartEffectAtFeet();
  c.LoseHealthPoint();
  c.PlaySound(37);
  c.ShakeCameraIfFollowed(-12000, 4, 4000, 4, 250);
}

void Action167::Enter() {
  CharacterAction::Enter();
  character->LoseHealthPoint();
  character->PlaySound(37);
}

void Action168::Enter() {
  Character& c = *character;
  // The edge search looks along the facing, so the facing is reversed for this one call and
  // restored before the base Enter.
  c.facing = -c.facing;
  const int32_t behind = c.GetDistanceToEdgeAhead(kEdgeSearch, 3);
  c.facing = -c.facing;
  // An edge behind goes over it (the second extra), none the plain knock-down (the first).
  UseVariant(behind == -1 ? 0 : 1);
  CharacterAction::Enter();
  if (variant == 1) c.actionFlags |= kOverEdgeFlag;
  // A player knocked down out of the camera's sight is not shown falling.
  if (c.IsKind4() != 0 && !c.OverlapsCameraRegion()) {
    c.timedSoundNumber = kPlayerFallSound;
    // The early return skips the rumble, the sounds and the camera shake; the timed sound is set
    // here because the later assignment is not reached.
    c.RequestAction(178);
    c.HandleDefeat();
    c.timedSoundStart = 0;
    return;
  }
  VibrateSelf(kFullRumble, kRumbleMs);
  DropSound(c.extraSound);
  if (c.IsKind4() != 0 || c.IsKind6() != 0) {
    c.PlaySound(41);
  } else if (c.IsKind7() == 0) {
    // Kind 7 goes down without either of these sounds.
    c.PlaySound(42);
  }
  if (c.IsKind4() != 0) c.timedSoundNumber = kPlayerFallSound;
  c.ShakeCameraIfFollowed(-16000, 4, -18000, 8, 250);
}

void Action169::Enter() {
  CharacterAction::Enter();
  VibrateSelf(kFullRumble, kRumbleMs);
  character->PlaySound(43);
  character->timedSoundNumber = 26;
}

void Action170::Enter() {
  CharacterAction::Enter();
  character->PlaySound(99);
}

void AddKnockDownActions(ActionClassTable& table) {
  AddActionClasses<Action164, Action165, Action166, Action167, Action168, Action169, Action170>(table);
}
