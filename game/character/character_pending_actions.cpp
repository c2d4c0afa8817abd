// Operations the action classes and their handler table name whose topics are not written yet. Each
// logs once that it is missing and has no effect: a check finds nothing and returns 0, a routine leaves
// the character as it is. The topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/character_pending.h"

// Object and world interactions.
void Character::FollowFallingBlock(uint8_t /*mode*/) { CHARACTER_NOT_BUILT("FollowFallingBlock"); }

// Render sync and attachment effects.
void Character::StartImpactEffect() { CHARACTER_NOT_BUILT("StartImpactEffect"); }
