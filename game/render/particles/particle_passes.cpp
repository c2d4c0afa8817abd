// The particle engine's render-to-texture passes and its draw set-up: full-target copies, point lists
// written over a texture's content, full-row simulation passes, the three resets, and the states of a
// particle draw.

#include <algorithm>

#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"

namespace {

using guest_data::kOne;
using guest_data::kZero;

constexpr uint32_t kEffectFlags = 7;
constexpr uint32_t kFilterPoint = 0;
constexpr uint32_t kAddressClamp = 1;
// The most points one draw call gets; WritePoints lowers it to a quarter of the renderer's
// primitive limit when that is smaller.
constexpr uint32_t kPointBatch = 16384;
// Four position floats and two texture coordinates, 24 bytes. The `rect` arrays and
// quadDeclaration must keep to this layout.
constexpr uint32_t kRectVertexBytes = 6 * sizeof(float);
constexpr uint32_t kParticleUnmappedState = 1;

// Sampler 0 of the passes: point filtering, clamped on all three axes, no mip bias.
void PassSampler(GfxDevice* d) {
  SetSamplerStates(d, 0, kFilterPoint);
  Gfx_SetSamplerState(d, 0, kGfxSsAddressW, kAddressClamp);
}

// Runs every pass of the effect with the pass sampler set up, calling `draw` inside each.
template <typename Draw>
void EachPass(Effect* effect, GfxDevice* d, Draw draw) {
  uint32_t passes = 0;
  // After a failed Begin there is nothing to end, so End is skipped as well as the drawing.
  if (effect->Begin(&passes, kEffectFlags) < 0) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    // Set after BeginPass, since the pass may apply sampler states of its own.
    PassSampler(d);
    draw();
    effect->EndPass();
  }
  // Ended even without passes: a begun effect refuses every later begin.
  effect->End();
}

// Binds `surface` as render target 0 with culling and the viewport transform off, keeping what they were.
struct PassTarget {
  // The old target is kept in the engine's single savedRenderTarget, so two of these must not be
  // open at once. There is no destructor: every use has to end with Finish.
  PassTarget(GfxDevice* device, GfxSurface** saved, GfxSurface* surface) : d(device), saved_(saved) {
    cull = Gfx_GetCullMode(d);
    Gfx_SetCullMode(d, 0);
    *saved_ = Gfx_GetRenderTarget(d, 0);
    Gfx_SetRenderTarget(d, 0, surface);
    Gfx_SetViewportEnable(d, 0);
  }
  void Finish(Renderer* r, GfxTexture* destination) {
    // Must come first, while the pass surface is still bound, because the result exists only there
    // until it is resolved. The whole surface is copied, not just the part drawn.
    Gfx_Resolve(d, kGfxResolveClearColour, nullptr, destination, nullptr, 0, 0, nullptr, r->clearDepth, 0, nullptr);
    // Switched on rather than restored, so code that runs a pass must expect the viewport
    // transform to be on afterwards.
    Gfx_SetViewportEnable(d, 1);
    Gfx_SetCullMode(d, cull);
    Gfx_SetRenderTarget(d, 0, *saved_);
    if (*saved_ != nullptr) Gfx_Resource_Release(*saved_);
    *saved_ = nullptr;
  }
  GfxDevice* d;
  GfxSurface** saved_;
  uint32_t cull;
};

// Aims a point at the texel of slot `n` and carries the four values to store there. Slot 513 goes
// to column 1 of row 2.
SpawnRecord Point(int32_t n, float a, float b, float c, float d) {
  return {{static_cast<float>(n & 255), static_cast<float>(n >> 8), kZero, kOne, a, b, c, d}};
}

}  // namespace

// Draws into whichever target is bound and does not resolve, so the caller must have opened a
// PassTarget. It leaves quadDeclaration set.
void ParticleEngine::CopyTexture(Renderer* renderer, GfxTexture* texture) {
  GfxDevice* d = renderer->mainDevice;
  Gfx_SetVertexDeclaration(d, quadDeclaration);
  copyEffect->SetTexture(copyHandle, texture);
  const float a = guest_data::kParticleRectA, b = guest_data::kParticleRectB;
  // A rectangle list takes three corners and the hardware derives the fourth.
  const float rect[3][6] = {{a, a, 0, 1, 0, 0}, {b, a, 0, 1, 1, 0}, {a, b, 0, 1, 0, 1}};
  EachPass(copyEffect, d, [&] { Gfx_DrawVerticesUP(d, kGfxRectList, 3, rect, kRectVertexBytes); });
  // WritePoints resolves back into the texture it copied from, so it must no longer be bound as an
  // input.
  copyEffect->SetTexture(copyHandle, nullptr);
}

// Changes single texels in three stages: the old content is copied to the surface, the points are
// drawn over it, and the surface is resolved back into the same texture. With a count of zero or
// less the texture just gets its own content back.
void ParticleEngine::WritePoints(Renderer* renderer, const SpawnRecord* points, int32_t count, GfxSurface* surface,
                                 GfxTexture* texture) {
  GfxDevice* d = renderer->mainDevice;
  PassTarget target(d, &savedRenderTarget, surface);
  // Slots without a point keep their values.
  CopyTexture(renderer, texture);
  // Has to follow CopyTexture, which sets the declaration for its rectangle.
  Gfx_SetVertexDeclaration(d, pointDeclaration);
  pointEffect->SetFloat(pointHandle, guest_data::kParticlePointScale);
  // A device that reports no point limit still draws one point per batch rather than never finishing.
  const uint32_t limit = std::max<uint32_t>(1, std::min(kPointBatch, renderer->maxPrimitiveCount / 4));
  EachPass(pointEffect, d, [&] {
    uint32_t done = 0;
    const auto total = static_cast<uint32_t>(count > 0 ? count : 0);
    // With a limit of 16,384, a count of 40,000 is drawn as 16,384, 16,384 and 7,232 points.
    while (done < total) {
      const uint32_t batch = std::min(total - done, limit);
      Gfx_DrawVerticesUP(d, kGfxPointList, batch, points + done, sizeof(SpawnRecord));
      done += batch;
    }
  });
  target.Finish(renderer, texture);
}

// Runs `effect` over the rows from `first_row` up to but not including `end_row`. With a copy
// source the other rows take that texture's content; without one they take whatever the surface
// holds, which is enough for RunStep because no system owns slots there.
void ParticleEngine::RunRows(Renderer* renderer, GfxTexture* destination, GfxSurface* surface, Effect* effect,
                             int32_t first_row, int32_t end_row, GfxTexture* copy_source) {
  GfxDevice* d = renderer->mainDevice;
  PassTarget target(d, &savedRenderTarget, surface);
  if (copy_source != nullptr) CopyTexture(renderer, copy_source);
  Gfx_SetVertexDeclaration(d, quadDeclaration);
  const float a = guest_data::kParticleRectA, b = guest_data::kParticleRectB;
  const float k = guest_data::kParticleRowScale, off = guest_data::kParticleRowOffset;
  const float first = static_cast<float>(first_row), end = static_cast<float>(end_row);
  // Each row reads its own texels: texture rows run the same way as the rows drawn, as in CopyTexture.
  const float rect[3][6] = {{a, first - off, 0, 1, 0, first * k},
                            {b, first - off, 0, 1, 1, first * k},
                            {a, end - off, 0, 1, 0, end * k}};
  EachPass(effect, d, [&] { Gfx_DrawVerticesUP(d, kGfxRectList, 3, rect, kRectVertexBytes); });
  target.Finish(renderer, destination);
}

void ParticleEngine::InitSlotTexture(Renderer* renderer) {
  // Buffer 5 serves as scratch space here; RunStep does not write emitted points from it.
  SpawnRecord* points = pointBuffers[5];
  const float k = guest_data::kParticleRowScale;
  for (int32_t n = 0; n < capacity; ++n)
    points[n] = Point(n, static_cast<float>(n & 255) * k, static_cast<float>(n >> 8) * k, kZero, kZero);
  WritePoints(renderer, points, capacity, coordSurface, slotCoordTexture);
}

// All three position textures get the same idle record, so no rotation can bring back particles
// from before the reset. Buffer 0 is free for this because the reset runs before the systems emit.
void ParticleEngine::ResetStates(Renderer* renderer) {
  SpawnRecord* points = pointBuffers[0];
  for (int32_t n = 0; n < capacity; ++n)
    points[n] = Point(n, kZero, kZero, guest_data::kParticleIdleP, guest_data::kParticleIdleQ);
  for (GfxTexture* t : positionTextures) WritePoints(renderer, points, capacity, stateSurface, t);
}

// Counts through the slots in registration order, which matches the consecutive ranges
// RegisterSystem gave out. Systems with 256 and 512 slots mark slots 0 to 255 with 0 and slots 256
// to 767 with 1.
void ParticleEngine::WriteSystemIndices(Renderer* renderer) {
  SpawnRecord* points = pointBuffers[0];
  int32_t n = 0;
  for (int32_t k = 0; k < registeredCount; ++k)
    for (int32_t i = 0; i < systems[k]->slotCount && n < capacity; ++i, ++n)
      points[n] = Point(n, kZero, kZero, static_cast<float>(k), kZero);
  // The full capacity is written, so the records after the last system's slots are the idle ones
  // ResetStates left in this buffer. That is why ResetStates must run first.
  WritePoints(renderer, points, capacity, stateSurface, systemIndexTexture);
}

// Each call needs a matching EndDraw before the next one, because there is room for just one set
// of saved states. Blend operation and factors are saved but not set here, which leaves a system's
// draw free to choose them.
void ParticleEngine::BeginDraw(Renderer* renderer) {
  GfxDevice* d = renderer->mainDevice;
  savedDrawStates[0] = Gfx_GetHiZEnable(d);
  savedDrawStates[1] = Gfx_GetZWriteEnable(d);
  savedDrawStates[2] = Gfx_GetAlphaBlendEnable(d);
  savedDrawStates[3] = Gfx_GetBlendOp(d);
  savedDrawStates[4] = Gfx_GetSrcBlend(d);
  savedDrawStates[5] = Gfx_GetDestBlend(d);

  drawEffect->SetFloat(drawHandles[0], clock);
  GfxMatrix view_projection;
  renderer->GetViewProjection(&view_projection);
  drawEffect->SetMatrix(drawHandles[1], &view_projection);
  Gfx_SetVertexDeclaration(d, drawDeclaration);
  // The stride of 16 bytes is the four floats per slot that Load wrote.
  Gfx_SetStreamSource(d, 0, vertexBuffer, 0, 16);
  // The vertex stage looks up each particle's state from textures, since the vertex itself holds
  // little more than the slot's coordinates.
  Gfx_SetTexture(d, kGfxFirstVertexSampler + 0, positionTextures[current]);
  Gfx_SetTexture(d, kGfxFirstVertexSampler + 1, attributeTextures[0]);
  Gfx_SetTexture(d, kGfxFirstVertexSampler + 2, slotCoordTexture);
  Gfx_SetTexture(d, kGfxFirstVertexSampler + 3, positionTextures[previous]);
  GfxTexture* const textures[5] = {positionTextures[current], positionTextures[previous], attributeTextures[0],
                                   attributeTextures[1], slotCoordTexture};
  for (int i = 0; i < 5; ++i) drawEffect->SetTexture(drawHandles[2 + i], textures[i]);
  drawEffect->SetVector(drawEffect->GetParameterByName(0, guest_data::kParticleColourParameterName),
                        guest_data::kParticleColour);
  drawEffect->SetFloat(drawEffect->GetParameterByName(0, guest_data::kParticleSizeParameterName),
                       guest_data::kParticleSize);
  Gfx_SetUnmappedRenderState(d, kParticleUnmappedState, 1);
  // Blended particles must not write depth, or one could hide another that is drawn after it but
  // lies behind it.
  Gfx_SetZWriteEnable(d, 0);
  Gfx_SetHiZEnable(d, 0);
  Gfx_SetAlphaBlendEnable(d, 1);
}

void ParticleEngine::EndDraw(Renderer* renderer) {
  GfxDevice* d = renderer->mainDevice;
  Gfx_SetStreamSource(d, 0, nullptr, 0, 0);
  Gfx_SetVertexDeclaration(d, nullptr);
  // Each state comes back from its own saved value.
  Gfx_SetHiZEnable(d, savedDrawStates[0]);
  Gfx_SetZWriteEnable(d, savedDrawStates[1]);
  // Set to 0 rather than to a saved value, unlike the states around it.
  Gfx_SetUnmappedRenderState(d, kParticleUnmappedState, 0);
  Gfx_SetAlphaBlendEnable(d, savedDrawStates[2]);
  Gfx_SetBlendOp(d, savedDrawStates[3]);
  Gfx_SetSrcBlend(d, savedDrawStates[4]);
  Gfx_SetDestBlend(d, savedDrawStates[5]);
  // The next simulation step resolves into several of these textures, so neither the effect nor
  // the vertex samplers may keep them bound.
  for (int i = 0; i < 5; ++i) drawEffect->SetTexture(drawHandles[2 + i], nullptr);
  for (uint32_t s = 0; s < 4; ++s) Gfx_SetTexture(d, kGfxFirstVertexSampler + s, nullptr);
}
