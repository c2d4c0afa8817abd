#pragma once
// The level object of type code 23: the item the character keeps. Released, it makes the character's
// attachment objects visible and awards its achievement.

#include <cstdint>

#include "game/world/objects/glowing_pickup.h"

class AttachmentPickup : public GlowingPickup {
 public:
  AttachmentPickup(int32_t type_code, World* world) : GlowingPickup(type_code, world) {}

  void SyncRender(Renderer* renderer) override;
  // (character): the character goes to the spot in front of it and takes it.
  void Activate(intptr_t character, intptr_t b, intptr_t c) override;
  void OnRelease(Character* character) override;
};
