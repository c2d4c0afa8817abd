#pragma once
// The level object of type code 18, and the base of codes 19 and 20: a platform one unit wide that
// characters stand on (a floor segment of the collision map). Stepped on, bumped by a character's query
// or counted down by its own timer, it shakes and then falls, knocks down characters below it, takes
// blocks of its column that it falls onto with it, and lands on the next floor. A second mesh that stays
// at the starting place, and the block's light, show how far it has fallen while the camera is in the
// region below it.

#include <cstdint>

#include "game/world/model_entity.h"

class Light;

inline constexpr int32_t kFallingBlockTypeCode = 18;
inline constexpr int32_t kSwitchedFallingBlockTypeCode = 19;
inline constexpr int32_t kHiddenFallingBlockTypeCode = 20;

// States.
inline constexpr int32_t kBlockAtRest = 0;
inline constexpr int32_t kBlockShaking = 1;
inline constexpr int32_t kBlockWarning = 2;  // shaking before the fall
inline constexpr int32_t kBlockFalling = 3;
inline constexpr int32_t kBlockLanded = 4;

class FallingBlock : public ModelEntity {
 public:
  FallingBlock(int32_t type_code, World* world);
  ~FallingBlock() override;

  // The model record, the countdown (ms, negative never), the ground mesh id (-1 none) and the light;
  // the position snaps to whole units, the box becomes one unit by a quarter and the floor segment is
  // added. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The region below and the light's place in it.
  void ResolveLinks() override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;
  // A character stands on it, or one below is in its way while it falls; a falling block of its column
  // falls onto it.
  void Interact(Entity* initiator) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;
  // From the world's query with a character's point: (x, y, near); near within 1.5 starts the fall,
  // anything else shakes a block at rest.
  void Activate(intptr_t px, intptr_t py, intptr_t near) override;

  // The slot after the entity's: a block at rest or shaking starts shaking before its fall.
  virtual void StartFalling();

  bool IsFalling() const { return state == kBlockFalling; }
  // How far the block goes down in a step at its fall speed (not negative).
  int32_t CurrentDrop() const;
  void PlayStateAnimation();

  // Fields in order, after the model entity.
  int32_t state = kBlockAtRest;
  int32_t stateTimer = 0;
  int32_t fallSpeed = 0;  // 16.16 per step, negative while falling
  int32_t floorSegment = -1;
  int32_t countdown = 0;  // steps; negative: never
  Drawable* groundMesh = nullptr;
  Light* light = nullptr;  // owned
  float baseColour[4] = {};
  Entity* groundRegion = nullptr;
  int32_t startY = 0;
  int32_t restAnimation = -1;
  int32_t shakeAnimation = -1;
  int32_t landedAnimation = -1;

 protected:
  void SetFloorEnabled(uint8_t on);

 private:
  // The effects at the block's edges, by the whole units from its region's left edge; the landing uses
  // the two at its floor only.
  void StartEdgeEffects(int32_t duration, bool floor_only);
  // Shaking (state 1 or 2) for one step; true once the state's time is up.
  bool Shake(float limit);
  void BeginFall();
};
