#pragma once
// A small picture painted in code for the sample game's textures: filled rectangles, a deterministic
// grain, edges and circles, written as an uncompressed A8R8G8B8 texture file.

#include <cstdint>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_canvas {

// 0xAARRGGBB.
using Colour = uint32_t;

// The colour with each of red, green and blue scaled by `factor` (clamped to 255).
Colour Shade(Colour colour, float factor);
// From `a` (t = 0) to `b` (t = 1), alpha too.
Colour Mix(Colour a, Colour b, float t);

class Canvas {
 public:
  Canvas(int width, int height, Colour fill);

  int width() const { return width_; }
  int height() const { return height_; }
  Colour At(int x, int y) const;
  void Set(int x, int y, Colour colour);

  // The rectangle [x0, x1) x [y0, y1), clipped to the picture.
  void Fill(int x0, int y0, int x1, int y1, Colour colour);
  // Each texel of the rectangle darkened or lightened by up to `amount` (0 to 1), the same for the same
  // seed.
  void Grain(int x0, int y0, int x1, int y1, float amount, uint32_t seed);
  // A frame `thickness` texels wide just inside the rectangle.
  void Border(int x0, int y0, int x1, int y1, int thickness, Colour colour);
  // A filled disc.
  void Disc(float cx, float cy, float radius, Colour colour);
  // Bricks of w x h texels over the rectangle, every other row shifted by half a brick, with mortar
  // lines of `mortar` colour and each brick's own shade.
  void Bricks(int x0, int y0, int x1, int y1, int w, int h, Colour brick, Colour mortar, uint32_t seed);

  archive_builder::Bytes Dds() const;

 private:
  int width_, height_;
  std::vector<Colour> texels_;
};

}  // namespace sample_canvas
