// Which draws only copy texels, texel for pixel, so that a framebuffer blit writes what they write: the pixel
// stage's translation writes one texel as it is (or times a float of its globals), and the triangles cover
// one rectangle of whole pixels with a texel centre on every pixel centre.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/copy_draw.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"

namespace {

using gfx::gl::BlitRects;
using gfx::gl::CopyGeometry;
using gfx::gl::CopyVertex;

// Put before each test shader. The sampler sits at register 3 rather than 0, so a unit that was
// merely left at its default would not pass.
constexpr const char* kGlobals = R"(
float Intensity;
float4 Tint;
sampler Source : register(s3);
)";

// Compiles each body with the real shader compiler and asks TexelCopyOf about the result. A copy
// is described by the texture unit, the varying that carries the coordinate and the name of the
// global float that scales the texel, which is empty when there is none. One float scales all four
// channels alike; four floats, swapped channels, a moved coordinate or an added value make it
// something other than a copy.
TEST(CopyDrawTest, APixelStageCopiesOnlyWhenItWritesOneTexelAsItIs) {
  struct Case {
    const char* what;
    const char* body;
    bool copies;
    const char* scale;
  };
  const Case cases[] = {
      {"the texel", "return tex2D(Source, uv);", true, ""},
      {"the texel times a float", "return tex2D(Source, uv) * Intensity;", true, "Intensity"},
      {"the texel times four floats", "return tex2D(Source, uv) * Tint;", false, ""},
      {"the texel's channels swapped", "return tex2D(Source, uv).bgra;", false, ""},
      {"a texel elsewhere", "return tex2D(Source, uv * 0.5);", false, ""},
      {"the texel plus a float", "return tex2D(Source, uv) + Intensity;", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = std::string(kGlobals) + "float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0 { " + c.body + " }\n";
    std::string error;
    const auto compiled = gfx::gl::CompileShader(text, "CopyPS", gfx::gl::ShaderStage::kPixel, &error);
    ASSERT_NE(compiled, nullptr) << error;
    const std::optional<gfx::gl::TexelCopy> copy = gfx::gl::TexelCopyOf(*compiled);
    ASSERT_EQ(copy.has_value(), c.copies);
    // The bodies that are not copies have no description to look into.
    if (!copy) continue;
    EXPECT_EQ(copy->unit, 3u);
    EXPECT_EQ(copy->coordinate, "gfx_v_TEXCOORD0");
    EXPECT_EQ(copy->scale, c.scale);
  }
  // A stage that writes depth as well as the texel is more than a copy.
  const std::string depth = std::string(kGlobals) +
                            "float4 CopyPS(float2 uv : TEXCOORD0, out float z : DEPTH) : COLOR0 { z = 0.5; return "
                            "tex2D(Source, uv); }\n";
  // The colour is the same plain texel that passes above, so the depth output alone must cause the
  // refusal.
  std::string error;
  const auto compiled = gfx::gl::CompileShader(depth, "CopyPS", gfx::gl::ShaderStage::kPixel, &error);
  ASSERT_NE(compiled, nullptr) << error;
  EXPECT_FALSE(gfx::gl::TexelCopyOf(*compiled).has_value());
}

// Clip-space corners of the whole 8 x 4 viewport and the texture places on them.
CopyVertex At(float x, float y, float u, float v, float w = 1) { return {x * w, y * w, 0, w, u, v}; }

// Each case hands CopyRegion a list of vertices with the draw state and expects either the pair of
// rectangles for a blit or nothing, which means that the draw is not a plain copy. The refusals
// each break one condition: full coverage, facing, one texel per pixel, texels inside the texture,
// or corners that are not clipped and share one w.
TEST(CopyDrawTest, TrianglesCopyWhenTheyCoverARectangleTexelForPixel) {
  // Lower left, lower right, upper right, upper left: taken in this order they run
  // counter-clockwise with y pointing up, which is the front face in GL by default.
  const CopyVertex ll = At(-1, -1, 0, 0), lr = At(1, -1, 1, 0), ur = At(1, 1, 1, 1), ul = At(-1, 1, 0, 1);
  // The first rectangle is in texels, the second in target pixels, each as x0, y0, x1, y1. A flip
  // shows in the texel rectangle, as in {0, 4, 8, 0} for the picture turned upside down.
  const BlitRects whole{{0, 0, 8, 4}, {0, 0, 8, 4}};
  struct Case {
    const char* what;
    std::vector<CopyVertex> vertices;
    // A GL primitive, or CopyGeometry::kQuads for four corners per quad.
    uint32_t mode;
    uint32_t cull;
    uint32_t texture_width, texture_height;
    std::optional<BlitRects> blit;
  };
  // Numbers behind some cases, on a viewport 8 pixels wide: u = 0.0625 is half a texel of 8, and x
  // = 0.125 falls at (0.125 + 1) / 2 * 8 = 4.5, between pixel edges. Two triangles on the same
  // half, or halves cut along different diagonals, have areas that add up to the whole rectangle
  // yet leave part of it uncovered, so the area alone cannot decide. Reversing the vertex order
  // turns the triangles' backs forward, and then culling the fronts keeps them.
  const Case cases[] = {
      {"two triangles over the viewport", {ll, lr, ur, ll, ur, ul}, GL_TRIANGLES, GL_NONE, 8, 4, whole},
      {"a strip", {ll, lr, ul, ur}, GL_TRIANGLE_STRIP, GL_BACK, 8, 4, whole},
      {"a fan", {ll, lr, ur, ul}, GL_TRIANGLE_FAN, GL_BACK, 8, 4, whole},
      {"a quad", {ll, lr, ur, ul}, CopyGeometry::kQuads, GL_NONE, 8, 4, whole},
      {"turned upside down",
       {At(-1, -1, 0, 1), At(1, -1, 1, 1), At(1, 1, 1, 0), At(-1, -1, 0, 1), At(1, 1, 1, 0), At(-1, 1, 0, 0)},
       GL_TRIANGLES, GL_NONE, 8, 4, BlitRects{{0, 4, 8, 0}, {0, 0, 8, 4}}},
      {"the same w on every corner", {At(-1, -1, 0, 0, 2), At(1, -1, 1, 0, 2), At(1, 1, 1, 1, 2), At(-1, 1, 0, 1, 2)},
       GL_TRIANGLE_FAN, GL_NONE, 8, 4, whole},
      {"the right half from the middle of a texture twice as wide",
       {At(0, -1, 0.25f, 0), At(1, -1, 0.5f, 0), At(1, 1, 0.5f, 1), At(0, 1, 0.25f, 1)}, GL_TRIANGLE_FAN, GL_NONE, 16,
       4, BlitRects{{4, 0, 8, 4}, {4, 0, 8, 4}}},
      {"one triangle: half the rectangle", {ll, lr, ur}, GL_TRIANGLES, GL_NONE, 8, 4, std::nullopt},
      {"two triangles on one half", {ll, lr, ur, ll, lr, ur}, GL_TRIANGLES, GL_NONE, 8, 4, std::nullopt},
      {"two halves cut along different diagonals", {ll, lr, ur, ll, lr, ul}, GL_TRIANGLES, GL_NONE, 8, 4,
       std::nullopt},
      {"the triangles' backs culled", {ll, ur, lr, ll, ul, ur}, GL_TRIANGLES, GL_BACK, 8, 4, std::nullopt},
      {"their fronts culled", {ll, lr, ur, ll, ur, ul}, GL_TRIANGLES, GL_FRONT, 8, 4, std::nullopt},
      {"the backs kept with their fronts culled", {ll, ur, lr, ll, ul, ur}, GL_TRIANGLES, GL_FRONT, 8, 4, whole},
      {"half a texel off", {At(-1, -1, 0.0625f, 0), At(1, -1, 1.0625f, 0), At(1, 1, 1.0625f, 1), At(-1, 1, 0.0625f, 1)},
       GL_TRIANGLE_FAN, GL_NONE, 8, 4, std::nullopt},
      {"a texture of twice the size: two texels a pixel", {ll, lr, ur, ul}, GL_TRIANGLE_FAN, GL_NONE, 16, 8,
       std::nullopt},
      {"texels beyond the texture's edge",
       {At(-1, -1, 0.5f, 0), At(1, -1, 1.5f, 0), At(1, 1, 1.5f, 1), At(-1, 1, 0.5f, 1)}, GL_TRIANGLE_FAN, GL_NONE, 8,
       4, std::nullopt},
      {"a texture place that runs along both axes",
       {At(-1, -1, 0, 0), At(1, -1, 1, 0.25f), At(1, 1, 1, 1.25f), At(-1, 1, 0, 1)}, GL_TRIANGLE_FAN, GL_NONE, 8, 8,
       std::nullopt},
      {"a corner clipped away", {At(-1, -1, 0, 0), At(1.5f, -1, 1, 0), At(1, 1, 1, 1), At(-1, 1, 0, 1)},
       GL_TRIANGLE_FAN, GL_NONE, 8, 4, std::nullopt},
      {"a corner in front of the near plane", {{-1, -1, -2, 1, 0, 0}, lr, ur, ul}, GL_TRIANGLE_FAN, GL_NONE, 8, 4,
       std::nullopt},
      {"w differing: the texture in perspective", {At(-1, -1, 0, 0, 2), lr, ur, ul}, GL_TRIANGLE_FAN, GL_NONE, 8, 4,
       std::nullopt},
      {"a vertex inside the rectangle", {ll, lr, ur, At(0, 0, 0.5f, 0.5f), ul}, GL_TRIANGLE_FAN, GL_NONE, 8, 4,
       std::nullopt},
      {"an edge between pixels", {At(-1, -1, 0, 0), At(0.125f, -1, 0.5625f, 0), At(0.125f, 1, 0.5625f, 1), ul},
       GL_TRIANGLE_FAN, GL_NONE, 8, 4, std::nullopt},
      {"points", {ll, lr, ur, ul}, GL_POINTS, GL_NONE, 8, 4, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CopyGeometry g;
    g.mode = c.mode;
    g.cull = c.cull;
    // The viewport fills the target exactly, so here no case can depend on where the viewport
    // lies; the next test moves it.
    g.viewport = {0, 0, 8, 4};
    g.target_width = 8;
    g.target_height = 4;
    g.texture_width = c.texture_width;
    g.texture_height = c.texture_height;
    EXPECT_EQ(gfx::gl::CopyRegion(c.vertices, g), c.blit);
  }
}

// The texture is 4 x 2 to match the viewport, not the 8 x 4 target, since one texel per pixel is
// judged by the pixels the quad really covers.
TEST(CopyDrawTest, TheRectangleLandsWhereTheViewportPutsItInsideTheTarget) {
  const std::vector<CopyVertex> quad = {At(-1, -1, 0, 0), At(1, -1, 1, 0), At(1, 1, 1, 1), At(-1, 1, 0, 1)};
  CopyGeometry g;
  g.mode = GL_TRIANGLE_FAN;
  g.cull = GL_NONE;
  g.viewport = {2, 1, 4, 2};
  g.target_width = 8;
  g.target_height = 4;
  g.texture_width = 4;
  g.texture_height = 2;
  // Clip-space x from -1 to 1 maps onto 2 to 2 + 4 = 6, and y onto 1 to 1 + 2 = 3. The texel
  // rectangle keeps its own origin and does not move with the viewport.
  EXPECT_EQ(gfx::gl::CopyRegion(quad, g), (BlitRects{{0, 0, 4, 2}, {2, 1, 6, 3}}));
  // A viewport reaching past the target's edge: GL would drop what lies beyond it.
  g.viewport = {6, 0, 4, 2};
  // The quad would reach x = 6 + 4 = 10 on a target 8 wide. The answer is no copy at all, not a
  // rectangle trimmed to the edge.
  EXPECT_EQ(gfx::gl::CopyRegion(quad, g), std::nullopt);
}

}  // namespace
