#pragma once
// What the region table asks of the collision map's static solids: each is one region, a box in the
// x/y plane (16.16 fixed point), with the list index it was registered under as its region index.

#include <cstdint>

class RegionSolid {
 public:
  virtual ~RegionSolid() = default;
  virtual bool ContainsPoint2D(int32_t x, int32_t y) = 0;
  // Whether the box overlaps [x0, x1] x [y0, y1] widened by the margin.
  virtual bool OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) = 0;
  virtual void GetPosition2D(int32_t* x, int32_t* y) = 0;
  virtual int32_t RegionIndex() const = 0;
};

// The collision map's static solid list.
struct CollisionSolidList {
  uint32_t count = 0;
  RegionSolid* const* solids = nullptr;
};
