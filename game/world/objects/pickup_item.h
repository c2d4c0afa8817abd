#pragma once
// The level object of type code 22: a consumable of one of seven kinds (health, maximum health, a
// safe-fall timer, the display switch, a harmful item and two plain collectables), counted in the level's
// results when the character that took it lets it go.

#include <cstdint>

#include "game/world/objects/glowing_pickup.h"

class PickupItem : public GlowingPickup {
 public:
  PickupItem(int32_t type_code, World* world) : GlowingPickup(type_code, world) {}

  // The pickup's record, then the kind. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The mesh a little higher, and the light with it.
  void SyncRender(Renderer* renderer) override;
  // (character): the character goes to the spot in front of it and takes it; its link fires.
  void Activate(intptr_t character, intptr_t b, intptr_t c) override;
  // Applies the kind to the character and counts it.
  void OnRelease(Character* character) override;

  int32_t kind = -1;
};
