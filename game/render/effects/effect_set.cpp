/*
 * Draws one item of a screen-pass chain and frees whole chains. A draw binds the two source
 * textures and the float parameters, redirects rendering into the item's target unless it is the
 * last, draws a full-screen rectangle once per effect pass, and then lets the target resolve
 * itself and rebind what was bound before.
 */
#include "game/render/effects/effect_set.h"

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/effects/effect_library_file.h"
#include "game/render/effects/render_target.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"

namespace {

constexpr uint32_t kFilterLinear = 1;
constexpr uint32_t kEffectFlags = 7;
constexpr uint32_t kCornerBytes = 2 * sizeof(float);

}  // namespace

void EffectSetItem::Read(EffectEntry* item_entry, const EffectSetItemRecord& record) {
  entry = item_entry;
  params = ResolveParams(entry != nullptr ? entry->effect : nullptr, record.params);
}

// The target is needed even for the last item: its size gives the texel step, and the flag stored
// in it tells its End whether there is anything to resolve.
void EffectSetItem::DrawScreenQuad(Renderer* renderer, RenderTarget* target, uint32_t, uint8_t last,
                                   GfxTexture* source, GfxTexture* first) const {
  if (entry == nullptr || !entry->IsLoaded()) return;
  Effect* effect = entry->effect;
  GfxDevice* d = renderer->mainDevice;
  effect->SetTexture(entry->sourceHandle, source);
  Gfx_SetTexture(d, 0, source);
  effect->SetTexture(entry->firstHandle, first);
  // The item's values come after the entry's, so that they win.
  for (const EffectParam& p : entry->params) effect->SetFloat(p.handle, p.value);
  for (const EffectParam& p : params) effect->SetFloat(p.handle, p.value);
  // The size of one texel in texture coordinates: a 640x360 target gives 1/640 and 1/360.
  const float texel[2] = {guest_data::kOne / static_cast<float>(target->width),
                          guest_data::kOne / static_cast<float>(target->height)};
  effect->SetFloatArray(entry->sizeHandle, texel, 2);

  target->last = last;
  if (last == 0) {
    // Fetched before the new surface is bound; target->End rebinds this surface and releases the
    // reference.
    target->savedTarget = Gfx_GetRenderTarget(d, 0);
    Gfx_SetRenderTarget(d, 0, target->surface);
    const float zero[4] = {guest_data::kZero, guest_data::kZero, guest_data::kZero, guest_data::kZero};
    Gfx_ClearF(d, kGfxClearAllTargets, nullptr, zero, renderer->clearDepth, 0);
  }
  uint32_t passes = 0;
  const bool begun = effect->Begin(&passes, kEffectFlags) >= 0;
  // A failed Begin draws nothing, yet the code below still runs so that the saved target is
  // rebound.
  if (!begun) passes = 0;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    SetSamplerStates(d, 0, kFilterLinear);
    SetSamplerStates(d, 1, kFilterLinear);
    // A rectangle list takes three corners and the hardware derives the fourth.
    Gfx_DrawVerticesUP(d, kGfxRectList, 3, guest_data::kScreenQuadCorners, kCornerBytes);
    effect->EndPass();
  }
  // Ended even without passes: a begun effect refuses every later begin.
  if (begun) effect->End();
  target->End(renderer);

  Gfx_SetTexture(d, 0, nullptr);
  Gfx_SetTexture(d, 1, nullptr);
  effect->SetTexture(entry->sourceHandle, nullptr);
  effect->SetTexture(entry->firstHandle, nullptr);
}

void EffectSet::Release() {
  name.clear();
  while (!items.empty()) {
    items.back().Release();
    items.pop_back();
  }
}
