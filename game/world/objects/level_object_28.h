#pragma once
// The level object of type code 28: a fixed light of negated colour that holds its read colour and ranges
// every step, whatever else changed them.

#include <cstdint>

#include "game/world/entity.h"

class Light;

inline constexpr int32_t kLevelObject28TypeCode = 28;

class LevelObject28 : public Entity {
 public:
  LevelObject28(int32_t type_code, World* world) : Entity(type_code, world) {}
  // Destroys the light.
  ~LevelObject28() override;

  // The common record and a light record. False after a data fault.
  bool Read(MemoryStream& stream) override;
  // The links, then the light into the regions that hold it.
  void ResolveLinks() override;
  void Update() override;

  // Fields in order, after the entity.
  Light* light = nullptr;  // owned
  float baseColour[4];
  float baseOuterRange;
  float baseInnerRange;
};
