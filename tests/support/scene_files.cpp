/*
 * Supplies archive fixtures with two HLSL effects, held as source text, and a small binary trail
 * settings file. AddSceneFiles calls AddSceneEffects first and then adds the settings, so a caller
 * needs one or the other: calling both on one archive adds the effects twice. Nothing is kept
 * between calls, and the results go into the builder passed in.
 */
#include "tests/support/scene_files.h"

#include "game/framework/guest_data.h"

namespace scene_files {

namespace {

// The four techniques share one vertex shader and differ only in what multiplies the reflection:
// nothing, the surface texture, SurfaceIntensity, or both. Opacity goes to alpha alone and does
// not scale the colour.
const char* const kLevelMeshText = R"(
texture ReflectionTexture;
float4x4 WorldViewProjection;
float Opacity;
texture SurfaceTexture;
texture SurfacePassTexture;
float SurfaceIntensity;
sampler ReflectionSampler : register(s0) = sampler_state { Texture = <ReflectionTexture>; };
sampler SurfaceSampler : register(s1) = sampler_state { Texture = <SurfaceTexture>; };
struct MirrorVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
// The reflection pass looks at the plane from its other side, fitted to the plane's extent: the plane's
// texture coordinates, which span that extent, find each point's reflection.
MirrorVertex MirrorVS(float3 position : POSITION, float2 uv : TEXCOORD0) {
  MirrorVertex o;
  o.position = mul(float4(position, 1), WorldViewProjection);
  o.uv = uv;
  return o;
}
float4 PlainPS(float2 uv : TEXCOORD0) : COLOR0 { return float4(tex2D(ReflectionSampler, uv).rgb, Opacity); }
float4 TexturedPS(float2 uv : TEXCOORD0) : COLOR0 {
  return float4(tex2D(ReflectionSampler, uv).rgb * tex2D(SurfaceSampler, uv).rgb, Opacity);
}
float4 SurfacePS(float2 uv : TEXCOORD0) : COLOR0 {
  return float4(tex2D(ReflectionSampler, uv).rgb * SurfaceIntensity, Opacity);
}
float4 BothPS(float2 uv : TEXCOORD0) : COLOR0 {
  return float4(tex2D(ReflectionSampler, uv).rgb * tex2D(SurfaceSampler, uv).rgb * SurfaceIntensity, Opacity);
}
technique Plain { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 PlainPS(); } }
technique Textured { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 TexturedPS(); } }
technique Surface { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 SurfacePS(); } }
technique SurfaceTextured { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 BothPS(); } }
)";

// The age input is a moment on TrailTime's clock, not an elapsed time: with TrailTime 5, age 4 and
// TrailInverseLife 0.5 the fade is 0.5, and it reaches 0 once the two differ by 2.
const char* const kTrailText = R"(
float4x4 ViewProjection;
float TrailTime;
float TrailInverseLife;
float4 TrailColour;
// A ribbon vertex fades as its sample ages.
float4 RibbonVS(float3 position : POSITION, float age : TEXCOORD0, out float fade : TEXCOORD0) : POSITION {
  fade = saturate(1 - (TrailTime - age) * TrailInverseLife);
  return mul(float4(position, 1), ViewProjection);
}
float4 RibbonPS(float fade : TEXCOORD0) : COLOR0 { return float4(TrailColour.rgb, TrailColour.a * fade); }
technique Ribbon { pass P0 { VertexShader = compile vs_3_0 RibbonVS(); PixelShader = compile ps_3_0 RibbonPS(); } }
)";

// Low byte first whatever the host's byte order: 0x00020000 becomes 00 00 02 00.
void PutWord(archive_builder::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

// The result is 24 bytes, six words without padding. The array bound on colour is not enforced, so
// the caller must pass at least four integers; negative values keep their two's complement bits.
archive_builder::Bytes TrailSettingsBytes(uint32_t samples, const int32_t colour[4], int32_t lifetime) {
  archive_builder::Bytes out;
  PutWord(out, samples);
  for (int i = 0; i < 4; ++i) PutWord(out, static_cast<uint32_t>(colour[i]));
  PutWord(out, static_cast<uint32_t>(lifetime));
  return out;
}

void AddSceneEffects(archive_builder::ArchiveBuilder& builder, int archive) {
  builder.Add(guest_data::kLevelMeshEffectFileName, kLevelMeshText, archive_builder::kLzma, archive);
  builder.Add(guest_data::kTrailEffectFileName, kTrailText, archive_builder::kLzma, archive);
}

void AddSceneFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  AddSceneEffects(builder, archive);
  const int32_t colour[4] = {255, 128, 0, 255};
  // 2 << 16 is 131072, which is 2.0 in 16.16.
  builder.Add(kTrailSettingsFileName, TrailSettingsBytes(6, colour, 2 << 16), archive_builder::kStored, archive);
}

}  // namespace scene_files
