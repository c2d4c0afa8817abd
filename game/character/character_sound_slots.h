#pragma once
// A sound slot kept in a character's field holds one use of it: taken when stored, given back when the
// field lets it go.

struct SoundSlot;
class World;

// Stores the slot (none allowed) and takes a use of it.
void HoldSoundSlot(SoundSlot*& field, SoundSlot* slot);
// Stops the field's sound, gives back its use and clears the field; nothing for none.
void DropSoundSlot(World* world, SoundSlot*& field);
