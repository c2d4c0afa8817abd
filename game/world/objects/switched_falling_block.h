#pragma once
// The level object of type code 19: a falling block whose floor is an ordinary floor that switching the
// block on and off turns on and off with it, and which fades in over 15 steps once shown.

#include <cstdint>

#include "game/world/objects/falling_block.h"

class SwitchedFallingBlock : public FallingBlock {
 public:
  SwitchedFallingBlock(int32_t type_code, World* world) : FallingBlock(type_code, world) {}

  void SetOn(uint8_t on) override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  // Shows a block that is on before the render region flags are taken.
  void OnVisibilityChanged(Renderer* renderer) override;

  void ShowWhenOn();

  // Fields in order, after the falling block.
  int32_t fadeStep = 0;
  int32_t fadeLength = 15;
};
