/*
 * Simulates particles on the GPU and keeps the list of systems that own them. Load builds the
 * textures, the effects and a vertex buffer with one vertex per slot, RegisterSystem hands out
 * consecutive slot ranges, and Update gathers time until RunStep is due. A step moves the existing
 * particles in one pass, rotates the three position textures, then lets the systems emit and
 * writes the new particles over the result. Load must come first, because it supplies the renderer
 * and decides whether steps may run. Restart only marks the state as stale; the rebuild waits for
 * the next step that finds slots in use.
 */
#include "game/render/particles/particle_engine.h"

#include <cstring>
#include <new>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/device_helpers.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"

namespace {

using guest_data::kOne;
using guest_data::kZero;

constexpr uint32_t kStateFormat = 0x1A22AB60;
constexpr uint32_t kCoordFormat = 0x2D200199;
constexpr uint32_t kCoordSurfaceFormat = 0x2D20AB8D;
// Exactly one vertex for each slot: 65,536 vertices of four 4-byte floats are 1,048,576 bytes. It
// has to grow with kParticleSlotCapacity or the vertex layout.
constexpr uint32_t kVertexBufferBytes = 0x100000;
constexpr uint32_t kVertexBufferUsage = 0x48;
constexpr uint32_t kVertexBufferPool = 1;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

GfxTexture* StateTexture(uint32_t format) {
  return Gfx_CreateTexture(kParticleStateSize, kParticleStateSize, 1, 1, 0, format, 0, 3);
}

}  // namespace

// The point buffers are made only here, one record per slot in each, while Release frees them.
// Load therefore tests them, and an engine that has been released does not become usable through
// another Load.
ParticleEngine::ParticleEngine() : clock(kZero), clock2(kZero), stepAccumulator(kZero) {
  for (SpawnRecord*& buffer : pointBuffers)
    buffer = static_cast<SpawnRecord*>(GameOperatorNew(sizeof(SpawnRecord) * static_cast<size_t>(capacity)));
}

ParticleEngine::~ParticleEngine() { Release(); }

// Null until Load or Destroy has supplied a renderer, so Release can run on an engine that was
// never loaded.
GfxDevice* ParticleEngine::Device() const { return renderer_ != nullptr ? renderer_->mainDevice : nullptr; }

int ParticleEngine::Load(int32_t file_id, Renderer* renderer) {
  renderer_ = renderer;
  kinds.clear();
  if (file_id >= 0) {
    MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
    // The result is not needed: after a data fault the engine goes on with the kinds that were
    // read.
    ReadParticleKinds(stream, &kinds);
  }
  definitionWords[0] = 0;
  definitionWords[1] = 0;
  definitionWords[2] = 5;
  definitionWords[3] = 0;
  LoadEffects(renderer);

  const GfxSurfaceParameters at_zero{0, 0, 0};
  // Both surfaces are placed at the same EDRAM position, so neither can be relied on to keep its
  // content while the other is in use. Each pass resolves into a texture before it ends.
  stateSurface = Gfx_CreateEdramSurface(kParticleStateSize, kParticleStateSize, kStateFormat, 0, &at_zero);
  coordSurface = Gfx_CreateEdramSurface(kParticleStateSize, kParticleStateSize, kCoordSurfaceFormat, 0, &at_zero);
  for (GfxTexture*& t : positionTextures) t = StateTexture(kStateFormat);
  for (GfxTexture*& t : attributeTextures) t = StateTexture(kStateFormat);
  systemIndexTexture = StateTexture(kStateFormat);
  slotCoordTexture = StateTexture(kCoordFormat);
  spareTexture = StateTexture(kCoordFormat);

  // Once this turns false it stays false, and the loops below skip the remaining clears, which
  // would need surfaces that may be null.
  bool made = stateSurface != nullptr && coordSurface != nullptr;
  for (GfxTexture* t : {positionTextures[0], positionTextures[1], positionTextures[2], attributeTextures[0],
                        attributeTextures[1], attributeTextures[2], systemIndexTexture})
    if (t == nullptr || !made) made = false;
    else ClearTexture(renderer, stateSurface, t);
  // These two have the coordinate format, so they are cleared through the coordinate surface
  // instead of the state surface.
  for (GfxTexture* t : {slotCoordTexture, spareTexture})
    if (t == nullptr || !made) made = false;
    else ClearTexture(renderer, coordSurface, t);

  vertexBuffer = Gfx_CreateVertexBuffer(kVertexBufferBytes, kVertexBufferUsage, kVertexBufferPool);
  registeredCount = 0;
  usedSlots = 0;
  // The clears above only give the textures defined content. Slot coordinates, idle states and
  // system indices are written by the first step that has slots in use.
  resetPending = 1;
  vertexCount = kParticleSlotCapacity;
  void* data = nullptr;
  if (vertexBuffer != nullptr && Gfx_VertexBuffer_Lock(vertexBuffer, 0, kVertexBufferBytes, &data, 0) >= 0 &&
      data != nullptr) {
    // One vertex per slot: the slot's texel in texture coordinates.
    auto* v = static_cast<float*>(data);
    // The low eight bits of the slot give the column and the rest the row: slot 300 is column 44
    // of row 1.
    for (int32_t i = 0; i < vertexCount; ++i, v += 4) {
      v[0] = static_cast<float>(i & 255) * guest_data::kParticleRowScale;
      v[1] = static_cast<float>(i >> 8) * guest_data::kParticleRowScale;
      v[2] = kZero;
      v[3] = kOne;
    }
    Gfx_VertexBuffer_Unlock(vertexBuffer);
  } else {
    made = false;
  }
  for (SpawnRecord* buffer : pointBuffers) made &= buffer != nullptr;
  if (!made) RendererLog("particle engine: its state textures, surfaces or buffers could not be made");

  bool effects = quadDeclaration != nullptr && pointDeclaration != nullptr && drawDeclaration != nullptr;
  // An effect object can exist without a loaded effect inside it, so both the pointer and Get()
  // are tested.
  for (Effect* e : {updateEffect, copyEffect, effect3, effect4, effect5, pointEffect, drawEffect})
    effects &= e != nullptr && e->Get() != nullptr;
  if (!effects) RendererLog("particle engine: not every particle effect could be loaded");
  // Without its effects and state the engine would draw from undefined textures: it draws nothing.
  usable_ = made && effects;
  return 1;
}

// The number given to load picks the file name, so the calls must keep the order of the name
// table. Each count given to resolve must fit both the name table and the handle array.
void ParticleEngine::LoadEffects(Renderer* renderer) {
  GfxMacro macros[3];
  for (int i = 0; i < 3; ++i) macros[i] = {guest_data::kScreenPassMacros[i][0], guest_data::kScreenPassMacros[i][1]};
  const char* const* files = guest_data::kParticleEffectFileNames;
  // Returns the object even when its file was not found; it is null only when the allocation
  // failed.
  auto load = [&](int order) {
    Effect* effect = new (std::nothrow) Effect;
    const int id = GetArchiveManager() != nullptr ? GetArchiveManager()->FindFile(files[order]) : -1;
    if (id < 0) RendererLog("particle effect \"%s\" is not in the game files", files[order]);
    if (effect != nullptr) LoadEffect(effect, renderer, id, macros, 0, nullptr);
    return effect;
  };
  // A missing effect gets zero handles, so loading runs to its end and Load makes the decision
  // about usability.
  auto resolve = [](Effect* effect, const char* const* names, uint32_t* handles, int count) {
    for (int i = 0; i < count; ++i) handles[i] = effect != nullptr ? effect->GetParameterByName(0, names[i]) : 0;
  };
  updateEffect = load(0);
  resolve(updateEffect, guest_data::kParticleUpdateParameterNames, updateHandles, 7);
  copyEffect = load(1);
  resolve(copyEffect, &guest_data::kParticleCopyParameterName, &copyHandle, 1);
  effect3 = load(2);
  resolve(effect3, guest_data::kParticleEffect3ParameterNames, effect3Handles, 6);
  for (int i = 0; i < 2; ++i)
    effect3Techniques[i] = effect3 != nullptr ? effect3->GetTechniqueByName(guest_data::kParticleEffect3TechniqueNames[i]) : 0;
  effect4 = load(3);
  resolve(effect4, guest_data::kParticleEffect4ParameterNames, effect4Handles, 3);
  effect5 = load(4);
  resolve(effect5, guest_data::kParticleEffect5ParameterNames, effect5Handles, 3);
  pointEffect = load(5);
  resolve(pointEffect, &guest_data::kParticlePointParameterName, &pointHandle, 1);
  drawEffect = load(6);
  resolve(drawEffect, guest_data::kParticleDrawParameterNames, drawHandles, 10);

  quadDeclaration = Gfx_CreateVertexDeclaration(guest_data::kParticleQuadElements);
  pointDeclaration = Gfx_CreateVertexDeclaration(guest_data::kParticlePointElements);
  drawDeclaration = Gfx_CreateVertexDeclaration(guest_data::kParticleDrawElements);
}

// Fills the texture by clearing `surface` and resolving it, so the surface has to suit the
// texture's format. The caller's render target is bound again before its reference is released.
void ParticleEngine::ClearTexture(Renderer* renderer, GfxSurface* surface, GfxTexture* texture) {
  GfxDevice* d = renderer->mainDevice;
  savedRenderTarget = Gfx_GetRenderTarget(d, 0);
  Gfx_SetRenderTarget(d, 0, surface);
  Gfx_Clear(d, 0, nullptr, kGfxClearAllTargets, kOpaqueBlack, renderer->clearDepth, 0);
  Gfx_Resolve(d, 0, nullptr, texture, nullptr, 0, 0, nullptr, renderer->clearDepth, 0, nullptr);
  Gfx_SetRenderTarget(d, 0, savedRenderTarget);
  ReleaseResource(savedRenderTarget);
}

// The first kind wins when names repeat. The pointer leads into the `kinds` vector and is invalid
// once Load or Release clears it.
ParticleKind* ParticleEngine::FindKind(const char* name) {
  if (name == nullptr) return nullptr;
  for (ParticleKind& kind : kinds)
    if (kind.name == name) return &kind;
  return nullptr;
}

bool ParticleEngine::RegisterSystem(ParticleSystem* system) {
  if (system == nullptr) return false;
  // A negative count is treated as zero, and the 64-bit type keeps the rounding below from
  // overflowing on a huge count.
  const int64_t count = system->emissionCount > 0 ? system->emissionCount : 0;
  // Rounds down after adding a full row, so there is always at least one spare slot: 0 and 255
  // give 256, 256 gives 512, and 65,535 gives the whole 65,536. Whole rows matter because RunStep
  // simulates by row.
  const int64_t reserve = (count + 256) & ~int64_t{255};
  if (registeredCount >= kParticleSystemCapacity || usedSlots + reserve > kParticleSlotCapacity) {
    RendererLog("particle engine: no room for system \"%s\" (%d systems, %d of %d slots used, %lld asked)",
                system->name.c_str(), registeredCount, usedSlots, kParticleSlotCapacity,
                static_cast<long long>(reserve));
    return false;
  }
  system->SetSlots(usedSlots, usedSlots + static_cast<int32_t>(reserve), 8);
  // The origin is copied to the system at this moment; this class does not pass later changes of
  // `origin` on to systems already registered.
  system->SetOrigin(origin);
  // The engine stores the pointer without owning it, so the system must stay alive until Restart
  // or Release empties the list.
  systems[registeredCount++] = system;
  usedSlots += static_cast<int32_t>(reserve);
  return true;
}

// The textures keep their old content for now, and CanDraw stays false until a step has rebuilt
// them. The clock and the rotation of the position textures carry on.
void ParticleEngine::Restart() {
  registeredCount = 0;
  usedSlots = 0;
  resetPending = 1;
}

void ParticleEngine::Update(float elapsed) {
  clock += elapsed;
  stepAccumulator += elapsed;
  if (stepAccumulator < guest_data::kParticleStepInterval) return;
  // The remainder is kept for later calls: an elapsed time of two intervals runs one step now and
  // leaves one interval for the next call. The time is also taken off when the engine cannot run,
  // so it does not pile up for that reason.
  stepAccumulator -= guest_data::kParticleStepInterval;
  if (!usable_ || Device() == nullptr) return;
  RunStep();
}

void ParticleEngine::RunStep() {
  Renderer* r = renderer_;
  GfxDevice* d = r->mainDevice;
  // The passes write data, not colours, and an alpha test could discard texels because of the
  // value in their fourth component.
  const uint32_t alpha_test = Gfx_GetAlphaTestEnable(d);
  Gfx_SetAlphaTestEnable(d, 0);
  // Leaves before the reset check, so a pending reset survives until a system has been registered.
  if (usedSlots == 0) {
    Gfx_SetAlphaTestEnable(d, alpha_test);
    return;
  }
  if (resetPending != 0) {
    resetPending = 0;
    // The order counts: WriteSystemIndices reuses the point buffer that ResetStates has just
    // filled.
    InitSlotTexture(r);
    ResetStates(r);
    WriteSystemIndices(r);
  }
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d);
  Gfx_SetDepthStencilSurface(d, nullptr);

  const float step = guest_data::kParticleStepInterval;
  // The two newest position textures are inputs and the oldest receives the result, so the pass
  // never resolves into a texture it is reading.
  updateEffect->SetTexture(updateHandles[0], positionTextures[current]);
  updateEffect->SetTexture(updateHandles[1], positionTextures[previous]);
  updateEffect->SetTexture(updateHandles[2], systemIndexTexture);
  updateEffect->SetFloat(updateHandles[3], step);
  updateEffect->SetFloat(updateHandles[4], guest_data::kParticleDamping);
  const float gravity[3] = {kZero, guest_data::kParticleGravity, kZero};
  updateEffect->SetFloatArray(updateHandles[5], gravity, 3);
  updateEffect->SetFloat(updateHandles[6], clock);
  // The end row is exclusive. `usedSlots` is a multiple of 256, so the shift loses nothing: 1,024
  // slots run rows 0 to 3.
  RunRows(r, positionTextures[next], stateSurface, updateEffect, 0, usedSlots >> 8, nullptr);
  // Unbound because WritePoints resolves into these same textures further down.
  for (uint32_t sampler = 0; sampler < 3; ++sampler) Gfx_SetTexture(d, sampler, nullptr);
  for (int i = 0; i < 3; ++i) updateEffect->SetTexture(updateHandles[i], nullptr);

  // With current 0, previous 1 and next 2, the pass wrote texture 2; afterwards current is 2,
  // previous 0 and next 1, the oldest, which the next step overwrites.
  const int32_t written_to = next;
  next = previous;
  previous = current;
  current = written_to;

  int32_t written = 0;
  int32_t remaining = capacity;
  for (int32_t i = 0; i < registeredCount && remaining > 0; ++i) {
    SpawnRecord* at[kSpawnBufferCount];
    // The systems share the buffers back to back, so each one starts after the records already
    // written. Emit must stay within `remaining` and return the number it added, the same for
    // every buffer.
    for (int b = 0; b < kSpawnBufferCount; ++b) at[b] = pointBuffers[b] + written;
    const int32_t n = systems[i]->Emit(step, i, remaining, at);
    remaining -= n;
    written += n;
  }
  if (written > 0) {
    // Written after the rotation, so the new particles land on the result of this step. Both the
    // current and the previous positions are needed, since the next update reads the two of them.
    WritePoints(r, pointBuffers[0], written, stateSurface, positionTextures[current]);
    WritePoints(r, pointBuffers[1], written, stateSurface, positionTextures[previous]);
    WritePoints(r, pointBuffers[2], written, stateSurface, attributeTextures[0]);
    WritePoints(r, pointBuffers[3], written, stateSurface, attributeTextures[1]);
    WritePoints(r, pointBuffers[4], written, stateSurface, systemIndexTexture);
  }
  if (depth != nullptr) {
    Gfx_SetDepthStencilSurface(d, depth);
    Gfx_Resource_Release(depth);
  }
  Gfx_SetAlphaTestEnable(d, alpha_test);
}

// The caller's list must have room for up to kParticleSystemCapacity more entries after `*count`.
void ParticleEngine::AppendEmitters(Drawable** list, int32_t* count) const {
  for (int32_t i = 0; i < registeredCount; ++i) list[(*count)++] = systems[i];
}

void ParticleEngine::RenderSystems(Renderer* renderer) {
  if (usedSlots == 0) return;
  for (int32_t i = 0; i < registeredCount; ++i) systems[i]->Draw(renderer);
}

// Runs again from the destructor after Destroy, so it has to work on members that are already
// released. The systems belong to others and are only forgotten here.
int ParticleEngine::Release() {
  ReleaseResource(coordSurface);
  ReleaseResource(stateSurface);
  ReleaseEffect(copyEffect);
  // Shaders, stream, declaration and textures are taken off the device before the buffers,
  // declarations and textures behind them are released.
  if (GfxDevice* d = Device()) {
    Gfx_SetPixelShader(d, nullptr);
    Gfx_SetVertexShader(d, nullptr);
    Gfx_SetStreamSource(d, 0, nullptr, 0, 0);
    Gfx_SetVertexDeclaration(d, nullptr);
    for (uint32_t sampler = 0; sampler < 4; ++sampler) Gfx_SetTexture(d, sampler, nullptr);
  }
  for (Effect** e : {&updateEffect, &effect3, &effect4, &effect5, &drawEffect, &pointEffect}) ReleaseEffect(*e);
  for (Effect*& e : extraEffects) ReleaseEffect(e);
  for (SpawnRecord*& buffer : pointBuffers) {
    GameOperatorDelete(buffer);
    buffer = nullptr;
  }
  for (GfxTexture*& t : positionTextures) ReleaseResource(t);
  for (GfxTexture*& t : attributeTextures) ReleaseResource(t);
  ReleaseResource(systemIndexTexture);
  ReleaseResource(vertexBuffer);
  ReleaseResource(quadDeclaration);
  ReleaseResource(pointDeclaration);
  ReleaseResource(drawDeclaration);
  ReleaseResource(slotCoordTexture);
  ReleaseResource(spareTexture);
  ReleaseResource(savedRenderTarget);
  kinds.clear();
  registeredCount = 0;
  usedSlots = 0;
  usable_ = false;
  return 1;
}

// Takes the given renderer first, so that Release can reach a device to unbind from.
void ParticleEngine::Destroy(Renderer* renderer) {
  if (renderer != nullptr) renderer_ = renderer;
  Release();
}
