#pragma once
// The level object of type code 17: an animated floor piece one unit wide that opens while a character
// stands over it. A character that touches it while standing falls through it; one that jumps falls only
// while it opens. A falling block that comes to rest on it disables it for good.

#include <cstdint>

#include "game/world/model_entity.h"

class Light;
struct TextureSet;

inline constexpr int32_t kTrapDoorTypeCode = 17;

class TrapDoor : public ModelEntity {
 public:
  TrapDoor(int32_t type_code, World* world) : ModelEntity(type_code, world) {
    flags = kEntityInteractionTarget | kEntityNearCameraOnly;
  }
  // Deletes the light, releases and frees the texture set.
  ~TrapDoor() override;

  // The model record, a second mesh id (-1 none), the light and two texture ids; the box becomes one unit
  // by a half. False after a data fault.
  bool Read(MemoryStream& stream) override;
  void ResolveLinks() override;
  void Update() override;
  void OnTouch(Entity* other) override;
  // A character over it holds it open this step; every initiator is touch-tested.
  void Interact(Entity* initiator) override;
  void LoadState(Stream& stream) override;
  void SaveState(Stream& stream) override;

  // Fields in order, after the model entity.
  Light* light = nullptr;
  TextureSet* textureSet = nullptr;
  int32_t currentAnimation = -1;
  int32_t restAnimation = -1;
  int32_t startAnimation = -1;
  int32_t activeAnimation = -1;
  int32_t endAnimation = -1;
  uint8_t stoodOn = 0;
  uint8_t struck = 0;
  int32_t activeCounter = 0;

 private:
  void Start(int32_t animation);
};
