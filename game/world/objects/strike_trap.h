#pragma once
// The level object of type code 21: an animated trap that is on only while the player is in its region at
// its height, and then strikes on a cycle of 108 steps, striking down every character that takes part in
// the level's interaction as an initiator while its strike animation plays, then blocking the way for 36
// steps as a collision block two units tall. Traps of one region are staggered by their place in it.

#include <cstdint>

#include "game/world/model_entity.h"

class Light;
struct TextureSet;

inline constexpr int32_t kStrikeTrapTypeCode = 21;
inline constexpr int32_t kStrikeCycle = 108;
inline constexpr int32_t kStrikeHoldSteps = 36;

class StrikeTrap : public ModelEntity {
 public:
  StrikeTrap(int32_t type_code, World* world) : ModelEntity(type_code, world) {
    flags = kEntityInteractionTarget | kEntityNearCameraOnly;
  }
  // Deletes the light, releases and frees the texture set.
  ~StrikeTrap() override;

  // The model record, a second mesh id (-1 none), the phase (ms), the light and two texture ids; the box
  // becomes one unit by two and the block is added. False after a data fault.
  bool Read(MemoryStream& stream) override;
  void ResolveLinks() override;
  // The horizontal position itself, at half the height.
  void GetCenter(int32_t* cx, int32_t* cy) override;
  // A box 0.02 wide around x.
  void GetBox(int32_t* x0, int32_t* x1, int32_t* y0, int32_t* y1) override;
  void Update() override;
  // Strikes down a character while the strike animation plays.
  void Interact(Entity* initiator) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  // The cycle's start: the phase plus the stagger by the whole units from the region's left edge.
  int32_t CycleStart() const;

  // Fields in order, after the model entity.
  int32_t phase = 0;  // steps
  Light* light = nullptr;
  int32_t restAnimation = -1;
  int32_t strikeAnimation = -1;
  int32_t holdAnimation = -1;
  TextureSet* textureSet = nullptr;
  int32_t collisionBlock = -1;
  int32_t currentAnimation = -1;
  int32_t cycleCounter = 0;
  int32_t holdCountdown = 0;
  uint8_t struck = 0;

 private:
  void Start(int32_t animation);
};
