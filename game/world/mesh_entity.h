#pragma once
// An entity that draws one static mesh of the scene, named by its record.

#include <cstdint>

#include "game/world/entity.h"

// The object record's drawable words: only these bits of the flag word are taken.
inline constexpr uint32_t kRecordDrawableFlagBits = 0x2F0;

class MeshEntity : public Entity {
 public:
  MeshEntity(int32_t type_code, World* world) : Entity(type_code, world) {}

  // The common record, then the mesh id (-1 none), the drawable flag word and the drawable parameter.
  bool Read(MemoryStream& stream) override;

  Drawable* mesh = nullptr;
};

// The two words after a mesh or model id: applied to the entity's first render object when it has one.
bool ReadRecordDrawableWords(Entity& entity, MemoryStream& stream);
