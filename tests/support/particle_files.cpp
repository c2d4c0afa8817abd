/*
 * Produces the binary files and HLSL effect sources for fixtures of a particle system and of a
 * library of screen effects. The Put helpers flatten structs into little-endian words, 16.16
 * numbers and length-prefixed names without field tags, so the order of writing is the format.
 * AddParticleFiles() packs the kinds, their textures and the particle effects;
 * AddEffectLibraryFiles() packs a file for each set, then the list that names those files, then
 * the screen effects. Names tie the pieces together: a set item names an entry, an entry names an
 * effect file, and a system record names a kind.
 */
#include "tests/support/particle_files.h"

#include <cmath>

#include "game/framework/guest_data.h"
#include "tests/support/renderer_files.h"

namespace particle_files {

namespace {

void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Rounds to the nearest 1/65536: 0.75 becomes 0xC000. The cast goes through int32_t first so that
// negative values keep their two's complement bits, -1 giving 0xFFFF0000. Values must lie from
// -32768 up to just below 32768.
void PutFixed(Bytes& out, float v) {
  PutWord(out, static_cast<uint32_t>(static_cast<int32_t>(std::lround(static_cast<double>(v) * 65536.0))));
}
// The single length byte limits a name to 255 bytes.
void PutName(Bytes& out, const std::string& s) {
  out.push_back(static_cast<uint8_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}
// The plain number of parameters comes first, then name and value pairs; an empty list is just a
// zero word. This count is not doubled, unlike those of entries and set items.
void PutParams(Bytes& out, const std::vector<Param>& params) {
  PutWord(out, static_cast<uint32_t>(params.size()));
  for (const Param& p : params) {
    PutName(out, p.name);
    PutFixed(out, p.value);
  }
}

// No velocity is stored: it is the difference between the two position textures. With a damping of
// 1 and no gravity, a point that went from 0.9 to 1.0 moves on to 1.1. The w channel is a running
// time that advances by the step multiplied by the x value the system texture holds for that
// particle.
const char* const kUpdateText = R"(
texture CurrentPositions;
texture PreviousPositions;
texture SystemIndices;
float StepInterval;
float Damping;
float3 Gravity;
float Clock;
sampler CurrentSampler : register(s0) = sampler_state { Texture = <CurrentPositions>; MinFilter = Point; };
sampler PreviousSampler : register(s1) = sampler_state { Texture = <PreviousPositions>; };
sampler SystemSampler : register(s2) = sampler_state { Texture = <SystemIndices>; };
struct RowVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
RowVertex RowsVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  RowVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
// One step of motion: the position carries on from the previous one, damped, with gravity.
float4 UpdatePS(float2 uv : TEXCOORD0) : COLOR0 {
  float4 now = tex2D(CurrentSampler, uv);
  float4 before = tex2D(PreviousSampler, uv);
  float3 moved = now.xyz + (now.xyz - before.xyz) * Damping + Gravity * StepInterval * StepInterval;
  return float4(moved, now.w + StepInterval * tex2D(SystemSampler, uv).x);
}
technique Update { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 UpdatePS(); } }
)";

// Writes the source texture out unchanged. The vertex shader passes positions straight through, so
// the rows must already be given in clip space.
const char* const kCopyText = R"(
texture CopyTexture;
sampler CopySampler : register(s0) = sampler_state { Texture = <CopyTexture>; };
struct RowVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
RowVertex RowsVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  RowVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(CopySampler, uv); }
technique Copy { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 CopyPS(); } }
)";

// Both techniques use the same ramp, FadeTime * FadeScale + FadeBias, and the fade out takes one
// minus it. Their weights therefore add up to 1 at any time: with scale 0.5 and bias 0, time 1
// gives 0.5 and 0.5, and time 3 gives 1 and 0.
const char* const kFadeText = R"(
texture FadeTexture;
texture FadeSource;
float FadeScale;
float FadeBias;
float4 FadeColour;
float FadeTime;
sampler FadeSampler : register(s0) = sampler_state { Texture = <FadeTexture>; };
struct RowVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
RowVertex RowsVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  RowVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
float4 FadeInPS(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(FadeSampler, uv) * saturate(FadeTime * FadeScale + FadeBias) * FadeColour;
}
float4 FadeOutPS(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(FadeSampler, uv) * saturate(1 - FadeTime * FadeScale - FadeBias) * FadeColour;
}
technique FadeIn { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 FadeInPS(); } }
technique FadeOut { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 FadeOutPS(); } }
)";

// A linear remap without clamping, so results may leave the range 0 to 1: scale 2 and bias -1 turn
// 0 to 1 into -1 to 1.
const char* const kSpawnText = R"(
texture SpawnTexture;
float SpawnScale;
float SpawnBias;
sampler SpawnSampler : register(s0) = sampler_state { Texture = <SpawnTexture>; };
struct RowVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
RowVertex RowsVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  RowVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
float4 SpawnPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(SpawnSampler, uv) * SpawnScale + SpawnBias; }
technique Spawn { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 SpawnPS(); } }
)";

// The same scale and bias step as the spawn effect, but with parameter and technique names of its
// own, so a caller has to set the Trail names.
const char* const kTrailText = R"(
texture TrailTexture;
float TrailScale;
float TrailBias;
sampler TrailSampler : register(s0) = sampler_state { Texture = <TrailTexture>; };
struct RowVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
RowVertex RowsVS(float4 position : POSITION, float2 uv : TEXCOORD0) {
  RowVertex o;
  o.position = position;
  o.uv = uv;
  return o;
}
float4 TrailPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(TrailSampler, uv) * TrailScale + TrailBias; }
technique Trail { pass P0 { VertexShader = compile vs_3_0 RowsVS(); PixelShader = compile ps_3_0 TrailPS(); } }
)";

// Carries a value with each vertex to the pixel the vertex covers, which lets single places in a
// target be written. The scale is applied in the vertex shader, and positions are taken as clip
// space.
const char* const kPointsText = R"(
float PointScale;
float4 PointVS(float4 position : POSITION, float4 value : TEXCOORD0, out float4 value_out : TEXCOORD0) : POSITION {
  value_out = value * PointScale;
  return position;
}
float4 PointPS(float4 value : TEXCOORD0) : COLOR0 { return value; }
technique Points { pass P0 { VertexShader = compile vs_3_0 PointVS(); PixelShader = compile ps_3_0 PointPS(); } }
)";

// A vertex shader has no screen derivatives to choose a mip level from, so the state textures are
// read with tex2Dlod at level 0. The slot's xy finds the particle and its zw is handed on as the
// texture coordinate. The attribute's x shrinks the point only when negative: 0 or more gives the
// full ParticleSize, -0.5 half of it, and -1 or less nothing.
const char* const kDrawText = R"(
float Clock;
float4x4 ViewProjection;
texture CurrentPositions;
texture PreviousPositions;
texture Attributes0;
texture Attributes1;
texture SlotCoordinates;
texture ParticleTexture;
float3 Origin;
bool Additive;
float4 ParticleColour;
float ParticleSize;
sampler CurrentFetch : register(s16) = sampler_state { Texture = <CurrentPositions>; };
sampler AttributeFetch : register(s17) = sampler_state { Texture = <Attributes0>; };
sampler SlotFetch : register(s18) = sampler_state { Texture = <SlotCoordinates>; };
sampler PreviousFetch : register(s19) = sampler_state { Texture = <PreviousPositions>; };
sampler ParticleSampler : register(s0) = sampler_state { Texture = <ParticleTexture>; };
// A particle's slot coordinate finds its position in the state textures; it is drawn as a point.
struct ParticleVertex { float4 position : POSITION; float size : PSIZE; float2 uv : TEXCOORD0; };
ParticleVertex ParticleVS(float4 slot : POSITION) {
  ParticleVertex o;
  float4 at = tex2Dlod(CurrentFetch, float4(slot.xy, 0, 0));
  o.position = mul(float4(at.xyz + Origin, 1), ViewProjection);
  o.size = ParticleSize * saturate(tex2Dlod(AttributeFetch, float4(slot.xy, 0, 0)).x + 1);
  o.uv = slot.zw;
  return o;
}
float4 ParticlePS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(ParticleSampler, uv) * ParticleColour; }
technique Particles { pass P0 { VertexShader = compile vs_3_0 ParticleVS(); PixelShader = compile ps_3_0 ParticlePS(); } }
)";

// Draws the source over the whole quad, multiplied by Intensity. The v coordinate is flipped, so
// the top left corner (-1, 1) reads the texture at (0, 0).
const char* const kScreenCopyText = R"(
texture SourceTexture;
texture FirstTexture;
float2 TexelSize;
float Intensity;
sampler SourceSampler : register(s0) = sampler_state { Texture = <SourceTexture>; };
struct QuadVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
// The screen quad's corners are -1 to 1; texture rows run top first.
QuadVertex QuadVS(float2 position : POSITION) {
  QuadVertex o;
  o.position = float4(position, 0, 1);
  o.uv = float2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
  return o;
}
float4 CopyPS(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(SourceSampler, uv) * Intensity; }
technique Copy { pass P0 { VertexShader = compile vs_3_0 QuadVS(); PixelShader = compile ps_3_0 CopyPS(); } }
)";

// Averages five texels along a row, from two to the left to two to the right. Only what exceeds
// Threshold counts, multiplied by Intensity, and it is added to the first texture. With threshold
// 0.75 and intensity 1, an average of 1.0 adds 0.25 and one of 0.5 adds nothing, as max() stops
// the glow from darkening the image.
const char* const kScreenBlurText = R"(
texture SourceTexture;
texture FirstTexture;
float2 TexelSize;
float Intensity;
float Threshold;
sampler SourceSampler : register(s0) = sampler_state { Texture = <SourceTexture>; };
sampler FirstSampler : register(s1) = sampler_state { Texture = <FirstTexture>; };
struct QuadVertex { float4 position : POSITION; float2 uv : TEXCOORD0; };
// The screen quad's corners are -1 to 1; texture rows run top first.
QuadVertex QuadVS(float2 position : POSITION) {
  QuadVertex o;
  o.position = float4(position, 0, 1);
  o.uv = float2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
  return o;
}
float4 BlurPS(float2 uv : TEXCOORD0) : COLOR0 {
  float4 sum = 0;
  for (int i = -2; i <= 2; ++i) sum += tex2D(SourceSampler, uv + float2(TexelSize.x * i, 0));
  float4 glow = max(sum / 5 - Threshold, 0) * Intensity;
  return tex2D(FirstSampler, uv) + glow;
}
technique Blur { pass P0 { VertexShader = compile vs_3_0 QuadVS(); PixelShader = compile ps_3_0 BlurPS(); } }
)";

}  // namespace

Bytes KindFileBytes(const std::vector<Kind>& kinds, int64_t count) {
  Bytes out;
  // A negative count stores the true number of kinds. Zero or more is stored as given while the
  // records stay the same, so a fixture can make a header that disagrees with its contents.
  PutWord(out, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(kinds.size()));
  for (const Kind& k : kinds) {
    PutName(out, k.name);
    PutName(out, k.texture);
    for (float v : {k.rate, k.spread, k.lifetime}) PutFixed(out, v);
    // Each range is written as its two numbers side by side, before the parameters. Neither list
    // has a count in the file, so a reader must know their lengths.
    for (const auto& r : k.ranges) {
      PutFixed(out, r[0]);
      PutFixed(out, r[1]);
    }
    for (float p : k.params) PutFixed(out, p);
    PutWord(out, k.flag);
    PutWord(out, k.blend);
  }
  return out;
}

// The two kinds differ in both of their last two values, 1 and 0 against 0 and 1, and in their
// rates and lifetimes. The texture names are the ones under which AddParticleFiles() adds the
// images.
std::vector<Kind> SampleKinds() {
  Kind smoke{"smoke", "smoke.dds", 30, 0.5f, 2, {{1, 0.5f}, {0, 1}, {0.25f, 0.5f}}, {1, 1, 1, 0.5f, 0.25f, 0}, 1, 0};
  Kind sparks{"sparks", "sparks.dds", 60, 1, 0.5f, {{4, 2}, {0, 0}, {1, 0}}, {1, 0.75f, 0, 1, 1, 0}, 0, 1};
  return {smoke, sparks};
}

Bytes SystemRecordBytes(const SystemRecord& r) {
  Bytes out;
  PutName(out, r.name);
  // Position and angles are both written with the second and third components swapped: a position
  // of (1, 2, 3) is stored as 1, 3, 2. The name of the kind comes after all eight numbers.
  for (float v : {r.position[0], r.position[2], r.position[1], r.angles[0], r.angles[2], r.angles[1], r.a, r.b})
    PutFixed(out, v);
  PutName(out, r.kind);
  return out;
}

Bytes LibraryFileBytes(const std::vector<Entry>& entries, const std::vector<std::string>& set_files,
                       int64_t stored_count) {
  Bytes out;
  // The stored count is twice the number of entries, so the three sample entries store 6. A
  // `stored_count` of zero or more replaces that figure and is not doubled.
  PutWord(out, stored_count >= 0 ? static_cast<uint32_t>(stored_count) : static_cast<uint32_t>(entries.size() * 2));
  for (const Entry& e : entries) {
    PutName(out, e.name);
    PutName(out, e.effect_file);
    PutFixed(out, e.scale);
    PutParams(out, e.params);
  }
  // The count of set files is the plain number, unlike the entry count at the head of the file.
  PutWord(out, static_cast<uint32_t>(set_files.size()));
  for (const std::string& name : set_files) PutName(out, name);
  return out;
}

Bytes SetFileBytes(const Set& set) {
  Bytes out;
  PutName(out, set.name);
  // Doubled in the same way as the entry count of the library file: a set of two items stores 4.
  PutWord(out, static_cast<uint32_t>(set.items.size() * 2));
  for (const SetItem& item : set.items) {
    PutName(out, item.entry);
    PutParams(out, item.params);
  }
  return out;
}

// Downsample and Combine use one effect file with different parameters, so an entry's name, not
// its file, identifies it. The effect file names must be among those LibraryEffectFiles() returns.
std::vector<Entry> SampleEntries() {
  return {{"Copy", "screen_copy.fx", 1, {{"Intensity", 1}}},
          {"Downsample", "screen_blur.fx", 0.5f, {{"Threshold", 0.75f}, {"Intensity", 1}}},
          {"Combine", "screen_blur.fx", 2, {{"Intensity", 0.25f}}}};
}

std::vector<Set> SampleSets() {
  return {{guest_data::kDefaultScreenPassName, {{"Copy", {}}}},
          {"Bloom", {{"Downsample", {}}, {"Combine", {{"Intensity", 0.5f}}}}}};
}

std::string SetFileName(const Set& set) { return set.name + ".set"; }

std::vector<std::pair<std::string, std::string>> ParticleEffectFiles() {
  // Paired by index with guest_data::kParticleEffectFileNames, so the texts must stay in the order
  // of those names. A swap would still build the archive, but with sources under the wrong file
  // names.
  const char* const texts[7] = {kUpdateText, kCopyText, kFadeText, kSpawnText, kTrailText, kPointsText, kDrawText};
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 7; ++i) files.emplace_back(guest_data::kParticleEffectFileNames[i], texts[i]);
  return files;
}

std::vector<std::pair<std::string, std::string>> LibraryEffectFiles() {
  return {{"screen_copy.fx", kScreenCopyText}, {"screen_blur.fx", kScreenBlurText}};
}

void AddParticleFiles(archive_builder::ArchiveBuilder& builder, int archive, const std::vector<Kind>& kinds) {
  builder.Add(guest_data::kParticleDefinitionFileName, KindFileBytes(kinds), archive_builder::kStored, archive);
  for (const Kind& k : kinds)
    if (!k.texture.empty()) builder.Add(k.texture, renderer_files::PlainDds(8, 8, 0x80FFFFFF), archive_builder::kLzma, archive);
  for (const auto& [name, text] : ParticleEffectFiles()) builder.Add(name, text, archive_builder::kLzma, archive);
}

void AddEffectLibraryFiles(archive_builder::ArchiveBuilder& builder, int archive, const std::vector<Entry>& entries,
                           const std::vector<Set>& sets) {
  // Collects the name of each set file as it is added, because the library file written after the
  // loop has to list exactly these names, in the same order as `sets`.
  std::vector<std::string> names;
  for (const Set& set : sets) {
    names.push_back(SetFileName(set));
    builder.Add(names.back(), SetFileBytes(set), archive_builder::kStored, archive);
  }
  builder.Add(guest_data::kEffectListFileName, LibraryFileBytes(entries, names), archive_builder::kStored, archive);
  // Adds both screen effects whatever `entries` holds. An entry that names another effect file
  // needs that file added by the caller.
  for (const auto& [name, text] : LibraryEffectFiles()) builder.Add(name, text, archive_builder::kLzma, archive);
}

}  // namespace particle_files
