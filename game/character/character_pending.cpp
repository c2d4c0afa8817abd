// Operations the character's own step already calls whose topics are not written yet. Each logs once
// that it is missing and has no effect; the topic's own file replaces its entry here.

#include "game/character/character.h"
#include "game/character/character_pending.h"
#include "game/character/level_object_calls.h"

// The level objects' side of held objects and of type-18 objects.
void ReleaseHeldObject(Entity* /*object*/, Character* /*character*/) { CHARACTER_NOT_BUILT("ReleaseHeldObject"); }
void MoveHeldLight(Entity* /*object*/) { CHARACTER_NOT_BUILT("MoveHeldLight"); }
uint8_t IsInModeThree(const Entity* /*object*/) {
  CHARACTER_NOT_BUILT("IsInModeThree");
  return 0;
}
