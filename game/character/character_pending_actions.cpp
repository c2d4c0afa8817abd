// Operations the action classes and their handler table name whose topics are not written yet. Each
// logs once that it is missing and has no effect: a check finds nothing and returns 0, a routine leaves
// the character as it is. The topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/character_pending.h"

// Held objects, health, effects and motion routines.
void Character::SetForwardSpeed(uint8_t /*stop*/) { CHARACTER_NOT_BUILT("SetForwardSpeed"); }
void Character::StartTimedMove(int32_t /*milliseconds*/) { CHARACTER_NOT_BUILT("StartTimedMove"); }
void Character::StartEffectAtFeet() { CHARACTER_NOT_BUILT("StartEffectAtFeet"); }

// Object and world interactions.
uint8_t Character::MoveToObjectFrame() {
  CHARACTER_NOT_BUILT("MoveToObjectFrame");
  return 0;
}
void Character::FollowFallingBlock(uint8_t /*mode*/) { CHARACTER_NOT_BUILT("FollowFallingBlock"); }

// Scripted animation.
uint8_t Character::EndScriptedAnimation(int32_t /*target*/, int32_t /*argument*/) {
  CHARACTER_NOT_BUILT("EndScriptedAnimation");
  return 0;
}

// Render sync and attachment effects.
void Character::StartEffectAhead() { CHARACTER_NOT_BUILT("StartEffectAhead"); }
