#pragma once
// The level object of type code 1: a region of the level. The collision map lists it as one of its static
// solids (the region table builds one region per solid), and it places two switchable wall columns, at its
// left and right edges, which the characters' motion switches on and off.

#include <cstdint>

#include "game/data/region_solid.h"
#include "game/world/entity.h"

class SolidBlock : public Entity, public RegionSolid {
 public:
  SolidBlock(int32_t type_code, World* world) : Entity(type_code, world) {}

  // The common record, whose position is the box's centre, then one word (non-zero sets the flag); both
  // wall columns are added to the collision map, disabled. False after a data fault (a record cut short,
  // or a collision map with no room for the walls).
  bool Read(MemoryStream& stream) override;

  void SetLeftWallEnabled(uint8_t on);
  void SetRightWallEnabled(uint8_t on);

  // What the region table asks of a static solid.
  bool ContainsPoint2D(int32_t px, int32_t py) override { return Entity::ContainsPoint2D(px, py); }
  bool OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) override {
    return Entity::OverlapsRange(x0, x1, y1, y0, margin);
  }
  // The box's corner.
  void GetPosition2D(int32_t* px, int32_t* py) override {
    *px = x;
    *py = y;
  }
  int32_t RegionIndex() const override { return solidIndex; }

  // Set by CollisionMap::RegisterSolid.
  int32_t solidIndex = -1;
  // The characters read it as the region's level-exit byte.
  uint8_t flag = 0;
  // Handles of the two wall columns among the collision map's blocks (the region's first and second
  // collision block).
  int32_t leftWall = -1;
  int32_t rightWall = -1;
};

// Whether b lies against a: level with it one width to a side, or in line with it one height above or
// below (within 0.01).
bool IsNearPosition(const Entity& a, const Entity& b);
