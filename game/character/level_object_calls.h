#pragma once
// What a character asks of the level objects it handles, whose classes are the objects' own: putting a
// held object down, moving a held object's light with it, and the falling state of a type-18 object.

#include <cstdint>

class Character;
class Entity;

// The object's release hook with the character, then its hold value back to rest; nothing for an object
// that has neither.
void ReleaseHeldObject(Entity* object, Character* character);
// The object's light to its render object's position; nothing for an object without one.
void MoveHeldLight(Entity* object);
// 1 when the object is a type-18 object in mode 3 (falling).
uint8_t IsInModeThree(const Entity* object);
// How far a falling type-18 object goes down in a step (not negative); 0 for one that is not falling.
int32_t FallingBlockDrop(const Entity* object);
