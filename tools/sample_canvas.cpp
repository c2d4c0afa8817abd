/*
 * Paints a picture in memory, stored row after row in one vector, and hands it over as texture
 * bytes. Bricks and borders are built from filled rectangles, and these, the grain and the discs
 * all write through Set. Painting overwrites instead of blending, so later calls cover earlier
 * ones and grain must follow the shapes it roughens.
 */
#include "tools/sample_canvas.h"

#include <algorithm>
#include <cmath>

#include "tests/support/renderer_files.h"

namespace sample_canvas {

namespace {

uint8_t Channel(Colour c, int shift) { return static_cast<uint8_t>(c >> shift); }

// A hash of the texel and the seed, from 0 to 1.
float Noise(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps, so large products and negative coordinates are well defined and
  // hash the same way on every run.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFF) / 65535.0f;
}

}  // namespace

Colour Shade(Colour colour, float factor) {
  auto scale = [&](int shift) {
    const float v = static_cast<float>(Channel(colour, shift)) * factor;
    // Clamping before the shift keeps a channel from spilling into its neighbour: 200 scaled by
    // 1.5 gives 300, stored as 255.
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
  };
  return (colour & 0xFF000000u) | scale(16) | scale(8) | scale(0);
}

Colour Mix(Colour a, Colour b, float t) {
  Colour out = 0;
  for (int shift : {24, 16, 8, 0}) {
    const float v = static_cast<float>(Channel(a, shift)) * (1.0f - t) + static_cast<float>(Channel(b, shift)) * t;
    out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
  }
  return out;
}

Canvas::Canvas(int width, int height, Colour fill)
    : width_(width), height_(height), texels_(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}

// Unlike Set this checks no bounds, so the caller must keep x and y inside the picture, as Grain
// does by clipping its loops first.
Colour Canvas::At(int x, int y) const { return texels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]; }

void Canvas::Set(int x, int y, Colour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  texels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] = colour;
}

void Canvas::Fill(int x0, int y0, int x1, int y1, Colour colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) Set(x, y, colour);
}

void Canvas::Grain(int x0, int y0, int x1, int y1, float amount, uint32_t seed) {
  // Noise from 0 to 1 is stretched to -1 to 1, so an amount of 0.12 gives factors from 0.88 to
  // 1.12. Each pass works on the current texels, so repeated passes add up.
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x)
      Set(x, y, Shade(At(x, y), 1.0f + amount * (2.0f * Noise(x, y, seed) - 1.0f)));
}

void Canvas::Border(int x0, int y0, int x1, int y1, int thickness, Colour colour) {
  Fill(x0, y0, x1, y0 + thickness, colour);
  Fill(x0, y1 - thickness, x1, y1, colour);
  Fill(x0, y0, x0 + thickness, y1, colour);
  Fill(x1 - thickness, y0, x1, y1, colour);
}

void Canvas::Disc(float cx, float cy, float radius, Colour colour) {
  const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
  const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Distance is measured from the texel's centre: a disc at (8, 8) of radius 1 covers texels 7
      // and 8 each way.
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      if (dx * dx + dy * dy <= radius * radius) Set(x, y, colour);
    }
}

void Canvas::Bricks(int x0, int y0, int x1, int y1, int w, int h, Colour brick, Colour mortar, uint32_t seed) {
  Fill(x0, y0, x1, y1, mortar);
  for (int row = 0; y0 + row * h < y1; ++row) {
    const int shift = (row % 2) * (w / 2);
    // Starting at column -1 fills the gap the shift leaves at the left: with w = 16, an odd row's
    // first brick starts at x0 - 8 and is cut at x0.
    for (int column = -1; x0 + column * w + shift < x1; ++column) {
      const int bx = x0 + column * w + shift, by = y0 + row * h;
      const Colour own = Shade(brick, 0.85f + 0.3f * Noise(column + 7, row + 3, seed));
      // The brick is inset by a texel on each side, so neighbours leave a mortar line two texels
      // wide.
      Fill(std::max(bx + 1, x0), by + 1, std::min(bx + w - 1, x1), std::min(by + h - 1, y1), own);
    }
  }
  Grain(x0, y0, x1, y1, 0.12f, seed + 1);
}

archive_builder::Bytes Canvas::Dds() const {
  return renderer_files::ArgbDds(static_cast<uint32_t>(width_), static_cast<uint32_t>(height_), texels_);
}

}  // namespace sample_canvas
