#include "tests/support/scene_files.h"

#include "game/framework/guest_data.h"

namespace scene_files {

namespace {

const char* const kLevelMeshText = R"(
texture ReflectionTexture;
float4x4 WorldViewProjection;
float Opacity;
texture SurfaceTexture;
texture SurfacePassTexture;
float SurfaceIntensity;
sampler ReflectionSampler : register(s0) = sampler_state { Texture = <ReflectionTexture>; };
technique Plain { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 PlainPS(); } }
technique Textured { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 TexturedPS(); } }
technique Surface { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 SurfacePS(); } }
technique SurfaceTextured { pass P0 { VertexShader = compile vs_3_0 MirrorVS(); PixelShader = compile ps_3_0 BothPS(); } }
)";

const char* const kTrailText = R"(
float4x4 ViewProjection;
float TrailTime;
float TrailInverseLife;
float4 TrailColour;
technique Ribbon { pass P0 { VertexShader = compile vs_3_0 RibbonVS(); PixelShader = compile ps_3_0 RibbonPS(); } }
)";

void PutWord(archive_builder::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

archive_builder::Bytes TrailSettingsBytes(uint32_t samples, const int32_t colour[4], int32_t lifetime) {
  archive_builder::Bytes out;
  PutWord(out, samples);
  for (int i = 0; i < 4; ++i) PutWord(out, static_cast<uint32_t>(colour[i]));
  PutWord(out, static_cast<uint32_t>(lifetime));
  return out;
}

void AddSceneFiles(archive_builder::ArchiveBuilder& builder, int archive) {
  builder.Add(guest_data::kLevelMeshEffectFileName, kLevelMeshText, archive_builder::kLzma, archive);
  builder.Add(guest_data::kTrailEffectFileName, kTrailText, archive_builder::kLzma, archive);
  const int32_t colour[4] = {255, 128, 0, 255};
  builder.Add(kTrailSettingsFileName, TrailSettingsBytes(6, colour, 2 << 16), archive_builder::kStored, archive);
}

}  // namespace scene_files
