#pragma once
// The level object of type code 25: scenery that plays one named animation of its model, once or looping,
// at the speed of its record.

#include <cstdint>

#include "game/world/model_entity.h"

inline constexpr int32_t kLevelObject25TypeCode = 25;

class LevelObject25 : public ModelEntity {
 public:
  LevelObject25(int32_t type_code, World* world);

  // The model entity's record, the animation's name (started at once), the speed (16.16), loops and
  // visible. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // Advances the animation; one that does not loop stays on its last step before the end.
  void Update() override;

  // Fields in order, after the model entity.
  float animationSpeed;
  uint8_t loops = 1;
};
