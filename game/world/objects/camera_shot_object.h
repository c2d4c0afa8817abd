#pragma once
// The level object of type code 39: a point that takes the camera when it is switched on. With an
// animated model whose animation is a camera move, the camera looks through the model's frames while the
// shot lasts; without one it frames the object. The object may ride on another entity named in its
// record. The shot ends after its focus time, counted by the world, or, without one, when the animation
// has run out; the object switches itself off once the camera follows something else.

#include <cstdint>

#include "game/world/model_entity.h"

inline constexpr int32_t kCameraShotTypeCode = 39;

class CameraShotObject : public ModelEntity {
 public:
  CameraShotObject(int32_t type_code, World* world) : ModelEntity(type_code, world) {}
  // Frees the target name.
  ~CameraShotObject() override;

  // The model record, then on-at-start, the animation and target names, and the focus, blend-in and
  // blend-out times (ms, -1 none). False after a data fault.
  bool Read(MemoryStream& stream) override;
  // Finds the target; a shot that is on at start begins here, before the level's first step.
  void ResolveLinks() override;
  // On from off: the animation plays and the camera is taken.
  void SetOn(uint8_t on) override;
  void Update() override;
  void SyncRender(Renderer* renderer) override;

  // Fields in order, after the model entity.
  int32_t animation = -1;
  char* targetName = nullptr;
  Entity* target = nullptr;
  // Steps, handed to the world's camera focus as its duration; -1: the shot ends with the animation.
  int32_t focusSteps = -1;
  int32_t blendInSteps = -1;
  int32_t blendOutSteps = -1;
};
