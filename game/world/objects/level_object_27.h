#pragma once
// The level object of type code 27: a type-26 flame that also flickers a light of its own (its colour and
// ranges on two sine waves whose rates jump at random) and plays an ambient sound beside it.

#include <cstdint>

#include "game/world/objects/level_object_26.h"

class Light;

inline constexpr int32_t kLevelObject27TypeCode = 27;

class LevelObject27 : public LevelObject26 {
 public:
  LevelObject27(int32_t type_code, World* world);
  // Destroys the light through its own virtual destructor.
  ~LevelObject27() override;

  // The type-26 record and a light record; starts on a random frame and adds its sound source to the
  // level. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The links, then the light into the regions that hold it.
  void ResolveLinks() override;
  void Update() override;

  // Fields in order, after the type-26 object.
  Light* light = nullptr;  // owned
  float baseColour[4];
  float baseInnerRange;
  float baseOuterRange;
  // 16.16 frequency factors of the two waves and the values they ease toward.
  int32_t colourRate;
  int32_t colourRateTarget;
  int32_t rangeRate;
  int32_t rangeRateTarget;
};
