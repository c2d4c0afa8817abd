#pragma once
// An entity that draws one animated model of the scene, named by its record; the base of the characters.

#include <cstdint>

#include "game/world/entity.h"

class AnimatedModel;

class ModelEntity : public Entity {
 public:
  ModelEntity(int32_t type_code, World* world) : Entity(type_code, world) {}

  // The common record, then the model file id (-1 none, kept either way), the drawable flag word and the
  // drawable parameter.
  bool Read(MemoryStream& stream) override;

  AnimatedModel* model = nullptr;
  int32_t modelFileId = -1;
};
