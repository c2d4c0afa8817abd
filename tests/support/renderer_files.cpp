#include "tests/support/renderer_files.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "game/framework/guest_data.h"
#include "tests/support/particle_files.h"

namespace renderer_files {

namespace {

void PutWord(archive_builder::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr const char* kCommonInclude = "renderer_common.fxh";

// Shared by every effect, as a pool shares them: the matrices, the eye, the lights of the drawable being
// drawn and the level's ambient colour, and the lighting that the main and skinned effects share.
const char* const kCommonText = R"(
shared float4x4 WorldViewProjection;
shared float4x4 ViewProjection;
shared float3 EyePosition;
// Up to four lights as the light set writes them: three colour floats a light, one after the other; each
// position with its inner range, each scale (the reciprocal sizes) with the fall-off over the range.
shared float4 LightColours[3];
shared float4 LightPositions[4];
shared float4 LightScales[4];
shared float4 WorldVector2;
float ColourFloat(int f) {
  float4 v = LightColours[f / 4];
  int c = f - (f / 4) * 4;
  return c == 0 ? v.x : (c == 1 ? v.y : (c == 2 ? v.z : v.w));
}
// The ambient colour, and each light falling off from its inner range to its outer one.
float3 Lighting(float3 world, float3 normal) {
  float3 light = WorldVector2.rgb;
  for (int i = 0; i < 4; ++i) {
    float3 to = LightPositions[i].xyz - world;
    float reach = saturate(1 - (length(to * LightScales[i].xyz) - LightPositions[i].w) * LightScales[i].w);
    float3 colour = float3(ColourFloat(3 * i), ColourFloat(3 * i + 1), ColourFloat(3 * i + 2));
    light += colour * saturate(dot(normal, normalize(to))) * reach;
  }
  return light;
}
)";

const char* const kMainText = R"(
#include "renderer_common.fxh"
float4 SceneColour;
float4 SceneParams;
float3 ObjectColour;
float4 WorldVector0;
float4 WorldVector1;
shared float4 MaterialColour;  // shared with the skinned effects, which the material reaches through it
float MaterialScalar;
shared texture MaterialTexture0;
texture MaterialTexture1;
texture MaterialTexture2;
float4x4 ShadowViewProjection0;
float4x4 ShadowViewProjection1;
float4x4 World;
float4x4 WorldInverseTranspose;
float ObjectOpacity;
float3 ShadowLightPosition0;
float3 ShadowLightDirection0;
float3 ShadowLightPosition1;
float3 ShadowLightDirection1;
bool MaterialFlagA;
float MaterialBlend;
float4 EffectVector;
bool MaterialFlagB;
int WorldInts[4];
float WorldFloats0[4];
float WorldFloats1[4];
float WorldFloats2[4];
float WorldFloats3[4];
float WorldFloats4[4];
texture ShadowMap0;
texture ShadowMap1;
float DepthCapture0;
float DepthCapture1;
float DepthCapture2;
float DepthCapture3;
int MaterialLightCount;
int MaterialMode;
bool MaterialFlagC;
bool MaterialFlagD;
bool MaterialFlagE;
bool MaterialFlagF;
sampler MaterialSampler0 : register(s0) = sampler_state { Texture = <MaterialTexture0>; };
struct LitVertex { float4 position : POSITION; float2 uv : TEXCOORD0; float3 normal : TEXCOORD1; float3 world : TEXCOORD2; };
LitVertex MainVS(float3 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {
  LitVertex o;
  o.position = mul(float4(position, 1), WorldViewProjection);
  o.world = mul(float4(position, 1), World).xyz;
  o.normal = normalize(mul(float4(normal, 0), WorldInverseTranspose).xyz);
  o.uv = uv;
  return o;
}
// The object's colour scales the lit texel; above one it also makes the object glow by itself.
float4 MainPS(float2 uv : TEXCOORD0, float3 normal : TEXCOORD1, float3 world : TEXCOORD2) : COLOR0 {
  float4 texel = tex2D(MaterialSampler0, uv) * MaterialColour;
  float3 lit = texel.rgb * (Lighting(world, normalize(normal)) * ObjectColour + saturate(ObjectColour - 1) * 2);
  return float4(lit, texel.a * ObjectOpacity);
}
float4 DepthVS(float3 position : POSITION, out float depth : TEXCOORD0) : POSITION {
  float4 p = mul(float4(position, 1), WorldViewProjection);
  depth = p.z / p.w;
  return p;
}
float4 DepthPS(float depth : TEXCOORD0) : COLOR0 { return float4(depth, depth, depth, 1); }
float4 ShadowVS(float3 position : POSITION, out float4 shadow : TEXCOORD0) : POSITION {
  shadow = mul(mul(float4(position, 1), World), ShadowViewProjection0);
  return mul(float4(position, 1), WorldViewProjection);
}
float4 ShadowPS(float4 shadow : TEXCOORD0) : COLOR0 { return float4(0, 0, 0, 0.5 * saturate(shadow.w)); }
#if MAX_LIGHTS == 4
technique Main { pass P0 { VertexShader = compile vs_3_0 MainVS(); PixelShader = compile ps_3_0 MainPS(); } }
#endif
technique DepthCast { pass P0 { VertexShader = compile vs_3_0 DepthVS(); PixelShader = compile ps_3_0 DepthPS(); } }
technique ShadowReceive { pass P0 { VertexShader = compile vs_3_0 ShadowVS(); PixelShader = compile ps_3_0 ShadowPS(); } }
technique DepthOnly { pass P0 { VertexShader = compile vs_3_0 DepthVS(); PixelShader = NULL; } }
)";

const char* const kScreenText = R"(
#include "renderer_common.fxh"
float ScreenAdjustA;
float ScreenAdjustB;
float ScreenAdjustC;
float4 TextColour;
float4x4 ScreenMatrix;
texture ScreenTexture;
sampler ScreenSampler : register(s0) = sampler_state { Texture = <ScreenTexture>; };
struct ScreenVertex { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };
// Positions are screen pixels; the matrix fits the 1280 x 720 layout to the screen.
ScreenVertex ScreenVS(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  ScreenVertex o;
  o.position = mul(ScreenMatrix, position);
  o.colour = colour;
  o.uv = uv;
  return o;
}
struct TextVertex { float4 position : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; float picture : TEXCOORD1; };
TextVertex TextVS(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0,
                  float picture : TEXCOORD1) {
  TextVertex o;
  o.position = mul(ScreenMatrix, position);
  o.colour = colour;
  o.uv = uv;
  o.picture = picture;
  return o;
}
ScreenVertex SpriteVS(float4 position : POSITION, float4 colour : COLOR0, float2 uv : TEXCOORD0) {
  return ScreenVS(position, colour, uv);
}
// Glyphs are white shapes in the font's alpha, coloured by the vertex; the pictures among them (codes below
// 32, which come with a picture factor of one) keep their own colours.
float4 TextPS(float4 colour : COLOR0, float2 uv : TEXCOORD0, float picture : TEXCOORD1) : COLOR0 {
  float4 texel = tex2D(ScreenSampler, uv);
  float3 rgb = lerp(colour.rgb, texel.rgb, saturate(picture));
  return float4(rgb, colour.a * texel.a);
}
float4 SpritePS(float4 colour : COLOR0, float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ScreenSampler, uv) * colour; }
technique Text { pass P0 { VertexShader = compile vs_3_0 TextVS(); PixelShader = compile ps_3_0 TextPS(); } }
technique Sprite { pass P0 { VertexShader = compile vs_3_0 SpriteVS(); PixelShader = compile ps_3_0 SpritePS(); } }
)";

const char* const kAuxiliaryText = R"(
texture AuxiliaryTexture;
sampler AuxiliarySampler : register(s0) = sampler_state { Texture = <AuxiliaryTexture>; };
float4 AuxVS(float3 position : POSITION, float2 uv : TEXCOORD0, out float2 uv_out : TEXCOORD0) : POSITION {
  uv_out = uv;
  return float4(position, 1);
}
float4 AuxPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(AuxiliarySampler, uv); }
technique Auxiliary { pass P0 { VertexShader = compile vs_3_0 AuxVS(); PixelShader = compile ps_3_0 AuxPS(); } }
)";

const char* const kSkinnedText = R"(
#include "renderer_common.fxh"
float4x3 Bones[40];
int BoneInfluences;
shared float4 MaterialColour;
shared texture MaterialTexture0;
sampler SkinSampler0 : register(s0) = sampler_state { Texture = <MaterialTexture0>; };
// The palette indices come as bytes; each vertex follows up to two bones of the palette, and a single-bone
// mesh weighs its first bone fully.
int4 BoneIndices(float4 indices) { return (int4)indices; }
float3 Skin(float3 position, float3 weights, int4 bones) {
  float4 p = float4(position, 1);
  if (BoneInfluences < 2) return mul(p, Bones[bones.x]);
  return mul(p, Bones[bones.x]) * weights.x + mul(p, Bones[bones.y]) * (1 - weights.x);
}
float3 SkinNormal(float3 normal, float3 weights, int4 bones) {
  float3 n = mul(normal, (float3x3)Bones[bones.x]);
  if (BoneInfluences >= 2) n = n * weights.x + mul(normal, (float3x3)Bones[bones.y]) * (1 - weights.x);
  return normalize(n);
}
float4 SkinVS(float3 position : POSITION, float3 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
              float3 normal : NORMAL, float2 uv : TEXCOORD0, out float2 uv_out : TEXCOORD0,
              out float3 world_out : TEXCOORD1, out float3 normal_out : TEXCOORD2) : POSITION {
  int4 bones = BoneIndices(indices);
  float3 world = Skin(position, weights, bones);
  uv_out = uv;
  world_out = world;
  normal_out = SkinNormal(normal, weights, bones);
  return mul(float4(world, 1), ViewProjection);
}
// Lit as the main effect lights, a little brighter from above.
float4 SkinPS(float2 uv : TEXCOORD0, float3 world : TEXCOORD1, float3 normal : TEXCOORD2) : COLOR0 {
  float4 texel = tex2D(SkinSampler0, uv) * MaterialColour;
  float3 n = normalize(normal);
  return float4(texel.rgb * Lighting(world, n) * (0.6 + 0.4 * saturate(n.y)), texel.a);
}
float4 SkinDepthVS(float3 position : POSITION, float3 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
                   out float depth : TEXCOORD0) : POSITION {
  float4 p = mul(float4(Skin(position, weights, BoneIndices(indices)), 1), ViewProjection);
  depth = p.z / p.w;
  return p;
}
float4 DepthPS(float depth : TEXCOORD0) : COLOR0 { return float4(depth, depth, depth, 1); }
float4 SkinShadowVS(float3 position : POSITION, float3 weights : BLENDWEIGHT, float4 indices : BLENDINDICES,
                    out float4 shadow : TEXCOORD0) : POSITION {
  float4 p = mul(float4(Skin(position, weights, BoneIndices(indices)), 1), ViewProjection);
  shadow = p;
  return p;
}
float4 ShadowPS(float4 shadow : TEXCOORD0) : COLOR0 { return float4(0, 0, 0, 0.5 * saturate(shadow.w)); }
technique Skinned { pass P0 { VertexShader = compile vs_3_0 SkinVS(); PixelShader = compile ps_3_0 SkinPS(); } }
technique DepthCast { pass P0 { VertexShader = compile vs_3_0 SkinDepthVS(); PixelShader = compile ps_3_0 DepthPS(); } }
technique ShadowReceive { pass P0 { VertexShader = compile vs_3_0 SkinShadowVS(); PixelShader = compile ps_3_0 ShadowPS(); } }
technique DepthOnly { pass P0 { VertexShader = compile vs_3_0 SkinDepthVS(); PixelShader = NULL; } }
)";

}  // namespace

uint32_t ToFixed(float value) { return static_cast<uint32_t>(std::lround(static_cast<double>(value) * 65536.0)); }

archive_builder::Bytes ConfigBytes(const std::vector<ConfigEntry>& entries) {
  archive_builder::Bytes out;
  PutWord(out, static_cast<uint32_t>(entries.size()));
  for (const ConfigEntry& e : entries) {
    for (uint32_t w : {e.width, e.height, e.interlaced, e.widescreen, e.hi_def}) PutWord(out, w);
    PutWord(out, ToFixed(e.aspect));
    PutWord(out, e.bars_enabled);
    PutWord(out, ToFixed(e.horizontal_fraction));
    PutWord(out, ToFixed(e.vertical_fraction));
    for (float r : e.reserved) PutWord(out, ToFixed(r));
    for (float g : e.gamma) PutWord(out, ToFixed(g));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> EffectFiles() {
  return {{kCommonInclude, kCommonText},
          {guest_data::kScreenEffectFileName, kScreenText},
          {guest_data::kAuxiliaryEffect1FileName, kAuxiliaryText},
          {guest_data::kAuxiliaryEffect2FileName, kAuxiliaryText},
          {guest_data::kMainEffectFileName, kMainText},
          {guest_data::kMaterialEffect1FileName, kSkinnedText},
          {guest_data::kMaterialEffect2FileName, kSkinnedText}};
}

archive_builder::Bytes ArgbDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
  archive_builder::Bytes b;
  const uint32_t header[31] = {124, 0x1007, height, width, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               32,  0x41,   0,      32,    0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  for (char c : {'D', 'D', 'S', ' '}) b.push_back(static_cast<uint8_t>(c));
  for (uint32_t w : header) PutWord(b, w);
  for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height; ++i) PutWord(b, i < texels.size() ? texels[i] : 0);
  return b;
}

archive_builder::Bytes PlainDds(uint32_t width, uint32_t height, uint32_t argb) {
  return ArgbDds(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
}

namespace {

// The HUD's health pictures: a heart (the player's) or a diamond, full or as an outline, each texel's
// colour and alpha its own (a glyph below code 32 is drawn in its texels' colours).
void PaintPip(std::vector<uint32_t>& texels, uint32_t stride, uint32_t x0, uint32_t y0, uint32_t size, bool heart,
              bool full) {
  const uint32_t colour = heart ? 0x00E83A3A : 0x00F0C040;
  const float s = static_cast<float>(size);
  auto inside = [&](float u, float v) {  // u, v from -1 to 1, v down
    if (!heart) return std::fabs(u) + std::fabs(v) <= 0.95f;
    // Two lobes over a point.
    const float du = std::fabs(u) - 0.45f, dv = v + 0.3f;
    if (v < -0.3f) return du * du + dv * dv <= 0.22f;
    return std::fabs(u) <= 0.92f * (1.0f - (v + 0.3f) / 1.25f);
  };
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / s * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / s * 2.0f - 1.0f;
      if (!inside(u, v)) continue;
      // An outline keeps the texels near the shape's edge only.
      const float e = 2.5f / s;
      const bool edge = !inside(u - e, v) || !inside(u + e, v) || !inside(u, v - e) || !inside(u, v + e);
      if (!full && !edge) continue;
      const uint32_t shade = full && !edge ? colour : (colour >> 1 & 0x007F7F7F);
      texels[static_cast<size_t>(y0 + y) * stride + x0 + x] = 0xFF000000u | shade;
    }
}

// The cells of the glyphs from code 32 on, and the first cell of the Latin-1 ones.
constexpr uint32_t kAsciiCells = 95, kFirstAccent = 160, kLastAccent = 255;
uint32_t CellCount(const FontStyle& style) { return kAsciiCells + (style.accents ? kLastAccent - kFirstAccent + 1 : 0); }
uint32_t PipRowY(const FontStyle& style) { return (CellCount(style) + 15) / 16 * style.cell_height; }

}  // namespace

archive_builder::Bytes SampleFontTexture(const FontStyle& style) {
  // The glyph shapes are Dear ImGui's built-in font at the style's size, white, in the texels' alpha; each
  // sits in its cell with its baseline on the cell's row `baseline`, as the metrics say.
  ImFontAtlas atlas;
  ImFontConfig config;
  config.SizePixels = style.pixels;
  config.OversampleH = config.OversampleV = 1;  // one atlas pixel per texel
  config.PixelSnapH = true;
  ImFont* font = atlas.AddFontDefault(&config);
  unsigned char* alpha = nullptr;
  int atlas_width = 0, atlas_height = 0;
  atlas.GetTexDataAsAlpha8(&alpha, &atlas_width, &atlas_height);
  const uint32_t size = style.texture_size;
  std::vector<uint32_t> texels(static_cast<size_t>(size) * size, 0x00FFFFFF);
  for (const FontGlyph& g : SampleFontGlyphs(style)) {
    if (g.code < 32) continue;
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(g.code));
    if (glyph == nullptr || !glyph->Visible) continue;
    const int gx = static_cast<int>(std::lround(glyph->U0 * atlas_width));
    const int gy = static_cast<int>(std::lround(glyph->V0 * atlas_height));
    const int gw = static_cast<int>(std::lround((glyph->U1 - glyph->U0) * atlas_width));
    const int gh = static_cast<int>(std::lround((glyph->V1 - glyph->V0) * atlas_height));
    const int left = static_cast<int>(g.x) + std::max(0, static_cast<int>(glyph->X0));
    const int top = static_cast<int>(g.y) + static_cast<int>(g.offset) - static_cast<int>(std::lround(font->Ascent)) +
                    static_cast<int>(std::lround(glyph->Y0));
    for (int y = 0; y < gh; ++y) {
      for (int x = 0; x < gw; ++x) {
        const int tx = left + x, ty = top + y;
        if (tx < static_cast<int>(g.x) || tx >= static_cast<int>(g.x + g.width) || ty < static_cast<int>(g.y) ||
            ty >= static_cast<int>(g.y + g.height))
          continue;
        const uint32_t a = alpha[static_cast<size_t>(gy + y) * atlas_width + gx + x];
        texels[static_cast<size_t>(ty) * size + tx] = a << 24 | 0x00FFFFFF;
      }
    }
  }
  if (style.pips) {
    const uint32_t y = PipRowY(style);
    for (uint32_t k = 0; k < 4; ++k) PaintPip(texels, size, k * style.pip_size, y, style.pip_size, k < 2, k % 2 == 0);
  }
  return ArgbDds(size, size, texels);
}

archive_builder::Bytes FontMetricsBytes(const std::vector<FontGlyph>& glyphs, int64_t count) {
  archive_builder::Bytes out;
  PutWord(out, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(glyphs.size()));
  for (const FontGlyph& g : glyphs)
    for (uint32_t w : {g.code, g.x, g.y, g.width, g.height, g.offset}) PutWord(out, w);
  return out;
}

std::vector<FontGlyph> SampleFontGlyphs(const FontStyle& style) {
  std::vector<FontGlyph> glyphs;
  if (style.pips)
    for (uint32_t k = 0; k < 4; ++k)
      glyphs.push_back({18 + k, k * style.pip_size, PipRowY(style), style.pip_size, style.pip_size, style.pip_size});
  glyphs.push_back({32, 0, 0, style.space_width, style.cell_height, style.baseline});
  auto add = [&](uint32_t code, uint32_t cell) {
    glyphs.push_back({code, cell % 16 * style.cell_width, cell / 16 * style.cell_height, style.width,
                      style.cell_height, style.baseline});
  };
  for (uint32_t code = 33; code <= 126; ++code) add(code, code - 32);
  if (style.accents)
    for (uint32_t code = kFirstAccent; code <= kLastAccent; ++code) add(code, kAsciiCells + code - kFirstAccent);
  return glyphs;
}

void AddRendererFiles(archive_builder::ArchiveBuilder& builder, const std::vector<ConfigEntry>& entries, int archive) {
  builder.Add(guest_data::kRendererConfigFileName, ConfigBytes(entries), archive_builder::kStored, archive);
  for (const auto& [name, text] : EffectFiles()) builder.Add(name, text, archive_builder::kLzma, archive);
  AddScreenFiles(builder, archive);
  particle_files::AddParticleFiles(builder, archive);
  particle_files::AddEffectLibraryFiles(builder, archive);
}

std::vector<std::pair<std::string, archive_builder::Bytes>> ScreenFiles() {
  return {{guest_data::kBarTextureFileName, PlainDds(4, 4, 0xFF000000)},
          {guest_data::kFontTextureFileName, SampleFontTexture()},
          {guest_data::kFontMetricsFileName, FontMetricsBytes(SampleFontGlyphs())}};
}

void AddScreenFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : ScreenFiles()) builder.Add(name, bytes, archive_builder::kLzma, archive);
}

}  // namespace renderer_files
