#include "tests/support/renderer_files.h"

#include <cmath>

#include "game/framework/guest_data.h"
#include "tests/support/particle_files.h"

namespace renderer_files {

namespace {

void PutWord(archive_builder::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr const char* kCommonInclude = "renderer_common.fxh";

// Shared by every effect: the matrices and the eye, as a pool shares them.
const char* const kCommonText = R"(
shared float4x4 WorldViewProjection;
shared float4x4 ViewProjection;
shared float3 EyePosition;
)";

const char* const kMainText = R"(
#include "renderer_common.fxh"
float4 LightColours[3];
float4 LightPositions[4];
float4 LightScales[4];
float4 SceneColour;
float4 SceneParams;
float3 ObjectColour;
float4 WorldVector0;
float4 WorldVector1;
float4 WorldVector2;
float4 MaterialColour;
float MaterialScalar;
texture MaterialTexture0;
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
technique Text { pass P0 { VertexShader = compile vs_3_0 TextVS(); PixelShader = compile ps_3_0 TextPS(); } }
technique Sprite { pass P0 { VertexShader = compile vs_3_0 SpriteVS(); PixelShader = compile ps_3_0 SpritePS(); } }
)";

const char* const kAuxiliaryText = R"(
texture AuxiliaryTexture;
technique Auxiliary { pass P0 { VertexShader = compile vs_3_0 AuxVS(); PixelShader = compile ps_3_0 AuxPS(); } }
)";

const char* const kSkinnedText = R"(
#include "renderer_common.fxh"
float4x3 Bones[40];
int BoneInfluences;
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

archive_builder::Bytes PlainDds(uint32_t width, uint32_t height, uint32_t argb) {
  archive_builder::Bytes b;
  const uint32_t header[31] = {124, 0x1007, height, width, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               32,  0x41,   0,      32,    0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  for (char c : {'D', 'D', 'S', ' '}) b.push_back(static_cast<uint8_t>(c));
  for (uint32_t w : header) PutWord(b, w);
  for (uint64_t i = 0; i < static_cast<uint64_t>(width) * height; ++i) PutWord(b, argb);
  return b;
}

archive_builder::Bytes FontMetricsBytes(const std::vector<FontGlyph>& glyphs, int64_t count) {
  archive_builder::Bytes out;
  PutWord(out, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(glyphs.size()));
  for (const FontGlyph& g : glyphs)
    for (uint32_t w : {g.code, g.x, g.y, g.width, g.height, g.offset}) PutWord(out, w);
  return out;
}

std::vector<FontGlyph> SampleFontGlyphs() {
  std::vector<FontGlyph> glyphs{{32, 0, 0, 8, 24, 18}};
  for (uint32_t code = 33; code <= 126; ++code) {
    const uint32_t cell = code - 32;
    glyphs.push_back({code, cell % 16 * 16, cell / 16 * 24, 12, 24, 18});
  }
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
          {guest_data::kFontTextureFileName, PlainDds(kSampleFontTextureSize, kSampleFontTextureSize, 0x00FFFFFF)},
          {guest_data::kFontMetricsFileName, FontMetricsBytes(SampleFontGlyphs())}};
}

void AddScreenFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  for (const auto& [name, bytes] : ScreenFiles()) builder.Add(name, bytes, archive_builder::kLzma, archive);
}

}  // namespace renderer_files
