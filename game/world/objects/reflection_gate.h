#pragma once
// The level object of type code 31: a gate that a collision block closes. While it is on and the player
// has not passed it, the block lets the player through only during certain player actions. When the
// player is on its left, it summons the level's double of the player as a mirror copy on the other side,
// leaves the player one health point and plays its vanishing animation; from then on the block opens only
// in the steps in which the double touches the gate.

#include <cstdint>

#include "game/world/objects/frame_effect_object.h"

class Character;

class ReflectionGate : public FrameEffectObject {
 public:
  ReflectionGate(int32_t type_code, World* world);

  // The mesh record with a smaller, alpha-blended effect, the gate's own model and the block; the box
  // becomes one unit by two. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // Switched off while on, it lets more of the player's actions pass from then on.
  void SetOn(uint8_t on) override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  // Notes the double touching it this step.
  void Interact(Entity* initiator) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  void SummonDouble(Character* player);

  // Fields in order, after the frame-effect object.
  int32_t collisionBlock = -1;
  uint8_t triggered = 0;
  uint8_t switchedOffOnce = 0;
  Drawable* model = nullptr;
  int32_t modelStep = -1;    // -1: the vanishing animation is not running
  int32_t modelLength = -1;  // steps
  Character* touchingDouble = nullptr;
};
