#pragma once
// Small device chores every drawing file repeats: giving a resource or an effect back, and one sampler's
// filtering, addressing and level-of-detail bias.

#include <cstdint>

#include "game/render/effect.h"
#include "platform/sdk/gfx/gfx.h"

// Releases the resource if there is one and forgets it, so a second release does nothing.
template <typename T>
void ReleaseResource(T*& resource) {
  if (resource == nullptr) return;
  Gfx_Resource_Release(resource);
  resource = nullptr;
}

// Releases and deletes an effect if there is one and forgets it.
inline void ReleaseEffect(Effect*& effect) {
  if (effect == nullptr) return;
  effect->Release();
  delete effect;
  effect = nullptr;
}

inline void SetSamplerStates(GfxDevice* device, uint32_t sampler, uint32_t filter, uint32_t mip_filter,
                             uint32_t address, uint32_t lod_bias_bits) {
  Gfx_SetSamplerMinFilter(device, sampler, filter);
  Gfx_SetSamplerMagFilter(device, sampler, filter);
  Gfx_SetSamplerMipFilter(device, sampler, mip_filter);
  Gfx_SetSamplerAddressU(device, sampler, address);
  Gfx_SetSamplerAddressV(device, sampler, address);
  Gfx_SetSamplerLodBias(device, sampler, lod_bias_bits);
}
