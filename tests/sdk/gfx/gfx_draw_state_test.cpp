// The drawing back end applying what the device holds beside the shaders and their values: user clip planes,
// rectangle lists read from buffers, and multisampled targets; pictures compared with checked-in PNGs.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"
#include "tests/sdk/gfx/drawing_fixture.h"
#include "tests/sdk/gfx/golden_image.h"

namespace {

using drawing_test::kColourFormat;
using drawing_test::kSize;
using Vertex = drawing_test::Vertex;

class GfxDrawStateTest : public drawing_test::DrawingFixture {
 protected:
  // Copies `bytes` into a new vertex buffer.
  static GfxVertexBuffer* VertexBuffer(const void* bytes, size_t size) {
    GfxVertexBuffer* buffer = Gfx_CreateVertexBuffer(static_cast<uint32_t>(size), 0, 0);
    if (buffer) std::memcpy(buffer->bytes.data(), bytes, size);
    return buffer;
  }
  static GfxIndexBuffer* IndexBuffer(const std::vector<uint16_t>& list) {
    GfxIndexBuffer* buffer = Gfx_CreateIndexBuffer(static_cast<uint32_t>(list.size() * 2), 0, kGfxFormatIndex16, 0);
    if (buffer) std::memcpy(buffer->bytes.data(), list.data(), list.size() * 2);
    return buffer;
  }
  // Runs `draw` inside the one pass of the technique, with `declaration` set.
  template <typename Draw>
  void InPass(GfxEffect* effect, const char* technique, GfxVertexDeclaration* declaration, Draw draw) {
    ASSERT_EQ(effect->SetTechnique(effect->GetTechniqueByName(technique)), kGfxOk);
    Gfx_SetVertexDeclaration(device_, declaration);
    uint32_t passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), kGfxOk);
    effect->BeginPass(0);
    draw();
    effect->EndPass();
    effect->End();
  }
};

// A model drawn through a view and projection, as the game's models are.
constexpr const char* kModelEffect = R"(
float4x4 ViewProjection;
struct Out { float4 position : POSITION; float4 colour : COLOR0; };
Out ModelVS(float3 position : POSITION, float4 colour : COLOR0) {
  Out o;
  o.position = mul(float4(position, 1), ViewProjection);
  o.colour = colour;
  return o;
}
float4 ColourPS(float4 colour : COLOR0) : COLOR0 { return colour; }
technique Model { pass P0 { VertexShader = compile vs_3_0 ModelVS(); PixelShader = compile ps_3_0 ColourPS(); } }
)";

TEST_F(GfxDrawStateTest, AModelIsClippedByEachEnabledPlaneWhereTheDeviceDefinesIt) {
  // A white floor from 2 to 6 ahead of the eye, seen from above it. The planes are world planes carried into
  // the shader's clip space as the renderer carries them (through the inverse transposed view-projection):
  // plane 0 keeps what lies nearer than 4 (the floor's lower half on the screen), plane 1 what lies right of
  // x 0.25. Perspective makes w and z of the clip space differ, so a plane taken in GL's clip space instead
  // cuts elsewhere.
  const std::vector<Vertex> floor = Quad(-1, 2, 1, 6, 0, 0xFFFFFFFF);
  std::vector<Vertex> model;
  for (Vertex v : floor) model.push_back({v.x, -1, v.y, v.argb, 0, 0});  // x across, y down at -1, z ahead
  GfxMatrix view, projection, view_projection, to_clip;
  const GfxVector3 eye{0, 1, 0}, at{0, -1, 4}, up{0, 1, 0};
  GfxUtil_MatrixLookAtLH(&view, &eye, &at, &up);
  GfxUtil_MatrixPerspectiveFovLH(&projection, 0.75f, 1.0f, 0.5f, 20.0f);
  GfxUtil_MatrixMultiply(&view_projection, &view, &projection);
  ASSERT_NE(GfxUtil_MatrixInverse(&to_clip, nullptr, &view_projection), nullptr);
  GfxUtil_MatrixTranspose(&to_clip, &to_clip);
  const GfxPlane world[2] = {{0, 0, -1, 4}, {1, 0, 0, -0.25f}};
  GfxPlane clip[2];
  for (int i = 0; i < 2; ++i) GfxUtil_PlaneTransform(&clip[i], &world[i], &to_clip);

  GfxEffect* effect = MakeEffect(kModelEffect, "model.fx");
  ASSERT_NE(effect, nullptr);
  ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(0, "ViewProjection"), &view_projection.m[0][0]), kGfxOk);
  GfxVertexBuffer* vertices = VertexBuffer(model.data(), model.size() * sizeof(Vertex));
  ASSERT_NE(vertices, nullptr);
  struct Case {
    const char* what;
    uint32_t enabled;
    const char* golden;
    bool near_left, near_right, far_right;  // whether the floor shows there
  };
  const Case cases[] = {
      {"both planes set, none enabled", 0, nullptr, true, true, true},
      {"the nearer than 4 plane", 1, "clipped_by_one_plane", true, true, false},
      {"both planes", 3, "clipped_by_two_planes", false, true, false},
  };
  for (const Case& c : cases) {
    ClearTo(0xFF000000);
    Gfx_SetCullMode(device_, 0);
    for (uint32_t i = 0; i < 2; ++i) Gfx_SetClipPlane(device_, i, &clip[i].a);
    Gfx_SetClipPlaneEnable(device_, c.enabled);
    InPass(effect, "Model", declaration_, [&] {
      Gfx_SetStreamSource(device_, 0, vertices, 0, sizeof(Vertex));
      Gfx_DrawVertices(device_, kGfxTriangleList, 0, 6);
    });
    Gfx_SetClipPlaneEnable(device_, 0);
    Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
    const golden::Image image = Present();
    auto shows = [&](uint32_t x, uint32_t y) { return golden::Pixel(image, x, y) == 0xFFFFFFFFu; };
    EXPECT_EQ(shows(8, 26), c.near_left) << c.what;
    EXPECT_EQ(shows(24, 26), c.near_right) << c.what;
    EXPECT_EQ(shows(20, 12), c.far_right) << c.what;
    if (c.golden) {
      EXPECT_TRUE(golden::Matches(image, c.golden)) << c.what;
    }
  }
  Gfx_Resource_Release(vertices);
  effect->Release();
}

// A frame that is the last one again is not drawn again; one that differs only in its clip planes is,
// unless the plane that differs is switched off.
TEST_F(GfxDrawStateTest, AFrameDifferingOnlyInItsClipPlanesIsDrawnAgain) {
  const float keep_left[4] = {-1, 0, 0, 0}, keep_right[4] = {1, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<void(bool second)> set;
    bool drawn_again;
  };
  const Case cases[] = {
      {"an enabled clip plane turned",
       [&](bool second) {
         Gfx_SetClipPlane(device_, 0, second ? keep_right : keep_left);
         Gfx_SetClipPlaneEnable(device_, 1);
       },
       true},
      {"a clip plane turned while another is enabled",
       [&](bool second) {
         Gfx_SetClipPlane(device_, 1, second ? keep_right : keep_left);
         Gfx_SetClipPlane(device_, 0, keep_left);
         Gfx_SetClipPlaneEnable(device_, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> pixels;
    const gfx::control::ReplayWork before = gfx::control::Replayed(device_);
    for (bool second : {false, true}) {
      c.set(second);
      ClearTo(0xFF000000);
      Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
      Gfx_SetClipPlaneEnable(device_, 0);
      const golden::Image image = Present();
      pixels.push_back(golden::Pixel(image, 8, 16));
      pixels.push_back(golden::Pixel(image, 24, 16));
    }
    const gfx::control::ReplayWork after = gfx::control::Replayed(device_);
    EXPECT_EQ(after.frames_drawn - before.frames_drawn, c.drawn_again ? 2u : 1u) << c.what;
    EXPECT_EQ(after.frames_repeated - before.frames_repeated, c.drawn_again ? 0u : 1u) << c.what;
    // The second frame shows the other half when it differs, the same picture when it does not.
    EXPECT_EQ(pixels[2] == pixels[0] && pixels[3] == pixels[1], !c.drawn_again) << c.what;
  }
}

// The same shaders draw on with the plane still set but no longer enabled: nothing of the second draw is cut.
TEST_F(GfxDrawStateTest, ADrawAfterAClippedOneIsNotClipped) {
  const float keep_left[4] = {-1, 0, 0, 0};
  ClearTo(0xFF000000);
  Gfx_SetClipPlane(device_, 0, keep_left);
  Gfx_SetClipPlaneEnable(device_, 1);
  Draw("Colour", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF));
  Gfx_SetClipPlaneEnable(device_, 0);
  Draw("Colour", Quad(0, -1, 1, 1, 0.5f, 0xFF00FF00));
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 8, 16), 0xFFFFFFFFu);
  EXPECT_EQ(golden::Pixel(image, 24, 16), 0x00FF00FFu);
}

TEST_F(GfxDrawStateTest, AVertexShaderWithClipDistancesOfItsOwnIsLoggedWithItsEffect) {
  const std::string text = R"(
struct Out { float4 position : POSITION; float clip : SV_ClipDistance0; };
Out OwnVS(float3 position : POSITION) {
  Out o;
  o.position = float4(position, 1);
  o.clip = position.x;
  return o;
}
float4 WhitePS() : COLOR0 { return float4(1, 1, 1, 1); }
technique Own { pass P0 { VertexShader = compile vs_3_0 OwnVS(); PixelShader = compile ps_3_0 WhitePS(); } }
)";
  quor::log::control::BeginCapture();
  GfxEffect* own = MakeEffect(text, "own.fx");
  GfxEffect* plain = MakeEffect(drawing_test::kEffectText, "plain.fx");
  int said = 0;
  for (const auto& line : quor::log::control::CapturedLines())
    said += line.text.find("effect \"own.fx\": technique \"Own\", pass \"P0\": vertex shader OwnVS writes clip "
                           "distances of its own") != std::string::npos;
  EXPECT_EQ(said, 1);
  EXPECT_FALSE(quor::log::control::Captured("plain.fx"));
  quor::log::control::EndCapture();
  ASSERT_NE(own, nullptr);
  ASSERT_NE(plain, nullptr);
  own->Release();
  plain->Release();
}

TEST_F(GfxDrawStateTest, ARectangleListReadFromBuffersDrawsWhole) {
  // Two rectangles given by their top-left, top-right and bottom-left corners, whose fourth corners take
  // their colours from the other three: the left half of the frame grey darkening downwards, the right half
  // red going blue.
  const std::vector<Vertex> corners = {{-1, 1, 0.5f, 0xFFF0F0F0, 0, 0}, {0, 1, 0.5f, 0xFFF0F0F0, 0, 0},
                                       {-1, -1, 0.5f, 0xFF101010, 0, 0}, {0, 1, 0.5f, 0xFFFF0000, 0, 0},
                                       {1, 1, 0.5f, 0xFFFF0000, 0, 0},   {0, -1, 0.5f, 0xFF0000FF, 0, 0}};
  // Two vertices that no draw should read, then the corners.
  std::vector<Vertex> held = {{1, 1, 0.5f, 0xFF00FF00, 0, 0}, {-1, -1, 0.5f, 0xFF00FF00, 0, 0}};
  held.insert(held.end(), corners.begin(), corners.end());
  // The same corners in two streams: positions, then colours.
  std::vector<float> positions;
  std::vector<uint32_t> colours;
  for (const Vertex& v : corners) {
    positions.insert(positions.end(), {v.x, v.y, v.z});
    colours.push_back(v.argb);
  }
  const GfxVertexElement split[] = {{0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
                                    {1, 0, kGfxDeclTypeColor, 0, kGfxUsageColor, 0, 0},
                                    {kGfxDeclEndStream, 0, 0, 0, 0, 0, 0}};
  GfxVertexDeclaration* two_streams = Gfx_CreateVertexDeclaration(split);
  GfxVertexBuffer* vertices = VertexBuffer(held.data(), held.size() * sizeof(Vertex));
  GfxVertexBuffer* position_stream = VertexBuffer(positions.data(), positions.size() * 4);
  GfxVertexBuffer* colour_stream = VertexBuffer(colours.data(), colours.size() * 4);
  // From index 2 on, each plus the base vertex 2: the corners, the second rectangle's named first.
  GfxIndexBuffer* indices = IndexBuffer({0, 0, 3, 4, 5, 0, 1, 2});
  ASSERT_NE(two_streams, nullptr);
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(position_stream, nullptr);
  ASSERT_NE(colour_stream, nullptr);
  ASSERT_NE(indices, nullptr);
  effect_ = MakeEffect(drawing_test::kEffectText);
  ASSERT_NE(effect_, nullptr);
  struct Case {
    const char* what;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"from a vertex buffer, one vertex into the stream and one into the draw",
       [&] {
         InPass(effect_, "Colour", declaration_, [&] {
           Gfx_SetStreamSource(device_, 0, vertices, sizeof(Vertex), sizeof(Vertex));
           Gfx_DrawVertices(device_, kGfxRectList, 1, 6);
         });
       }},
      {"through an index buffer",
       [&] {
         InPass(effect_, "Colour", declaration_, [&] {
           Gfx_SetStreamSource(device_, 0, vertices, 0, sizeof(Vertex));
           Gfx_SetIndices(device_, indices);
           Gfx_DrawIndexedVertices(device_, kGfxRectList, 2, 2, 6);
         });
       }},
      {"from two vertex buffers",
       [&] {
         InPass(effect_, "Colour", two_streams, [&] {
           Gfx_SetStreamSource(device_, 0, position_stream, 0, 12);
           Gfx_SetStreamSource(device_, 1, colour_stream, 0, 4);
           Gfx_DrawVertices(device_, kGfxRectList, 0, 6);
         });
       }},
  };
  for (const Case& c : cases) {
    ClearTo(0xFF00FF00);
    c.draw();
    Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
    Gfx_SetStreamSource(device_, 1, nullptr, 0, 0);
    Gfx_SetIndices(device_, nullptr);
    const golden::Image image = Present();
    // Each rectangle's bottom-right corner is the fourth: dark grey, and blue.
    for (uint32_t x : {1u, 14u, 17u, 30u})
      for (uint32_t y : {1u, 30u})
        EXPECT_NE(golden::Pixel(image, x, y), 0x00FF00FFu) << c.what << " at " << x << ", " << y;
    EXPECT_TRUE(golden::Matches(image, "buffer_rectangles")) << c.what;
  }
  Gfx_Resource_Release(two_streams);
  Gfx_Resource_Release(vertices);
  Gfx_Resource_Release(position_stream);
  Gfx_Resource_Release(colour_stream);
  Gfx_Resource_Release(indices);
}

// A list that names more corners than its buffers hold draws no more than they hold, and quickly: a stream
// that does not move on (stride 0) gives every corner one vertex, and indices past the buffer's end draw
// nothing, as for other lists.
TEST_F(GfxDrawStateTest, ARectangleListDrawsNoMoreThanItsBuffersHold) {
  const Vertex corner{-1, 1, 0.5f, 0xFFFFFFFF, 0, 0};
  GfxVertexBuffer* vertices = VertexBuffer(&corner, sizeof corner);
  GfxIndexBuffer* indices = IndexBuffer({0, 0, 0});
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(indices, nullptr);
  effect_ = MakeEffect(drawing_test::kEffectText);
  ASSERT_NE(effect_, nullptr);
  ClearTo(0xFF000000);
  InPass(effect_, "Colour", declaration_, [&] {
    Gfx_SetStreamSource(device_, 0, vertices, 0, 0);
    Gfx_DrawVertices(device_, kGfxRectList, 0, 3000000000u);
    Gfx_SetIndices(device_, indices);
    Gfx_DrawIndexedVertices(device_, kGfxRectList, 0, 0, 3000000000u);
  });
  Gfx_SetStreamSource(device_, 0, nullptr, 0, 0);
  Gfx_SetIndices(device_, nullptr);
  EXPECT_TRUE(gfx::control::Errors(device_).empty());
  const golden::Image image = Present();
  EXPECT_EQ(golden::Pixel(image, 16, 16), 0x000000FFu);
  Gfx_Resource_Release(vertices);
  Gfx_Resource_Release(indices);
}

TEST_F(GfxDrawStateTest, AMultisampledTargetResolvesWithItsEdgesBlended) {
  // A white triangle over black, its long edge across the target, then a blue quad over its corner and a
  // white one behind the blue through a depth surface of the target's kind; resolved into a texture that then
  // fills the frame. The multisampled target's edge pixels are grey, the single-sampled one's black or white.
  struct Case {
    const char* what;
    uint32_t multisample_type;
    const char* golden;
    uint32_t resolve_flags = 0;
  };
  // A resolve that clears the target after may hand its storage over rather than copy it.
  const Case cases[] = {{"single-sampled", 0, nullptr},
                        {"two samples a pixel", 1, nullptr},
                        {"four samples a pixel", 2, "multisampled_resolved"},
                        {"four samples a pixel, cleared by the resolve", 2, "multisampled_resolved",
                         kGfxResolveClearColour}};
  for (const Case& c : cases) {
    const GfxSurfaceParameters at{0, 0, 0}, below{64, 0, 0};
    GfxSurface* target = Gfx_CreateEdramSurface(kSize, kSize, kColourFormat, c.multisample_type, &at);
    GfxSurface* target_depth = Gfx_CreateEdramSurface(kSize, kSize, kGfxFormatD24S8, c.multisample_type, &below);
    GfxTexture* texture = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kColourFormat, 0, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target_depth, nullptr);
    ASSERT_NE(texture, nullptr);
    // Three frames that start alike; the second draws a dot after the triangle, which the third must not keep.
    std::vector<golden::Image> frames;
    for (int frame = 0; frame < 3; ++frame) {
      GfxSurface* back = nullptr;
      GfxSurface* depth = nullptr;
      DrawInto(target, &back, &depth);
      Gfx_SetDepthStencilSurface(device_, target_depth);
      Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth, 0xFF000000, 1.0f, 0);
      Gfx_SetZEnable(device_, 0);
      Draw("Colour", {{-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 0.6f, 0.5f, 0xFFFFFFFF, 0, 0}});
      if (frame == 1) Draw("Colour", Quad(-1, -1, -0.5f, -0.5f, 0.1f, 0xFFFF0000));
      Gfx_SetZEnable(device_, 1);
      Gfx_SetZWriteEnable(device_, 1);
      Draw("Colour", Quad(-0.25f, 0.25f, 1, 1, 0.25f, 0xFF0000FF));
      Draw("Colour", Quad(-0.25f, 0.25f, 1, 1, 0.5f, 0xFFFFFFFF));
      Gfx_Resolve(device_, c.resolve_flags, nullptr, texture, nullptr, 0, 0, nullptr, 0, 0, nullptr);
      Gfx_SetZEnable(device_, 0);
      frames.push_back(ShowOnTheFrame(texture, back, depth));
      Gfx_Resource_Release(back);
      Gfx_Resource_Release(depth);
    }
    int grey = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) {
        const uint32_t pixel = golden::Pixel(frames[0], x, y), red = pixel >> 24;
        grey += red == (pixel >> 16 & 0xFF) && red == (pixel >> 8 & 0xFF) && red > 8 && red < 247;
      }
    EXPECT_EQ(grey > 0, c.multisample_type != 0) << c.what << ": " << grey << " grey pixels";
    EXPECT_EQ(golden::Pixel(frames[0], 20, 10), 0x0000FFFFu) << c.what;  // the blue quad hides the white one
    EXPECT_EQ(golden::Pixel(frames[1], 4, 28), 0xFF0000FFu) << c.what;
    EXPECT_EQ(golden::Pixel(frames[2], 4, 28), golden::Pixel(frames[0], 4, 28)) << c.what;
    if (c.golden) {
      EXPECT_TRUE(golden::Matches(frames[0], c.golden)) << c.what;
    }
    Gfx_Resource_Release(target);
    Gfx_Resource_Release(target_depth);
    Gfx_Resource_Release(texture);
  }
}

// A back buffer of four samples a pixel is shown resolved, every pixel of it.
class GfxMultisampledBackBufferTest : public drawing_test::DrawingFixture {
 protected:
  GfxMultisampledBackBufferTest() { back_buffer_multisample_type_ = 2; }
};

TEST_F(GfxMultisampledBackBufferTest, ItsPictureIsShownWithItsEdgesBlended) {
  ClearTo(0xFF000000);
  Draw("Colour", {{-1, -1, 0.5f, 0xFFFFFFFF, 0, 0}, {-1, 1, 0.5f, 0xFFFFFFFF, 0, 0}, {1, 0.6f, 0.5f, 0xFFFFFFFF, 0, 0}});
  const golden::Image image = Present();
  int grey = 0;
  for (uint32_t y = 0; y < kSize; ++y)
    for (uint32_t x = 0; x < kSize; ++x) grey += (golden::Pixel(image, x, y) >> 24) % 255 != 0;
  EXPECT_GT(grey, 0);
  for (uint32_t y : {4u, 16u, 28u}) EXPECT_EQ(golden::Pixel(image, 0, y), 0xFFFFFFFFu) << y;  // the first column too
  EXPECT_EQ(golden::Pixel(image, 31, 0), 0x000000FFu);
}

}  // namespace
