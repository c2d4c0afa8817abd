// The drawing back end, headless through EGL: pictures of small scenes drawn through the device and the
// effect library, compared with checked-in PNGs.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/shader_compiler.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"
#include "tests/sdk/gfx/drawing_fixture.h"
#include "tests/sdk/gfx/golden_image.h"
#include "tests/support/renderer_files.h"

namespace {

using drawing_test::kColourFormat;
using drawing_test::kEffectText;
using drawing_test::kSize;
using Vertex = drawing_test::Vertex;

class GfxDrawingTest : public drawing_test::DrawingFixture {
 protected:
  // With depth tests on, a near red triangle and then a far green one drawn over it, which stays behind it.
  golden::Image DrawNearThenFarTriangle();
};

TEST_F(GfxDrawingTest, AClearedTargetIsTheClearColour) {
  ClearTo(0xFF3366CC);
  const golden::Image image = Present();
  ASSERT_EQ(image.width, kSize);
  EXPECT_EQ(golden::Pixel(image, 0, 0), 0x3366CCFFu);
  EXPECT_EQ(golden::Pixel(image, kSize - 1, kSize - 1), 0x3366CCFFu);
  EXPECT_TRUE(golden::Matches(image, "cleared"));
}

TEST_F(GfxDrawingTest, ARectangleClearTouchesOnlyItsRectangle) {
  ClearTo(0xFF000000);
  const GfxRect rect{4, 8, 12, 16};
  Gfx_Clear(device_, 1, &rect, kGfxClearTarget0, 0xFFFFFFFF, 1.0f, 0);
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 4, 8), 0xFFFFFFFFu);   // rows run top first, as the rectangle's
  EXPECT_EQ(golden::Pixel(image, 11, 15), 0xFFFFFFFFu);
  EXPECT_EQ(golden::Pixel(image, 12, 15), 0x000000FFu);
  EXPECT_EQ(golden::Pixel(image, 11, 16), 0x000000FFu);
}

TEST_F(GfxDrawingTest, ATexturedQuadShowsItsTextureTheRightWayUp) {
  // 4 x 4 texels: red top-left quarter, green top-right, blue bottom-left, white bottom-right.
  GfxTexture* texture = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
  ASSERT_NE(texture, nullptr);
  uint32_t* texels = reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0));
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      texels[y * 4 + x] = y < 2 ? (x < 2 ? 0xFFFF0000 : 0xFF00FF00) : (x < 2 ? 0xFF0000FF : 0xFFFFFFFF);
  ClearTo(0xFF000000);
  PointSampling();
  Draw("Textured", Quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0xFFFFFFFF), texture);
  Gfx_SetTexture(device_, 0, nullptr);
  Gfx_Resource_Release(texture);  // the frame keeps what it drew with until it is shown
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 10, 10), 0xFF0000FFu);  // top-left of the quad
  EXPECT_EQ(golden::Pixel(image, 21, 10), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 10, 21), 0x0000FFFFu);
  EXPECT_EQ(golden::Pixel(image, 2, 2), 0x000000FFu);
  EXPECT_TRUE(golden::Matches(image, "textured_quad"));
}

TEST_F(GfxDrawingTest, ARectangleListFillsEachRectangleFromItsThreeCorners) {
  // One draw of two rectangles, each given by its top-left, top-right and bottom-left corners; the fourth
  // corner's colour and texture coordinate are worked out as well as its place. 2 x 2 texels: a white
  // column, then red over blue. The left half of the frame is a grey darkening downwards (white texels),
  // the right half red over blue.
  GfxTexture* texture = Gfx_CreateTexture(2, 2, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
  ASSERT_NE(texture, nullptr);
  uint32_t* texels = reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0));
  texels[0] = texels[2] = 0xFFFFFFFF;
  texels[1] = 0xFFFF0000;
  texels[3] = 0xFF0000FF;
  const std::vector<Vertex> rectangles = {
      {-1, 1, 0.5f, 0xFFF0F0F0, 0.25f, 0.25f}, {0, 1, 0.5f, 0xFFF0F0F0, 0.25f, 0.25f},
      {-1, -1, 0.5f, 0xFF101010, 0.25f, 0.25f},
      {0, 1, 0.5f, 0xFFFFFFFF, 0.5f, 0}, {1, 1, 0.5f, 0xFFFFFFFF, 1, 0}, {0, -1, 0.5f, 0xFFFFFFFF, 0.5f, 1}};
  ClearTo(0xFF00FF00);
  PointSampling();
  Draw("Textured", rectangles, texture, kGfxRectList);
  Gfx_SetTexture(device_, 0, nullptr);
  Gfx_Resource_Release(texture);
  const golden::Image image = Present();
  // Grey at a row's centre: 240 at the top edge to 16 at the bottom.
  auto grey = [](uint32_t y) {
    const auto v = static_cast<uint32_t>(240.0f - 224.0f * (static_cast<float>(y) + 0.5f) / 32.0f + 0.5f);
    return v << 24 | v << 16 | v << 8 | 0xFF;
  };
  struct Case {
    uint32_t x, y, rgba;
  };
  const Case cases[] = {
      {1, 1, grey(1)},       {14, 1, grey(1)},      {1, 30, grey(30)},     {14, 30, grey(30)},
      {17, 1, 0xFF0000FFu},  {30, 1, 0xFF0000FFu},  {17, 30, 0x0000FFFFu}, {30, 30, 0x0000FFFFu},
  };
  for (const Case& c : cases) {
    const uint32_t got = golden::Pixel(image, c.x, c.y);
    for (int shift = 8; shift < 32; shift += 8)
      EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(c.rgba >> shift & 0xFF), 3)
          << "at " << c.x << ", " << c.y << ": " << std::hex << got;
  }
}

TEST_F(GfxDrawingTest, BlockCompressedTexturesDecodeTheirColoursAndAlpha) {
  // Colour only, two blocks side by side: red over green (index 0 for the top rows, 1 for the bottom ones),
  // then blue.
  GfxTexture* colour = Gfx_CreateTexture(8, 4, 1, 1, 0, kGfxFormatDxt1, 0, 0);
  const uint8_t colour_block[16] = {0x00, 0xF8, 0xE0, 0x07, 0x00, 0x00, 0x55, 0x55,
                                    0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Interpolated alpha in its six-step form (first end below the second), whose indices 6 and 7 mean
  // clear and opaque: white, opaque on top (7) and clear below (6).
  GfxTexture* alpha = Gfx_CreateTexture(4, 4, 1, 1, 0, kGfxFormatDxt5, 0, 0);
  uint8_t alpha_block[16] = {0, 255};
  uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) bits |= uint64_t{i < 8 ? 7u : 6u} << (3 * i);
  for (int i = 0; i < 6; ++i) alpha_block[2 + i] = static_cast<uint8_t>(bits >> (8 * i));
  const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  std::memcpy(alpha_block + 8, white, 8);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(alpha, nullptr);
  std::memcpy(Gfx_GetLevelData(colour, 0), colour_block, sizeof colour_block);
  std::memcpy(Gfx_GetLevelData(alpha, 0), alpha_block, sizeof alpha_block);
  ClearTo(0xFF000000);
  PointSampling();
  Draw("Textured", Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF), colour);
  Gfx_SetAlphaBlendEnable(device_, 1);
  Gfx_SetSrcBlend(device_, 6);
  Gfx_SetDestBlend(device_, 7);
  Draw("Textured", Quad(0, -1, 1, 1, 0.5f, 0xFFFFFFFF), alpha);
  Gfx_Resource_Release(colour);
  Gfx_Resource_Release(alpha);
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 2, 4), 0xFF0000FFu);   // the left half of the quad is the first block
  EXPECT_EQ(golden::Pixel(image, 2, 28), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 9, 16), 0x0000FFFFu);   // the right half the second, from its first column
  EXPECT_EQ(golden::Pixel(image, 24, 4) >> 8, 0xFFFFFFu);
  EXPECT_EQ(golden::Pixel(image, 24, 28) >> 8, 0x000000u);
}

golden::Image GfxDrawingTest::DrawNearThenFarTriangle() {
  ClearTo(0xFF000000);
  Gfx_SetZEnable(device_, 1);
  Gfx_SetZWriteEnable(device_, 1);
  Gfx_SetZFunc(device_, 3);  // less or equal
  Draw("Colour", {{-0.8f, -0.8f, 0.2f, 0xFFFF0000, 0, 0}, {-0.8f, 0.6f, 0.2f, 0xFFFF0000, 0, 0},
                  {0.6f, -0.8f, 0.2f, 0xFFFF0000, 0, 0}});
  Draw("Colour", {{-0.6f, -0.6f, 0.7f, 0xFF00FF00, 0, 0}, {-0.6f, 0.8f, 0.7f, 0xFF00FF00, 0, 0},
                  {0.8f, 0.8f, 0.7f, 0xFF00FF00, 0, 0}});
  return Present();
}

TEST_F(GfxDrawingTest, TheNearerTriangleHidesTheFartherWhereverTheyOverlap) {
  const golden::Image image = DrawNearThenFarTriangle();
  EXPECT_EQ(golden::Pixel(image, 8, 16), 0xFF0000FFu);   // both cover it: the near one shows
  EXPECT_EQ(golden::Pixel(image, 12, 4), 0x00FF00FFu);   // only the far one
  EXPECT_TRUE(golden::Matches(image, "depth_tested"));
}

// A viewport that gives its depths high to low (as the renderer's does: 1, then 0) bounds the range the
// device writes and keeps depth growing with z: the nearer triangle still hides the farther.
TEST_F(GfxDrawingTest, AViewportGivenItsDepthsHighToLowKeepsTheNearerTriangleInFront) {
  GfxViewport turned{0, 0, kSize, kSize, 1, 0};
  Gfx_SetViewport(device_, &turned);
  const golden::Image image = DrawNearThenFarTriangle();
  EXPECT_EQ(golden::Pixel(image, 8, 16), 0xFF0000FFu);
  EXPECT_EQ(golden::Pixel(image, 12, 4), 0x00FF00FFu);
}

TEST_F(GfxDrawingTest, AlphaBlendingMixesByTheSourceAlpha) {
  ClearTo(0xFFFF0000);
  Gfx_SetAlphaBlendEnable(device_, 1);
  Gfx_SetSrcBlend(device_, 6);
  Gfx_SetDestBlend(device_, 7);
  Draw("Colour", Quad(-1, -1, 0, 1, 0.5f, 0x800000FF));  // half-covering blue over the left half
  const golden::Image image = Present();
  const uint32_t mixed = golden::Pixel(image, 4, 16);
  EXPECT_NEAR(static_cast<int>(mixed >> 24), 127, 2);
  EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 128, 2);
  EXPECT_EQ(golden::Pixel(image, 28, 16), 0xFF0000FFu);
  EXPECT_TRUE(golden::Matches(image, "alpha_blended"));
}

TEST_F(GfxDrawingTest, TheAlphaTestDiscardsWhatFailsItsComparison) {
  // The same shaders drawn with the test off, on, and off again in one frame.
  ClearTo(0xFF000000);
  Gfx_SetAlphaFunc(device_, 4);  // greater
  Gfx_SetAlphaRef(device_, 0x80);
  Draw("Colour", Quad(-1, -1, 0, 0, 0.5f, 0x40FFFFFF));  // the lower left, untested
  Gfx_SetAlphaTestEnable(device_, 1);
  Draw("Colour", Quad(-1, 0, 0, 1, 0.5f, 0x40FFFFFF));   // the upper left fails
  Draw("Colour", Quad(0, 0, 1, 1, 0.5f, 0xC0FFFFFF));    // the upper right passes
  Gfx_SetAlphaTestEnable(device_, 0);
  Draw("Colour", Quad(0, -1, 1, 0, 0.5f, 0x40FF0000));   // the lower right, untested
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 4, 8), 0x000000FFu);
  EXPECT_EQ(golden::Pixel(image, 28, 8) >> 8, 0xFFFFFFu);
  EXPECT_EQ(golden::Pixel(image, 4, 24) >> 8, 0xFFFFFFu);
  EXPECT_EQ(golden::Pixel(image, 28, 24) >> 8, 0xFF0000u);
}

TEST_F(GfxDrawingTest, BufferDrawsReadFromTheirStreamOffsetStartAndBaseVertex) {
  // Red quads first, then the green ones the draws are to reach past them.
  std::vector<Vertex> vertices = Quad(-1, -1, 1, 1, 0.5f, 0xFFFF0000);
  const std::vector<Vertex> left = Quad(-1, -1, 0, 1, 0.5f, 0xFF00FF00), right = Quad(0, -1, 1, 1, 0.5f, 0xFF0000FF);
  vertices.insert(vertices.end(), left.begin(), left.end());
  vertices.insert(vertices.end(), right.begin(), right.end());
  const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(Vertex));
  GfxVertexBuffer* buffer = Gfx_CreateVertexBuffer(bytes, 0, 0);
  GfxIndexBuffer* indices = Gfx_CreateIndexBuffer(8 * 2, 0, kGfxFormatIndex16, 0);
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(indices, nullptr);
  std::memcpy(buffer->bytes.data(), vertices.data(), bytes);
  const uint16_t list[8] = {9, 9, 0, 1, 2, 3, 4, 5};  // the draw starts at index 2
  std::memcpy(indices->bytes.data(), list, sizeof list);
  if (!effect_) effect_ = MakeEffect(kEffectText);
  ASSERT_NE(effect_, nullptr);
  ClearTo(0xFF000000);
  Gfx_SetVertexDeclaration(device_, declaration_);
  ASSERT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName("Colour")), kGfxOk);
  uint32_t passes = 0;
  ASSERT_EQ(effect_->Begin(&passes, 0), kGfxOk);
  effect_->BeginPass(0);
  // The stream starts 3 vertices in and the draw 3 more: the left quad.
  Gfx_SetStreamSource(device_, 0, buffer, 3 * sizeof(Vertex), sizeof(Vertex));
  Gfx_DrawVertices(device_, kGfxTriangleList, 3, 6);
  // Indices from 2, each plus the base vertex 12: the right quad.
  Gfx_SetStreamSource(device_, 0, buffer, 0, sizeof(Vertex));
  Gfx_SetIndices(device_, indices);
  Gfx_DrawIndexedVertices(device_, kGfxTriangleList, 12, 2, 6);
  effect_->EndPass();
  effect_->End();
  Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
  Gfx_SetIndices(device_, nullptr);
  Gfx_Resource_Release(buffer);
  Gfx_Resource_Release(indices);
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 8, 16), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 24, 16), 0x0000FFFFu);
}

TEST_F(GfxDrawingTest, TheStencilLetsDrawOnlyWhereAnEarlierDrawMarked) {
  Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth | kGfxClearStencil, 0xFF000000, 1.0f, 0);
  Gfx_SetRenderState(device_, kGfxRsStencilEnable, 1);
  // Mark the left half with 1 (no colour), then draw everywhere the mark is.
  Gfx_SetRenderState(device_, kGfxRsStencilFunc, 7);  // always
  Gfx_SetRenderState(device_, kGfxRsStencilPass, 2);  // replace
  Gfx_SetRenderState(device_, kGfxRsStencilRef, 1);
  Gfx_SetColorWriteEnable(device_, 0);
  Draw("Colour", Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF));
  Gfx_SetColorWriteEnable(device_, 0xF);
  Gfx_SetRenderState(device_, kGfxRsStencilFunc, 2);  // equal
  Gfx_SetRenderState(device_, kGfxRsStencilPass, 0);  // keep
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 8, 16), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 24, 16), 0x000000FFu);
}

TEST_F(GfxDrawingTest, TheColourWriteMaskAndTheGammaRampShapeThePicture) {
  ClearTo(0xFF000000);
  Gfx_SetColorWriteEnable(device_, 0x1);  // red only
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0x80FFFFFF));
  Gfx_SetColorWriteEnable(device_, 0xF);
  GfxGammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<uint16_t>((255 - i) * 257);  // red turned over
    ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 257);
  }
  Gfx_SetGammaRamp(device_, 0, &ramp);
  const uint32_t pixel = golden::Pixel(Present(), 16, 16);
  EXPECT_EQ(pixel >> 24, 0u);               // red written as 255, shown through the ramp as 0
  EXPECT_EQ((pixel >> 8) & 0xFFFF, 0u);     // green and blue kept from the clear
  EXPECT_EQ(pixel & 0xFF, 0xFFu);           // and alpha
}

TEST_F(GfxDrawingTest, ARenderTargetResolvedIntoATextureDrawsAsThatTexture) {
  // A small target gets a green quad on blue, is resolved into a texture, and the texture fills the frame.
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* target = Gfx_CreateEdramSurface(16, 16, kColourFormat, 0, &at);
  GfxTexture* texture = Gfx_CreateTexture(16, 16, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(texture, nullptr);
  GfxSurface* back = nullptr;
  GfxSurface* depth = nullptr;
  DrawInto(target, &back, &depth);
  GfxViewport small{0, 0, 16, 16, 0, 1};
  Gfx_SetViewport(device_, &small);
  Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, 0xFF0000FF, 1.0f, 0);
  Draw("Colour", Quad(-1, 0, 0, 1, 0.5f, 0xFF00FF00));  // the top-left quarter
  Gfx_Resolve(device_, 0, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);

  const golden::Image image = ShowOnTheFrame(texture, back, depth);
  EXPECT_EQ(golden::Pixel(image, 4, 4), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 28, 28), 0x0000FFFFu);
  EXPECT_TRUE(golden::Matches(image, "resolved_target"));
  Gfx_Resource_Release(back);
  Gfx_Resource_Release(depth);
  Gfx_Resource_Release(target);
  Gfx_Resource_Release(texture);
}

// A resolve that clears its surface after may hand the surface's storage to the texture instead of copying:
// either way the texture holds what the surface held, and the surface then holds the clear, or, when the
// resolve does not clear, what it held, for more to be drawn over.
TEST_F(GfxDrawingTest, AResolvedTextureHoldsWhatItsSurfaceHeldAndTheSurfaceTheResolvesClearOrItself) {
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* target = Gfx_CreateEdramSurface(kSize, kSize, kColourFormat, 0, &at);
  GfxTexture* first = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  GfxTexture* second = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  GfxSurface* back = nullptr;
  GfxSurface* depth = nullptr;
  const float yellow[4] = {1, 1, 0, 1};
  struct Case {
    const char* what;
    uint32_t flags;
    uint32_t ground;  // the surface's clear, a colour of each case's own
    bool cleared;
  };
  // Twice over, so that storage handed over in one frame is drawn into in the next.
  const Case cases[] = {{"cleared", kGfxResolveClearColour, 0xFF0000FF, true},
                        {"kept", 0, 0xFF000080, false},
                        {"cleared again", kGfxResolveClearColour, 0xFF008080, true},
                        {"kept again", 0, 0xFF800080, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t ground = c.ground << 8 | 0xFF;
    DrawInto(target, &back, &depth);
    Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, c.ground, 1.0f, 0);
    Draw("Colour", Quad(-1, 0, 0, 1, 0.5f, 0xFF00FF00));  // a green top-left quarter
    Gfx_Resolve(device_, c.flags, nullptr, first, nullptr, 0, 0, yellow, 0, 0, nullptr);
    Draw("Colour", Quad(0, -1, 1, 0, 0.5f, 0xFFFF0000));  // then red over the bottom-right quarter
    Gfx_Resolve(device_, 0, nullptr, second, nullptr, 0, 0, nullptr, 0, 0, nullptr);
    const golden::Image shown_first = ShowOnTheFrame(first, back, depth);
    EXPECT_EQ(golden::Pixel(shown_first, 4, 4), 0x00FF00FFu);
    EXPECT_EQ(golden::Pixel(shown_first, 28, 4), ground);
    const golden::Image shown_second = ShowOnTheFrame(second, back, depth);
    EXPECT_EQ(golden::Pixel(shown_second, 4, 4), c.cleared ? 0xFFFF00FFu : 0x00FF00FFu);
    EXPECT_EQ(golden::Pixel(shown_second, 28, 4), c.cleared ? 0xFFFF00FFu : ground);
    EXPECT_EQ(golden::Pixel(shown_second, 28, 28), 0xFF0000FFu);
    Gfx_Resource_Release(back);
    Gfx_Resource_Release(depth);
  }
  for (GfxResource* r : std::initializer_list<GfxResource*>{target, first, second}) Gfx_Resource_Release(r);
}

// A resolve that clears its surface but is not of all of it into all of a texture of its own kind and one
// level copies what it says: the texture's other texels, levels and kind stay.
TEST_F(GfxDrawingTest, AResolveOfPartOrIntoATextureOfAnotherKindOrLevelsKeepsTheRestOfTheTexture) {
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* target = Gfx_CreateEdramSurface(kSize, kSize, kColourFormat, 0, &at);
  GfxTexture* grey = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kGfxFormatL8, 0, 0);
  GfxTexture* levels = Gfx_CreateTexture(kSize, kSize, 1, 2, 0, kColourFormat, 0, 0);
  GfxTexture* halves = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(grey, nullptr);
  ASSERT_NE(levels, nullptr);
  ASSERT_NE(halves, nullptr);
  // The second level white, handed to GL by a frame that shows it before the resolve.
  auto* second = reinterpret_cast<uint32_t*>(Gfx_GetLevelData(levels, 1));
  std::fill(second, second + kSize * kSize / 4, 0xFFFFFFFFu);
  GfxSurface* back = Gfx_GetRenderTarget(device_, 0);
  GfxSurface* depth = Gfx_GetDepthStencilSurface(device_);
  ShowOnTheFrame(levels, back, depth);
  Gfx_Resource_Release(back);
  Gfx_Resource_Release(depth);
  const float black[4] = {0, 0, 0, 1};
  auto resolve = [&](uint32_t ground, GfxTexture* into, const GfxRect* part = nullptr, const GfxPoint* to = nullptr,
                     uint32_t flags = kGfxResolveClearColour) {
    DrawInto(target, &back, &depth);
    Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, ground, 1.0f, 0);
    Gfx_Resolve(device_, flags, part, into, to, 0, 0, black, 0, 0, nullptr);
  };
  {
    SCOPED_TRACE("into grey texels: their red");
    resolve(0xFF80FF00, grey);
    const golden::Image image = ShowOnTheFrame(grey, back, depth);
    EXPECT_EQ(golden::Pixel(image, 8, 8), 0x808080FFu);
    Gfx_Resource_Release(back);
    Gfx_Resource_Release(depth);
  }
  {
    SCOPED_TRACE("into the first of two levels: the second stays");
    resolve(0xFF0000FF, levels);
    Gfx_SetRenderTarget(device_, 0, back);
    Gfx_SetDepthStencilSurface(device_, depth);
    GfxViewport whole{0, 0, kSize, kSize, 0, 1};
    Gfx_SetViewport(device_, &whole);
    ClearTo(0xFF000000);
    PointSampling();
    Gfx_SetSamplerMipFilter(device_, 0, 0);  // the nearest level: the second, drawn at half size
    Draw("Textured", Quad(-1, 0, 0, 1, 0.5f, 0xFFFFFFFF), levels);
    Gfx_SetTexture(device_, 0, nullptr);
    const golden::Image image = Present();
    EXPECT_EQ(golden::Pixel(image, 8, 8), 0xFFFFFFFFu);
    Gfx_Resource_Release(back);
    Gfx_Resource_Release(depth);
  }
  {
    SCOPED_TRACE("the left half into the right half: the left half stays");
    resolve(0xFFFF0000, halves, nullptr, nullptr, 0);  // red all over first
    Gfx_Resource_Release(back);
    Gfx_Resource_Release(depth);
    const GfxRect left{0, 0, static_cast<int32_t>(kSize / 2), static_cast<int32_t>(kSize)};
    const GfxPoint right{static_cast<int32_t>(kSize / 2), 0};
    resolve(0xFF00FF00, halves, &left, &right);
    const golden::Image image = ShowOnTheFrame(halves, back, depth);
    EXPECT_EQ(golden::Pixel(image, 8, 8), 0xFF0000FFu);
    EXPECT_EQ(golden::Pixel(image, 24, 8), 0x00FF00FFu);
    Gfx_Resource_Release(back);
    Gfx_Resource_Release(depth);
  }
  for (GfxResource* r : std::initializer_list<GfxResource*>{target, grey, levels, halves}) Gfx_Resource_Release(r);
}

TEST_F(GfxDrawingTest, ATiledSceneResolvesWholeThoughItsTileSurfaceHoldsOneTile) {
  // Four tiles of eight rows over the frame, drawn through a surface one tile high: blue, with a green
  // bottom-right quarter that lies in the last two tiles only. The tiles gathered into a texture fill the frame.
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* tile = Gfx_CreateEdramSurface(kSize, kSize / 4, kColourFormat, 0, &at);
  GfxTexture* texture = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(tile, nullptr);
  ASSERT_NE(texture, nullptr);
  GfxSurface* back = nullptr;
  GfxSurface* depth = nullptr;
  DrawInto(tile, &back, &depth);
  // Drawn into untiled first, as a surface of its own size; the tiles then need it larger.
  Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, 0xFFFF0000, 1.0f, 0);
  const auto rows = static_cast<int32_t>(kSize / 4), width = static_cast<int32_t>(kSize);
  // The tiles in any order: the last one given need not reach farthest.
  const GfxRect tiles[4] = {{0, 3 * rows, width, 4 * rows}, {0, 0, width, rows}, {0, rows, width, 2 * rows},
                            {0, 2 * rows, width, 3 * rows}};
  const float blue[4] = {0, 0, 1, 1};
  Gfx_BeginTiling(device_, 0, 4, tiles, blue, 1.0f, 0);
  Draw("Colour", Quad(0, -1, 1, 0, 0.5f, 0xFF00FF00));
  Gfx_EndTiling(device_, 0, nullptr, texture, nullptr, 1.0f, 0, nullptr);

  const golden::Image image = ShowOnTheFrame(texture, back, depth);
  EXPECT_EQ(golden::Pixel(image, 4, 4), 0x0000FFFFu);
  EXPECT_EQ(golden::Pixel(image, 28, 4), 0x0000FFFFu);
  EXPECT_EQ(golden::Pixel(image, 4, 28), 0x0000FFFFu);
  EXPECT_EQ(golden::Pixel(image, 20, 20), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 28, 28), 0x00FF00FFu);
  Gfx_Resource_Release(back);
  Gfx_Resource_Release(depth);
  Gfx_Resource_Release(tile);
  Gfx_Resource_Release(texture);
}

TEST_F(GfxDrawingTest, APassSamplingInBothStagesReadsEachStagesOwnTexture) {
  // The vertex stage fetches cyan from vertex sampler 0, the pixel stage yellow from pixel sampler 0: the
  // product is green only when each stage reads its own texture (cyan or yellow if they swapped, the clear
  // colour if the pass did not draw).
  const std::string text = std::string(kEffectText) + R"(
sampler VertexFetch : register(s16);
Out FetchVS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  Out o;
  o.position = float4(position, 1);
  o.colour = tex2Dlod(VertexFetch, float4(0.5, 0.5, 0, 0));
  o.uv = uv;
  return o;
}
technique Fetch { pass P0 { VertexShader = compile vs_3_0 FetchVS(); PixelShader = compile ps_3_0 TexturedPS(); } }
)";
  auto one_texel = [](uint32_t argb) {
    GfxTexture* texture = Gfx_CreateTexture(1, 1, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
    if (texture) *reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0)) = argb;
    return texture;
  };
  GfxTexture* cyan = one_texel(0xFF00FFFF);
  GfxTexture* yellow = one_texel(0xFFFFFF00);
  ASSERT_NE(cyan, nullptr);
  ASSERT_NE(yellow, nullptr);
  effect_ = MakeEffect(text, "fetch.fx");
  ASSERT_NE(effect_, nullptr);
  Gfx_SetTexture(device_, kGfxFirstVertexSampler, cyan);
  ClearTo(0xFF000000);
  PointSampling();
  Draw("Fetch", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), yellow);
  Gfx_SetTexture(device_, kGfxFirstVertexSampler, nullptr);
  EXPECT_EQ(golden::Pixel(Present(), 16, 16), 0x00FF00FFu);
  Gfx_Resource_Release(cyan);
  Gfx_Resource_Release(yellow);
}

TEST_F(GfxDrawingTest, AShaderThatDoesNotCompileIsLoggedAndItsPassDrawsNothing) {
  quor::log::control::BeginCapture();
  // The pass names a pixel shader the text does not hold; the effect's other techniques are sound.
  const std::string broken = std::string(kEffectText) + R"(
technique Broken { pass P0 { VertexShader = compile vs_3_0 PlainVS(); PixelShader = compile ps_3_0 MissingPS(); } }
)";
  effect_ = MakeEffect(broken, "broken.fx");
  ASSERT_NE(effect_, nullptr);
  EXPECT_TRUE(quor::log::control::Captured("effect \"broken.fx\": technique \"Broken\", pass \"P0\": pixel shader MissingPS does not compile"));
  EXPECT_FALSE(quor::log::control::Captured("ColourPS does not compile"));
  quor::log::control::EndCapture();
  ClearTo(0xFF000000);
  Draw("Broken", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  Draw("Colour", Quad(0, -1, 1, 1, 0.5f, 0xFF00FF00));  // the rest of the frame still draws
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 4, 16), 0x000000FFu);
  EXPECT_EQ(golden::Pixel(image, 28, 16), 0x00FF00FFu);
}

TEST_F(GfxDrawingTest, ACompiledEffectIsLoggedOnceAndDrawsNothing) {
  std::vector<uint8_t> blob;
  ASSERT_TRUE(GfxUtil_CompileEffect(kEffectText, static_cast<uint32_t>(std::strlen(kEffectText)), nullptr, nullptr,
                                    &blob));
  quor::log::control::BeginCapture();
  GfxEffect* effect = nullptr;
  ASSERT_EQ(GfxUtil_CreateEffect(device_, blob.data(), static_cast<uint32_t>(blob.size()), nullptr, nullptr, 0,
                                 nullptr, &effect, nullptr, "compiled.fx"),
            kGfxOk);
  int said = 0;
  for (const auto& line : quor::log::control::CapturedLines())
    said += line.text.find("effect \"compiled.fx\" holds compiled shader code") != std::string::npos;
  EXPECT_EQ(said, 1);
  quor::log::control::EndCapture();
  effect_ = effect;
  ClearTo(0xFF000000);
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  EXPECT_EQ(golden::Pixel(Present(), 16, 16), 0x000000FFu);
}

TEST_F(GfxDrawingTest, TheSecondCreationOfAnEffectCompilesNothing) {
  GfxEffect* first = MakeEffect(kEffectText);
  const uint64_t compiled = gfx::gl::ShaderCompilations();
  GfxEffect* second = MakeEffect(kEffectText);
  EXPECT_EQ(gfx::gl::ShaderCompilations(), compiled);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->Release();
  effect_ = second;
  ClearTo(0xFF000000);
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));  // the cached translation draws
  EXPECT_EQ(golden::Pixel(Present(), 16, 16), 0x00FF00FFu);
}

// Serves the sample effects' shared include.
class SampleIncludes : public GfxInclude {
 public:
  int32_t Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
    for (const auto& [file, text] : renderer_files::EffectFiles())
      if (file == name) {
        texts_.push_back(text);
        *data = texts_.back().data();
        *bytes = static_cast<uint32_t>(texts_.back().size());
        return kGfxOk;
      }
    return kGfxFail;
  }
  int32_t Close(const void*) override { return kGfxOk; }

 private:
  std::vector<std::string> texts_;
};

TEST_F(GfxDrawingTest, ASkinnedMeshFollowsItsBones) {
  // The sample game's skinned effect, on a strip whose lower vertices follow bone 0 and upper ones bone 1.
  std::string text;
  for (const auto& [file, body] : renderer_files::EffectFiles())
    if (file == "skinned2.fx") text = body;
  ASSERT_FALSE(text.empty());
  SampleIncludes includes;
  GfxEffect* skinned = nullptr;
  ASSERT_EQ(GfxUtil_CreateEffect(device_, text.data(), static_cast<uint32_t>(text.size()), nullptr, &includes, 0,
                                 nullptr, &skinned, nullptr, "skinned2.fx"),
            kGfxOk);
  struct SkinVertex {
    float x, y, z;
    float weights[3];
    uint8_t bones[4];
    float nx, ny, nz;
    float u, v;
  };
  const GfxVertexElement elements[] = {{0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
                                       {0, 12, kGfxDeclTypeFloat3, 0, kGfxUsageBlendWeight, 0, 0},
                                       {0, 24, kGfxDeclTypeUByte4, 0, kGfxUsageBlendIndices, 0, 0},
                                       {0, 28, kGfxDeclTypeFloat3, 0, kGfxUsageNormal, 0, 0},
                                       {0, 40, kGfxDeclTypeFloat2, 0, kGfxUsageTexCoord, 0, 0},
                                       {kGfxDeclEndStream, 0, 0, 0, 0, 0, 0}};
  auto vertex = [](float x, float y, uint8_t bone) {
    return SkinVertex{x, y, 0.5f, {1, 0, 0}, {bone, bone, 0, 0}, 0, 1, 0, 0, 0};
  };
  // A 0.4 wide strip standing from y -0.5 to 0.5 at the centre.
  const SkinVertex strip[] = {vertex(-0.2f, -0.5f, 0), vertex(-0.2f, 0.5f, 1), vertex(0.2f, 0.5f, 1),
                              vertex(-0.2f, -0.5f, 0), vertex(0.2f, 0.5f, 1), vertex(0.2f, -0.5f, 0)};
  // Bone 0 stays; bone 1 moves its vertices 0.5 to the right. Rows of float4x3, as the palette is set.
  float bones[2][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1}};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float white[4] = {1, 1, 1, 1};
  ASSERT_EQ(skinned->SetMatrixArray(skinned->GetParameterByName(0, "Bones"), &bones[0][0], 2), kGfxOk);
  ASSERT_EQ(skinned->SetInt(skinned->GetParameterByName(0, "BoneInfluences"), 2), kGfxOk);
  ASSERT_EQ(skinned->SetMatrix(skinned->GetParameterByName(0, "ViewProjection"), identity), kGfxOk);
  ASSERT_EQ(skinned->SetVector(skinned->GetParameterByName(0, "MaterialColour"), white), kGfxOk);
  // Lit by a white ambient alone.
  ASSERT_EQ(skinned->SetVector(skinned->GetParameterByName(0, "WorldVector2"), white), kGfxOk);
  GfxVertexDeclaration* declaration = Gfx_CreateVertexDeclaration(elements);
  ClearTo(0xFF000000);
  Gfx_SetVertexDeclaration(device_, declaration);
  uint32_t passes = 0;
  ASSERT_EQ(skinned->Begin(&passes, 0), kGfxOk);
  for (uint32_t p = 0; p < passes; ++p) {
    skinned->BeginPass(p);
    Gfx_DrawVerticesUP(device_, kGfxTriangleList, 6, strip, sizeof(SkinVertex));
    skinned->EndPass();
  }
  skinned->End();
  const golden::Image image = Present();
  skinned->Release();
  Gfx_Resource_Release(declaration);
  // The strip leans right: at its foot it spans x 13 to 19 of 32, at its top 21 to 27.
  EXPECT_NE(golden::Pixel(image, 15, 23), 0x000000FFu);
  EXPECT_EQ(golden::Pixel(image, 24, 23), 0x000000FFu);
  EXPECT_NE(golden::Pixel(image, 24, 9), 0x000000FFu);
  EXPECT_EQ(golden::Pixel(image, 14, 9), 0x000000FFu);
  EXPECT_TRUE(golden::Matches(image, "skinned"));
}

// What GL was given stays until the bytes are written again: a frame after a read hands nothing over, one
// after a write hands the written texture or buffer again and shows the new bytes.
TEST_F(GfxDrawingTest, TexturesAndBuffersAreHandedOverAgainOnlyAfterTheirBytesAreWritten) {
  GfxTexture* texture = Gfx_CreateTexture(1, 1, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
  const std::vector<Vertex> quad = Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF);  // the left half
  const auto bytes = static_cast<uint32_t>(quad.size() * sizeof(Vertex));
  GfxVertexBuffer* buffer = Gfx_CreateVertexBuffer(bytes, 0, 0);
  ASSERT_NE(texture, nullptr);
  ASSERT_NE(buffer, nullptr);
  *reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0)) = 0xFFFF0000;
  std::memcpy(buffer->bytes.data(), quad.data(), bytes);
  if (!effect_) effect_ = MakeEffect(kEffectText);
  ASSERT_NE(effect_, nullptr);
  int frames = 0;
  auto frame = [&] {
    ClearTo(++frames % 2 ? 0xFF000010 : 0xFF000020);  // each frame differs, so each is drawn
    effect_->SetTexture(effect_->GetParameterByName(0, "Picture"), texture);
    EXPECT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName("Textured")), kGfxOk);
    Gfx_SetVertexDeclaration(device_, declaration_);
    Gfx_SetStreamSource(device_, 0, buffer, 0, sizeof(Vertex));
    uint32_t passes = 0;
    effect_->Begin(&passes, 0);
    effect_->BeginPass(0);
    Gfx_DrawVertices(device_, kGfxTriangleList, 0, 6);
    effect_->EndPass();
    effect_->End();
    Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
    return golden::Pixel(Present(), 8, 16);
  };
  auto set_colour = [&](uint32_t argb, uint32_t lock_flags) {
    void* data = nullptr;
    ASSERT_EQ(Gfx_VertexBuffer_Lock(buffer, 0, 0, &data, lock_flags), kGfxOk);
    if (!(lock_flags & kGfxLockReadOnly))
      for (size_t v = 0; v < quad.size(); ++v) static_cast<Vertex*>(data)[v].argb = argb;
    ASSERT_EQ(Gfx_VertexBuffer_Unlock(buffer), kGfxOk);
  };
  EXPECT_EQ(frame(), 0xFF0000FFu);
  struct Case {
    const char* what;
    std::function<void()> between;
    uint64_t textures, buffers;
    uint32_t pixel;
  };
  const Case cases[] = {
      {"nothing written", [] {}, 0, 0, 0xFF0000FFu},
      {"the texel read", [&] { EXPECT_EQ(Gfx_ReadLevelData(texture, 0)[2], 0xFF); }, 0, 0, 0xFF0000FFu},
      {"the buffer locked to read", [&] { set_colour(0, kGfxLockReadOnly); }, 0, 0, 0xFF0000FFu},
      {"the texel written", [&] { *reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0)) = 0xFF00FF00; }, 1, 0,
       0x00FF00FFu},
      {"the buffer's colours written", [&] { set_colour(0xFF808080, 0); }, 0, 1, 0x008000FFu},
  };
  for (const Case& c : cases) {
    const gfx::control::ReplayWork before = gfx::control::Replayed(device_);
    c.between();
    const uint32_t pixel = frame();
    const gfx::control::ReplayWork after = gfx::control::Replayed(device_);
    EXPECT_EQ(after.frames_drawn - before.frames_drawn, 1u) << c.what;
    EXPECT_EQ(after.texture_uploads - before.texture_uploads, c.textures) << c.what;
    EXPECT_EQ(after.buffer_uploads - before.buffer_uploads, c.buffers) << c.what;
    EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(c.pixel >> 16 & 0xFF), 2) << c.what;
    EXPECT_EQ(pixel >> 24, c.pixel >> 24) << c.what;
  }
  effect_->SetTexture(effect_->GetParameterByName(0, "Picture"), nullptr);
  Gfx_Resource_Release(buffer);
  Gfx_Resource_Release(texture);
}

// A frame that is the last one again shows the same picture without being drawn, unless it builds on what
// the last one left: blending over its picture, or testing against its depth.
TEST_F(GfxDrawingTest, AFrameLikeTheLastIsDrawnAgainOnlyWhenItBuildsOnWhatTheLastLeft) {
  auto blend = [&](bool on) {
    Gfx_SetAlphaBlendEnable(device_, on ? 1 : 0);
    Gfx_SetSrcBlend(device_, 6);
    Gfx_SetDestBlend(device_, 7);
  };
  auto depth = [&](bool on) {
    Gfx_SetZEnable(device_, on ? 1 : 0);
    Gfx_SetZWriteEnable(device_, on ? 1 : 0);
    Gfx_SetZFunc(device_, 1);  // less
  };
  struct Case {
    const char* what;
    std::function<void()> frame;
    bool repeats;
  };
  const Case cases[] = {
      {"cleared, then half covered",
       [&] {
         depth(false);
         blend(true);
         ClearTo(0xFF000000);
         Draw("Colour", Quad(-1, -1, 0, 1, 0.5f, 0x80FFFFFF));
       },
       true},
      {"half covered over the last picture",
       [&] {
         depth(false);
         blend(true);
         Draw("Colour", Quad(-1, -1, 0, 1, 0.5f, 0x80FFFFFF));
       },
       false},
      {"depth tested against the last frame's depth",
       [&] {
         blend(false);
         depth(true);
         Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, 0xFF000000, 1.0f, 0);
         Draw("Colour", Quad(-1, -1, 0, 1, 0.5f, 0xFFFFFFFF));
       },
       false},
  };
  for (const Case& c : cases) {
    // Each case starts on a cleared frame and depth.
    depth(false);
    ClearTo(0xFF000000);
    Present();
    const gfx::control::ReplayWork before = gfx::control::Replayed(device_);
    std::vector<uint32_t> pixels;
    for (int i = 0; i < 3; ++i) {
      c.frame();
      pixels.push_back(golden::Pixel(Present(), 8, 16));
    }
    const gfx::control::ReplayWork after = gfx::control::Replayed(device_);
    EXPECT_EQ(after.frames_repeated - before.frames_repeated, c.repeats ? 2u : 0u) << c.what;
    EXPECT_EQ(after.frames_drawn - before.frames_drawn, c.repeats ? 1u : 3u) << c.what;
    if (c.repeats) {
      EXPECT_EQ(pixels[1], pixels[0]) << c.what;
      EXPECT_EQ(pixels[2], pixels[0]) << c.what;
    } else {
      EXPECT_NE(pixels[1], pixels[0]) << c.what;
    }
  }
}

// A picture that starts as the last one did (a clear, then the same backdrop) starts from a copy kept of
// that start, unless drawing it again would leave something else: what is drawn over it, the depth cleared
// with it, and the clear the frame's resolve leaves on the target are as if all were drawn anew.
TEST_F(GfxDrawingTest, APictureStartsFromACopyOfTheLastOnesStartOnlyWhenItWouldDrawTheSame) {
  enum class Backdrop { kFlat, kDepthTested, kOverAPartClear, kSampledFromThisFrame };
  struct Case {
    const char* what;
    Backdrop backdrop;
    bool with_depth;
    uint64_t kept;  // draws put back from the copy over the four frames
  };
  const Case cases[] = {
      {"a flat backdrop over a whole clear", Backdrop::kFlat, true, 2},
      {"the same without a depth surface", Backdrop::kFlat, false, 2},
      {"a backdrop depth tested and written", Backdrop::kDepthTested, true, 0},
      {"a backdrop over a clear of part of the target", Backdrop::kOverAPartClear, false, 0},
      {"a backdrop sampling what this frame resolved", Backdrop::kSampledFromThisFrame, true, 0},
  };
  GfxSurface* depth = Gfx_GetDepthStencilSurface(device_);
  GfxSurface* back = Gfx_GetRenderTarget(device_, 0);
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* small = Gfx_CreateEdramSurface(kSize, kSize, kColourFormat, 0, &at);
  GfxTexture* sampled = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  GfxTexture* shown = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(small, nullptr);
  ASSERT_NE(sampled, nullptr);
  ASSERT_NE(shown, nullptr);
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
  const float blue[4] = {0, 0, 1, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const gfx::control::ReplayWork before = gfx::control::Replayed(device_);
    for (int i = 0; i < 4; ++i) {
      const uint32_t argb = colours[i];
      if (c.backdrop == Backdrop::kSampledFromThisFrame) {
        // The texture the backdrop shows is drawn in the frame's colour first.
        Gfx_SetRenderTarget(device_, 0, small);
        Gfx_SetDepthStencilSurface(device_, nullptr);
        Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, argb, 1.0f, 0);
        Gfx_Resolve(device_, 0, nullptr, sampled, nullptr, 0, 0, nullptr, 0, 0, nullptr);
        Gfx_SetRenderTarget(device_, 0, back);
      }
      Gfx_SetDepthStencilSurface(device_, c.with_depth ? depth : nullptr);
      const uint32_t depth_flag = c.with_depth ? kGfxClearDepth : 0;
      const GfxRect corner{0, 0, 8, 8};
      if (c.backdrop == Backdrop::kOverAPartClear) {
        Gfx_Clear(device_, 1, &corner, kGfxClearTarget0 | depth_flag, 0xFF000000, 1.0f, 0);
      } else {
        Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0 | depth_flag, 0xFF000000, 1.0f, 0);
      }
      const bool depth_tested = c.backdrop == Backdrop::kDepthTested;
      Gfx_SetZEnable(device_, depth_tested ? 1 : 0);
      Gfx_SetZWriteEnable(device_, 1);
      Gfx_SetZFunc(device_, 1);  // less
      const bool blended = c.backdrop == Backdrop::kFlat || c.backdrop == Backdrop::kOverAPartClear;
      Gfx_SetAlphaBlendEnable(device_, blended ? 1 : 0);
      Gfx_SetSrcBlend(device_, 6);
      Gfx_SetDestBlend(device_, 7);
      PointSampling();
      if (c.backdrop == Backdrop::kSampledFromThisFrame) {
        Draw("Textured", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), sampled);
      } else {
        Draw("Colour", Quad(-1, -1, 1, 1, 0.3f, depth_tested ? 0xFF808080 : 0x80FFFFFF));
      }
      // Over it, behind it in depth, a half of the frame's colour: the left half, then the right.
      Gfx_SetAlphaBlendEnable(device_, 0);
      Gfx_SetZEnable(device_, c.with_depth ? 1 : 0);
      const float left = i % 2 ? 0.0f : -1.0f;
      Draw("Colour", Quad(left, -1, left + 1, 1, 0.6f, argb));
      // The picture is copied out and the target cleared, as the game's present does.
      Gfx_Resolve(device_, kGfxResolveClearColour, nullptr, shown, nullptr, 0, 0, blue, 0, 0, nullptr);
      const golden::Image image = Present(shown);
      const uint32_t covered = i % 2 ? 24 : 8, beside = i % 2 ? 8 : 24;
      const uint32_t overlay = (argb & 0xFFFFFF) << 8 | 0xFF;
      switch (c.backdrop) {
        case Backdrop::kFlat:
          EXPECT_EQ(golden::Pixel(image, covered, 16), overlay) << i;
          EXPECT_NEAR(static_cast<int>(golden::Pixel(image, beside, 16) >> 24), 128, 2) << i;
          EXPECT_NEAR(static_cast<int>(golden::Pixel(image, beside, 16) >> 8 & 0xFF), 128, 2) << i;
          break;
        case Backdrop::kDepthTested:  // the half is behind the backdrop
          EXPECT_EQ(golden::Pixel(image, covered, 16), 0x808080FFu) << i;
          EXPECT_EQ(golden::Pixel(image, beside, 16), 0x808080FFu) << i;
          break;
        case Backdrop::kOverAPartClear:  // beside the corner, the resolve's blue under the backdrop
          EXPECT_EQ(golden::Pixel(image, covered, 16), overlay) << i;
          EXPECT_NEAR(static_cast<int>(golden::Pixel(image, beside, 16) >> 8 & 0xFF), 255, 2) << i;
          EXPECT_NEAR(static_cast<int>(golden::Pixel(image, beside, 16) >> 24), 128, 2) << i;
          if (i % 2) {  // the black corner, beside the half
            EXPECT_NEAR(static_cast<int>(golden::Pixel(image, 2, 2) >> 8 & 0xFF), 128, 2);
          }
          break;
        case Backdrop::kSampledFromThisFrame:
          EXPECT_EQ(golden::Pixel(image, covered, 16), overlay) << i;
          EXPECT_EQ(golden::Pixel(image, beside, 16), overlay) << i;
          break;
      }
    }
    EXPECT_EQ(gfx::control::Replayed(device_).draws_kept - before.draws_kept, c.kept);
  }
  Gfx_SetRenderTarget(device_, 0, back);
  Gfx_SetDepthStencilSurface(device_, depth);
  for (GfxResource* r : std::initializer_list<GfxResource*>{depth, back, small, sampled, shown}) Gfx_Resource_Release(r);
}

// A draw that only copies texels, texel for pixel, is carried out as a blit and leaves what drawing it would;
// one that does more than copy, or lands otherwise, is drawn.
TEST_F(GfxDrawingTest, ADrawThatOnlyCopiesTexelForPixelIsBlittedAndLeavesWhatDrawingWould) {
  // Every texel its own: red across, green down, blue and alpha half on every other one.
  auto texel = [](uint32_t size, uint32_t x, uint32_t y) {
    const uint32_t step = 256 / size, odd = (x + y) & 1;
    return (odd ? 0x80000000u : 0xFF000000u) | (x * step) << 16 | (y * step) << 8 | (odd ? 0xC0u : 0x40u);
  };
  auto make = [&](uint32_t size, uint32_t levels) {
    GfxTexture* t = Gfx_CreateTexture(size, size, 1, levels, 0, kColourFormat, 0, 0);
    for (uint32_t level = 0; t && level < levels; ++level) {
      const uint32_t side = size >> level;
      auto* texels = reinterpret_cast<uint32_t*>(Gfx_GetLevelData(t, level));
      for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) texels[y * side + x] = level ? 0xFFFFFFFFu : texel(side, x, y);
    }
    return t;
  };
  GfxTexture* whole = make(kSize, 1);
  GfxTexture* mipmapped = make(kSize, 2);
  GfxTexture* half = make(kSize / 2, 1);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(mipmapped, nullptr);
  ASSERT_NE(half, nullptr);
  auto rgba = [](uint32_t argb) { return argb << 8 | argb >> 24; };
  const uint32_t clear = 0xFF203040;
  auto copied = [&](uint32_t x, uint32_t y) { return rgba(texel(kSize, x, y)); };
  struct Case {
    const char* what;
    std::function<void()> state;
    const char* technique;
    std::vector<Vertex> quad;
    GfxTexture* source;
    bool blitted;
    std::function<uint32_t(uint32_t, uint32_t)> expected;  // none: not compared
  };
  const auto frame = Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF);
  const auto off = [](std::vector<Vertex> q, float du) {
    for (Vertex& v : q) v.u += du;
    return q;
  };
  const Case cases[] = {
      {"the whole texture over the whole frame", [] {}, "Copy", frame, whole, true, copied},
      {"through the linear filter",
       [&] {
         Gfx_SetSamplerMinFilter(device_, 0, 1);
         Gfx_SetSamplerMagFilter(device_, 0, 1);
       },
       "Copy", frame, whole, true, copied},
      {"over the left half, the texture's left half", [] {}, "Copy",
       {{-1, -1, 0.5f, 0, 0, 1}, {-1, 1, 0.5f, 0, 0, 0}, {0, 1, 0.5f, 0, 0.5f, 0}, {-1, -1, 0.5f, 0, 0, 1},
        {0, 1, 0.5f, 0, 0.5f, 0}, {0, -1, 0.5f, 0, 0.5f, 1}},
       whole, true, [&](uint32_t x, uint32_t y) { return x < kSize / 2 ? copied(x, y) : rgba(clear); }},
      {"moved onto the frame by the vertex stage's globals",
       [&] {
         if (!effect_) effect_ = MakeEffect(kEffectText);
         const float right[4] = {1, 0, 0, 0};
         ASSERT_EQ(effect_->SetVector(effect_->GetParameterByName(0, "Offset"), right), kGfxOk);
       },
       "PlacedCopy", Quad(-2, -1, 0, 1, 0.5f, 0xFFFFFFFF), whole, true, copied},
      {"culled", [&] { Gfx_SetCullMode(device_, 2); }, "Copy", frame, whole, false,
       [&](uint32_t, uint32_t) { return rgba(clear); }},
      {"facing the way that is not culled", [&] { Gfx_SetCullMode(device_, 6); }, "Copy", frame, whole, true, copied},
      {"in screen pixels, the viewport transform off", [&] { Gfx_SetViewportEnable(device_, 0); }, "Copy",
       {{-0.5f, -0.5f, 0.5f, 0, 0, 0}, {-0.5f, 31.5f, 0.5f, 0, 0, 1}, {31.5f, 31.5f, 0.5f, 0, 1, 1},
        {-0.5f, -0.5f, 0.5f, 0, 0, 0}, {31.5f, 31.5f, 0.5f, 0, 1, 1}, {31.5f, -0.5f, 0.5f, 0, 1, 0}},
       whole, true, copied},
      {"blended over the clear",
       [&] {
         Gfx_SetAlphaBlendEnable(device_, 1);
         Gfx_SetSrcBlend(device_, 1);  // one
         Gfx_SetDestBlend(device_, 1);
       },
       "Copy", frame, whole, false, nullptr},
      {"red alone written",
       [&] { Gfx_SetColorWriteEnable(device_, 0x1); }, "Copy", frame, whole, false,
       [&](uint32_t x, uint32_t y) { return (copied(x, y) & 0xFF000000u) | (rgba(clear) & 0x00FFFFFFu); }},
      {"alpha tested",
       [&] {
         Gfx_SetAlphaTestEnable(device_, 1);
         Gfx_SetAlphaFunc(device_, 4);  // greater
         Gfx_SetAlphaRef(device_, 0xC0);
       },
       "Copy", frame, whole, false, [&](uint32_t x, uint32_t y) { return (x + y) & 1 ? rgba(clear) : copied(x, y); }},
      {"depth tested",
       [&] {
         Gfx_SetZEnable(device_, 1);
         Gfx_SetZFunc(device_, 1);  // less: the quad is nearer than the clear
       },
       "Copy", frame, whole, false, copied},
      {"tinted on the way", [] {}, "Textured", Quad(-1, -1, 1, 1, 0.5f, 0xFF808080), whole, false, nullptr},
      {"half a texel off", [] {}, "Copy", off(frame, 0.5f / kSize), whole, false, nullptr},
      {"a texture half the frame's size, each texel over four pixels", [] {}, "Copy", frame, half, false,
       [&](uint32_t x, uint32_t y) { return rgba(texel(kSize / 2, x / 2, y / 2)); }},
      {"a texture of two levels, blended between them",
       [&] { Gfx_SetSamplerMipFilter(device_, 0, 2); }, "Copy", frame, mipmapped, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Gfx_SetAlphaBlendEnable(device_, 0);
    Gfx_SetAlphaTestEnable(device_, 0);
    Gfx_SetColorWriteEnable(device_, 0xF);
    Gfx_SetZEnable(device_, 0);
    Gfx_SetCullMode(device_, 0);
    Gfx_SetViewportEnable(device_, 1);
    PointSampling();
    ClearTo(clear);
    c.state();
    const uint64_t before = gfx::control::Replayed(device_).copies_blitted;
    Draw(c.technique, c.quad, c.source);
    const golden::Image image = Present();
    EXPECT_EQ(gfx::control::Replayed(device_).copies_blitted - before, c.blitted ? 1u : 0u);
    if (!c.expected) continue;
    int wrong = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x)
        if (golden::Pixel(image, x, y) != c.expected(x, y) && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << ", " << y << ": " << std::hex << golden::Pixel(image, x, y) << " for "
                        << c.expected(x, y);
  }
  Gfx_SetCullMode(device_, 0);
  // The effect goes, and what was found of its copies with it; a new one's copy is found anew.
  effect_->Release();
  effect_ = nullptr;
  Present();
  PointSampling();
  ClearTo(clear);
  const uint64_t before = gfx::control::Replayed(device_).copies_blitted;
  Draw("Copy", frame, whole);
  const golden::Image image = Present();
  EXPECT_EQ(gfx::control::Replayed(device_).copies_blitted - before, 1u);
  EXPECT_EQ(golden::Pixel(image, 5, 9), copied(5, 9));

  // Into a multisampled target the copy is drawn, into its samples, which its resolve then averages.
  const GfxSurfaceParameters at{0, 0, 0};
  GfxSurface* samples = Gfx_CreateEdramSurface(kSize, kSize, kColourFormat, 2, &at);
  GfxTexture* resolved = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
  ASSERT_NE(samples, nullptr);
  ASSERT_NE(resolved, nullptr);
  GfxSurface* back = nullptr;
  GfxSurface* depth = nullptr;
  DrawInto(samples, &back, &depth);
  Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, clear, 1.0f, 0);
  const uint64_t into_samples = gfx::control::Replayed(device_).copies_blitted;
  Draw("Copy", frame, whole);
  Gfx_Resolve(device_, 0, nullptr, resolved, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  const golden::Image shown = ShowOnTheFrame(resolved, back, depth);
  EXPECT_EQ(gfx::control::Replayed(device_).copies_blitted - into_samples, 0u);
  EXPECT_EQ(golden::Pixel(shown, 5, 9), copied(5, 9));
  EXPECT_EQ(golden::Pixel(shown, 30, 2), copied(30, 2));
  for (GfxResource* r : std::initializer_list<GfxResource*>{back, depth, samples, resolved}) Gfx_Resource_Release(r);
  for (GfxTexture* t : {whole, mipmapped, half}) Gfx_Resource_Release(t);
}

// A depth clear may take the stencil with it only where the stencil holds nothing anyone will see: one set
// by a clear of its own keeps its value through clears of the depth, or of the colour, all over or in part.
TEST_F(GfxDrawingTest, ClearsOfTheDepthOrColourKeepTheStencilAClearSet) {
  Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth | kGfxClearStencil, 0xFF000000, 1.0f, 1);
  const GfxRect corner{0, 0, 8, 8};
  Gfx_Clear(device_, 0, nullptr, kGfxClearDepth, 0, 1.0f, 0);
  Gfx_Clear(device_, 1, &corner, kGfxClearDepth, 0, 1.0f, 0);
  Gfx_Clear(device_, 1, &corner, kGfxClearTarget0, 0xFF000000, 1.0f, 0);
  Gfx_SetRenderState(device_, kGfxRsStencilEnable, 1);
  Gfx_SetRenderState(device_, kGfxRsStencilFunc, 2);  // equal
  Gfx_SetRenderState(device_, kGfxRsStencilRef, 1);
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFF00FF00));
  Gfx_SetRenderState(device_, kGfxRsStencilEnable, 0);
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 4, 4), 0x00FF00FFu);
  EXPECT_EQ(golden::Pixel(image, 16, 16), 0x00FF00FFu);
}

// A global declared twice is refused before translation (with two types it would take the translator
// down); the sound text, with its initialiser, register, struct and overloaded functions, still translates.
TEST(GfxShaderTextTest, AGlobalDeclaredTwiceIsRefusedByName) {
  const std::string sound = R"(
float4 Tint = {1, 1, 1, 1};
sampler PictureSampler : register(s0);
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
float4 Scale(float4 v) { return v * Tint; }
float4 Scale(float4 v, float k) { return v * k; }
Out PlainVS(float3 position : POSITION, float4 colour : COLOR0) {
  Out o;
  o.position = Scale(float4(position, 1));
  o.colour = Scale(colour, 0.5);
  return o;
}
)";
  struct Case {
    std::string text;
    const char* twice;  // null: the text translates
  };
  const Case cases[] = {
      {sound, nullptr},
      {"float4 S;float S", "S"},
      {"float4 A : register(c0);\nfloat B;\nfloat4 B;", "B"},
      {sound + "float Tint;", "Tint"},
      {sound + "#define SECOND float4 PictureSampler\nSECOND;", "PictureSampler"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const auto compiled = gfx::gl::CompileShader(c.text, "PlainVS", gfx::gl::ShaderStage::kVertex, &error);
    if (c.twice == nullptr) {
      EXPECT_NE(compiled, nullptr) << error;
    } else {
      EXPECT_EQ(compiled, nullptr);
      EXPECT_EQ(error, std::string("\"").append(c.twice).append("\" is declared twice"));
    }
  }
}

TEST(GfxNotDrawingTest, ADeviceMadeWithDrawingOffOnlyRecords) {
  gfx::output::SetDrawing(false);
  GfxPresentParameters p{};
  p.back_buffer_width = p.back_buffer_height = 8;
  p.back_buffer_format = kColourFormat;
  GfxDevice* device = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &device), kGfxOk);
  EXPECT_FALSE(gfx::control::Draws(device));
  Gfx_Clear(device, 0, nullptr, kGfxClearTarget0, 0xFFFFFFFF, 1.0f, 0);
  Gfx_Swap(device, nullptr, 0);
  EXPECT_EQ(gfx::control::FramesPresented(device), 1u);
  EXPECT_EQ(gfx::control::LastPresentedImage(device).width, 0u);
  EXPECT_EQ(Gfx_Device_Release(device), 0u);
}

}  // namespace
