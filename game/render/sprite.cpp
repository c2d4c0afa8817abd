/*
 * Builds a screen-space quad from a sprite's integer corners and texture coordinates and draws it
 * through the renderer's screen effect. Draw copies the fields into four ScreenVertex values on
 * each call, so a change to them shows at the next draw. It saves the depth, cull and alpha-test
 * states, sets the 2D ones, hands the quad to DrawScreenPasses and puts the saved values back.
 * Glyph batches share that pass loop and its sampler setup. The texture is a record acquired from
 * the texture cache, and an override can stand in for it during one draw.
 */
#include "game/render/sprite.h"

#include <bit>

#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"

namespace {

// The runtime's sampler numbers: linear filters, clamped addressing, base level only.
constexpr uint32_t kFilterLinear = 1;
constexpr uint32_t kAddressClamp = 1;
constexpr uint32_t kMipBaseOnly = 1;
constexpr uint32_t kCullMode2D = 2;
constexpr uint32_t kEffectFlags = 7;

// A failed description query also gives 0, so callers that divide by the size must check for it,
// as Glyph::Build does.
uint32_t LevelSize(const TextureRecord* record, bool width) {
  if (record == nullptr || record->texture == nullptr) return 0;
  GfxSurfaceDesc desc{};
  if (Gfx_GetLevelDesc(record->texture, 0, &desc) < 0) return 0;
  return width ? desc.width : desc.height;
}

}  // namespace

void SetSamplerStates(GfxDevice* d, uint32_t sampler, uint32_t filter) {
  // The LOD bias is passed as the bit pattern of a float because this overload takes 32-bit state
  // words.
  SetSamplerStates(d, sampler, filter, kMipBaseOnly, kAddressClamp, std::bit_cast<uint32_t>(guest_data::kRestValue));
}

void SetScreenSamplerStates(GfxDevice* d) { SetSamplerStates(d, 0, kFilterLinear); }

void DrawScreenPasses(Effect* effect, GfxDevice* d, uint32_t primitive, uint32_t vertex_count,
                      const ScreenVertex* vertices) {
  uint32_t passes = 0;
  if (effect->Begin(&passes, kEffectFlags) < 0) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    // Set after BeginPass, so that sampler states the pass itself may apply do not replace these.
    SetScreenSamplerStates(d);
    Gfx_DrawVerticesUP(d, primitive, vertex_count, vertices, sizeof(ScreenVertex));
    effect->EndPass();
  }
  // Ended even without passes: a begun effect refuses every later technique and begin.
  effect->End();
}

uint32_t Texture::GetWidth(const TextureRecord* record) { return LevelSize(record, true); }
uint32_t Texture::GetHeight(const TextureRecord* record) { return LevelSize(record, false); }

// The corners start at zero, so a new sprite covers no area until SetRect is called.
Sprite::Sprite()
    : screenTransform(1), colour(0xFFFFFFFF), texture(nullptr), vertices{}, depthTest(0),
      depth(guest_data::kScreenDepth) {}

void Sprite::SetRect(int32_t x, int32_t y, int32_t w, int32_t h) {
  // Added as unsigned because signed overflow is undefined in C++, while unsigned sums wrap.
  const auto add = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  const int32_t right = add(x, w);
  const int32_t bottom = add(y, h);
  vertices[0].x = x;
  vertices[0].y = y;
  vertices[1].x = x;
  vertices[1].y = bottom;
  vertices[2].x = right;
  vertices[2].y = y;
  vertices[3].x = right;
  vertices[3].y = bottom;
}

void Sprite::SetTexCoords(float u0, float v0, float u1, float v1) {
  vertices[0].u = u0;
  vertices[0].v = v0;
  vertices[1].u = u0;
  vertices[1].v = v1;
  vertices[2].u = u1;
  vertices[2].v = v0;
  vertices[3].u = u1;
  vertices[3].v = v1;
}

void Sprite::SetTexture(int32_t file_id, Renderer* renderer) {
  texture = AcquireTexture(GetArchiveManager(), file_id, guest_data::kSpriteSourceFile, guest_data::kSpriteSourceLine,
                           renderer);
}

void Sprite::ReleaseTexture() {
  // The leading :: selects the cache's free function; without it the name would find this member,
  // which takes no arguments.
  if (texture != nullptr) ::ReleaseTexture(texture, 0);
}

void Sprite::Draw(Renderer* renderer, GfxTexture* override_texture) {
  using namespace guest_data;
  if (renderer == nullptr || renderer->mainDevice == nullptr || renderer->screenEffect == nullptr) return;
  GfxDevice* d = renderer->mainDevice;
  Effect* effect = renderer->screenEffect;

  ScreenVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    // Both edges of an axis move by the same amount, so the size is unchanged.
    // GlyphBatch::AddGlyph applies the same shift, which keeps text and sprites aligned.
    quad[i] = {static_cast<float>(vertices[i].x) - kCentreFactor,
               static_cast<float>(vertices[i].y) - kCentreFactor,
               depth,
               kUnitValue,
               colour,
               vertices[i].u,
               vertices[i].v,
               kUnitValue};
  }

  const uint32_t hiz = Gfx_GetHiZEnable(d);
  const uint32_t hiz_write = Gfx_GetHiZWriteEnable(d);
  Gfx_SetHiZEnable(d, 0);
  Gfx_SetHiZWriteEnable(d, depthTest != 0 ? 1 : 0);
  const uint32_t cull = Gfx_GetCullMode(d);
  const uint32_t z_write = Gfx_GetZWriteEnable(d);
  // Depth writes stay off even for a depth-tested sprite: it is compared with the scene but leaves
  // no depth of its own.
  Gfx_SetZWriteEnable(d, 0);
  const uint32_t z_enable = Gfx_GetZEnable(d);
  Gfx_SetZEnable(d, depthTest != 0 ? 1 : 0);
  Gfx_SetCullMode(d, kCullMode2D);
  const uint32_t alpha_test = Gfx_GetAlphaTestEnable(d);
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetVertexDeclaration(d, renderer->vertexDeclarations[0]);
  // This state is not saved: the end of Draw sets it to 1, so later drawing finds the viewport
  // enabled.
  Gfx_SetViewportEnable(d, 0);

  const uint32_t texture_parameter = effect->GetParameterByName(0, kScreenTextureParameterName);
  const uint32_t matrix_parameter = effect->GetParameterByName(0, kScreenMatrixParameterName);
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  effect->SetMatrix(matrix_parameter, screenTransform != 0 ? &renderer->screenMatrix : &identity);
  // A sprite without a texture (its file missing from the archives) draws untextured rather than
  // reading through a null record.
  GfxTexture* bound = override_texture != nullptr ? override_texture
                      : texture != nullptr        ? texture->texture
                                                  : nullptr;
  effect->SetTexture(texture_parameter, bound);
  effect->SetTechnique(renderer->GetHandle(59));

  DrawScreenPasses(effect, d, kGfxTriangleStrip, 4, quad);

  // Cleared in both the effect and device slot 0, so the texture does not stay bound while its
  // owner releases it or renders into it.
  effect->SetTexture(texture_parameter, nullptr);
  Gfx_SetTexture(d, 0, nullptr);
  Gfx_SetViewportEnable(d, 1);
  Gfx_SetHiZEnable(d, hiz);
  Gfx_SetHiZWriteEnable(d, hiz_write);
  Gfx_SetZWriteEnable(d, z_write);
  Gfx_SetZEnable(d, z_enable);
  Gfx_SetCullMode(d, cull);
  Gfx_SetAlphaTestEnable(d, alpha_test);
}
