#pragma once
// The level object of type code 20: a falling block that starts hidden, without its floor and two units
// below its recorded place, and takes no part in interaction until it starts to fall.

#include <cstdint>

#include "game/world/objects/falling_block.h"

class HiddenFallingBlock : public FallingBlock {
 public:
  HiddenFallingBlock(int32_t type_code, World* world) : FallingBlock(type_code, world) {}

  bool Read(MemoryStream& stream) override;
  void ResolveLinks() override;
};
