/*
 * Answers a region's point, range and position queries from four edges converted once at
 * construction, with points on an edge counted as inside.
 */
#pragma once
// A static solid for region tests: an axis-aligned box in the x/y plane, in 16.16 fixed point.

#include <cmath>
#include <cstdint>

#include "game/data/region_solid.h"

namespace data_test {

class BoxSolid : public RegionSolid {
 public:
  BoxSolid(int32_t index, float x0, float y0, float x1, float y1)
      : index_(index), x0_(Fixed(x0)), y0_(Fixed(y0)), x1_(Fixed(x1)), y1_(Fixed(y1)) {}
  bool ContainsPoint2D(int32_t x, int32_t y) override { return x >= x0_ && x <= x1_ && y >= y0_ && y <= y1_; }
  // The y pair arrives upper bound first, unlike the x pair; a range that only touches the box
  // overlaps it.
  bool OverlapsRange(int32_t x0, int32_t x1, int32_t y1, int32_t y0, int32_t margin) override {
    return x0 - margin <= x1_ && x1 + margin >= x0_ && y0 - margin <= y1_ && y1 + margin >= y0_;
  }
  void GetPosition2D(int32_t* x, int32_t* y) override {
    *x = x0_ + (x1_ - x0_) / 2;
    *y = y0_ + (y1_ - y0_) / 2;
  }
  int32_t RegionIndex() const override { return index_; }

  // Rounds to nearest: 1.5f gives 98304.
  static int32_t Fixed(float f) { return static_cast<int32_t>(std::lround(f * 65536.0f)); }

 private:
  int32_t index_;
  int32_t x0_, y0_, x1_, y1_;
};

}  // namespace data_test
