#pragma once
// A drawing device of 32 x 32 pixels that draws headless through EGL, with a small effect (a plain
// colour, or a texture times the colour) and the steps its tests take: drawing, presenting, drawing into
// another target and showing what it resolved.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfxutil/gfxutil_effect.h"
#include "tests/sdk/gfx/golden_image.h"

namespace drawing_test {

inline constexpr uint32_t kColourFormat = 0x18280186;
inline constexpr uint32_t kSize = 32;

// Positions in clip space (the viewport transform on), a colour and a texture coordinate.
struct Vertex {
  float x, y, z;
  uint32_t argb;
  float u, v;
};
inline constexpr GfxVertexElement kElements[] = {{0, 0, kGfxDeclTypeFloat3, 0, kGfxUsagePosition, 0, 0},
                                                 {0, 12, kGfxDeclTypeColor, 0, kGfxUsageColor, 0, 0},
                                                 {0, 16, kGfxDeclTypeFloat2, 0, kGfxUsageTexCoord, 0, 0},
                                                 {kGfxDeclEndStream, 0, 0, 0, 0, 0, 0}};

inline constexpr const char* kEffectText = R"(
float4 Tint = {1, 1, 1, 1};
float4 Offset = {0, 0, 0, 0};
texture Picture;
sampler PictureSampler : register(s0) = sampler_state { Texture = <Picture>; };
struct Out { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
Out PlainVS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  Out o;
  o.position = float4(position, 1);
  o.colour = colour * Tint;
  o.uv = uv;
  return o;
}
Out PlacedVS(float3 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  Out o = PlainVS(position, colour, uv);
  o.position.xy += Offset.xy;
  return o;
}
float4 ColourPS(float4 colour : COLOR0) : COLOR0 { return colour; }
float4 TexturedPS(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(PictureSampler, uv) * colour; }
float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(PictureSampler, uv); }
technique Colour { pass P0 { VertexShader = compile vs_3_0 PlainVS(); PixelShader = compile ps_3_0 ColourPS(); } }
technique Textured { pass P0 { VertexShader = compile vs_3_0 PlainVS(); PixelShader = compile ps_3_0 TexturedPS(); } }
technique Copy { pass P0 { VertexShader = compile vs_3_0 PlainVS(); PixelShader = compile ps_3_0 CopyPS(); } }
technique PlacedCopy { pass P0 { VertexShader = compile vs_3_0 PlacedVS(); PixelShader = compile ps_3_0 CopyPS(); } }
)";

class DrawingFixture : public testing::Test {
 protected:
  void SetUp() override {
    gfx::output::SetDrawing(true);
    live_ = gfx::control::LiveResources();
    GfxPresentParameters p{};
    p.back_buffer_width = kSize;
    p.back_buffer_height = kSize;
    p.back_buffer_format = kColourFormat;
    p.multisample_type = back_buffer_multisample_type_;
    p.enable_auto_depth_stencil = 1;
    p.auto_depth_stencil_format = kGfxFormatD24S8;
    ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &device_), kGfxOk);
    ASSERT_TRUE(gfx::control::Draws(device_)) << "no OpenGL context through EGL";
    declaration_ = Gfx_CreateVertexDeclaration(kElements);
  }
  void TearDown() override {
    if (effect_) effect_->Release();
    if (declaration_) Gfx_Resource_Release(declaration_);
    EXPECT_EQ(Gfx_Device_Release(device_), 0u);
    EXPECT_EQ(gfx::control::LiveResources(), live_) << "a resource leaked or was freed twice";
    gfx::output::SetDrawing(false);
  }

  GfxEffect* MakeEffect(const std::string& text, const char* name = "test.fx") {
    GfxEffect* effect = nullptr;
    EXPECT_EQ(GfxUtil_CreateEffect(device_, text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0,
                                   nullptr, &effect, nullptr, name),
              kGfxOk);
    return effect;
  }

  // Draws `vertices` (a triangle list unless said) with the technique of the test effect, sampling `picture`.
  void Draw(const char* technique, const std::vector<Vertex>& vertices, GfxTexture* picture = nullptr,
            uint32_t primitive = kGfxTriangleList) {
    if (!effect_) effect_ = MakeEffect(kEffectText);
    ASSERT_NE(effect_, nullptr);
    effect_->SetTexture(effect_->GetParameterByName(0, "Picture"), picture);
    ASSERT_EQ(effect_->SetTechnique(effect_->GetTechniqueByName(technique)), kGfxOk);
    Gfx_SetVertexDeclaration(device_, declaration_);
    uint32_t passes = 0;
    ASSERT_EQ(effect_->Begin(&passes, 0), kGfxOk);
    for (uint32_t p = 0; p < passes; ++p) {
      effect_->BeginPass(p);
      Gfx_DrawVerticesUP(device_, primitive, static_cast<uint32_t>(vertices.size()), vertices.data(), sizeof(Vertex));
      effect_->EndPass();
    }
    effect_->End();
    effect_->SetTexture(effect_->GetParameterByName(0, "Picture"), nullptr);
  }

  golden::Image Present(GfxTexture* front = nullptr) {
    Gfx_Swap(device_, front, 0);
    return gfx::control::LastPresentedImage(device_);
  }

  void PointSampling() {
    Gfx_SetSamplerMinFilter(device_, 0, 0);
    Gfx_SetSamplerMagFilter(device_, 0, 0);
    Gfx_SetSamplerMipFilter(device_, 0, 1);
  }

  // Draws go to `target`, without depth, from now on; the back buffer and its depth surface are handed back
  // (held) for ShowOnTheFrame.
  void DrawInto(GfxSurface* target, GfxSurface** back, GfxSurface** depth) {
    *back = Gfx_GetRenderTarget(device_, 0);
    *depth = Gfx_GetDepthStencilSurface(device_);
    Gfx_SetRenderTarget(device_, 0, target);
    Gfx_SetDepthStencilSurface(device_, nullptr);
  }

  // `texture` point sampled over the whole frame, on the back buffer and depth surface put back, presented.
  golden::Image ShowOnTheFrame(GfxTexture* texture, GfxSurface* back, GfxSurface* depth) {
    Gfx_SetRenderTarget(device_, 0, back);
    Gfx_SetDepthStencilSurface(device_, depth);
    GfxViewport whole{0, 0, kSize, kSize, 0, 1};
    Gfx_SetViewport(device_, &whole);
    ClearTo(0xFF000000);
    PointSampling();
    Draw("Textured", Quad(-1, -1, 1, 1, 0.5f, 0xFFFFFFFF), texture);
    Gfx_SetTexture(device_, 0, nullptr);
    return Present();
  }

  void ClearTo(uint32_t argb) { Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth, argb, 1.0f, 0); }

  // A quad of two triangles from (x0, y0) to (x1, y1) in clip space, at depth z, texture corners 0 to 1.
  static std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    return {{x0, y0, z, argb, 0, 1}, {x0, y1, z, argb, 0, 0}, {x1, y1, z, argb, 1, 0},
            {x0, y0, z, argb, 0, 1}, {x1, y1, z, argb, 1, 0}, {x1, y0, z, argb, 1, 1}};
  }

  uint32_t back_buffer_multisample_type_ = 0;  // of the back buffer and its depth surface, set before SetUp
  GfxDevice* device_ = nullptr;
  GfxVertexDeclaration* declaration_ = nullptr;
  GfxEffect* effect_ = nullptr;
  int live_ = 0;
};

}  // namespace drawing_test
