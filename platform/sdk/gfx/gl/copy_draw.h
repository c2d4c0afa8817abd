#pragma once
// Draws that only copy texels. A pixel stage that writes the texel one sampler holds at the interpolated
// coordinate, over triangles that cover a rectangle of whole pixels with a texel centre on every pixel
// centre, writes what a framebuffer blit of that rectangle of texels writes; GL makes the blit without
// shading a pixel, which a software rasteriser does at a small part of the cost.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gfx::gl {

struct CompiledShader;

// What a pixel stage copies: the device sampler it reads, the stage variable (a two-value coordinate) it
// reads at, and the float of its globals the texel is multiplied by (none when empty): the draw copies while
// that is one.
struct TexelCopy {
  uint32_t unit = 0;
  std::string coordinate;
  std::string scale;
};
// None when the stage does anything but write that texel as its colour.
std::optional<TexelCopy> TexelCopyOf(const CompiledShader& pixel);

// A vertex as the vertex stage left it: its clip-space position and the copy's coordinate.
struct CopyVertex {
  float x = 0, y = 0, z = 0, w = 1, u = 0, v = 0;
};

// How the vertices become triangles and where they land.
struct CopyGeometry {
  static constexpr uint32_t kQuads = 0xFFFF;  // fours of vertices, each two triangles (0 1 2, 0 2 3)
  uint32_t mode = 0;                          // GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN or kQuads
  uint32_t cull = 0;                          // GL_NONE, GL_FRONT or GL_BACK; counter-clockwise faces the front
  std::array<int32_t, 4> viewport{};          // x, y, width, height
  uint32_t target_width = 0, target_height = 0;
  uint32_t texture_width = 0, texture_height = 0;
};

// A blit's rectangles as glBlitFramebuffer takes them (x0, y0, x1, y1 in GL's window coordinates); the
// source's run backwards along an axis the copy turns over.
struct BlitRects {
  std::array<int32_t, 4> source{}, destination{};
  bool operator==(const BlitRects&) const = default;
};

// The blit the triangles make: none unless they cover one rectangle of whole pixels inside the target, all
// of it, unclipped, with the coordinate landing on texel centres one texel a pixel inside the texture.
std::optional<BlitRects> CopyRegion(const std::vector<CopyVertex>& vertices, const CopyGeometry& geometry);

}  // namespace gfx::gl
