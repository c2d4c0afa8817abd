#pragma once
// The renderer's GPU particle engine: the state of up to 65,536 particles in 256 x 256 textures (three
// rotating position textures, attribute textures, the slot-coordinate and system-index textures), a
// fixed-interval simulation step run as full-row passes, new particles written as point lists, and the
// draw set-up of every registered particle system.

#include <cstdint>
#include <vector>

#include "game/render/particles/particle_kind.h"
#include "game/render/particles/particle_system.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class Drawable;
struct GfxDevice;
class Effect;
class Renderer;
struct GfxSurface;
struct GfxTexture;
struct GfxVertexBuffer;
struct GfxVertexDeclaration;

inline constexpr int32_t kParticleSystemCapacity = 128;
inline constexpr int32_t kParticleSlotCapacity = 65536;
inline constexpr int32_t kParticleStateSize = 256;
inline constexpr int32_t kParticlePointBufferCount = 6;

class ParticleEngine {
 public:
  ParticleEngine();
  ParticleEngine(const ParticleEngine&) = delete;
  ParticleEngine& operator=(const ParticleEngine&) = delete;
  ~ParticleEngine();

  // Reads the kinds of the definition file `file_id` (none for -1), loads the effects, creates and
  // clears the state textures and the draw vertex buffer. Returns 1; a failed effect or resource is
  // logged and the engine then simulates and draws nothing.
  int Load(int32_t file_id, Renderer* renderer);
  void LoadEffects(Renderer* renderer);
  void ClearTexture(Renderer* renderer, GfxSurface* surface, GfxTexture* texture);

  ParticleKind* FindKind(const char* name);
  ParticleKind* FindEmitterType(const char* name) { return FindKind(name); }
  // Gives the system whole rows of slots (one row more than its emission count fills) and the engine's
  // origin. False (logged) when the 128 systems or the 65,536 slots are taken.
  bool RegisterSystem(ParticleSystem* system);
  bool AddEmitter(ParticleSystem* system) { return RegisterSystem(system); }
  // Drops every registration; the next step rebuilds the state textures.
  void Restart();
  void Reset() { Restart(); }

  // Advances the clock; once a step interval has gathered, runs one step (at most one per call).
  void Update(float elapsed);
  void AppendEmitters(Drawable** list, int32_t* count) const;
  void RenderSystems(Renderer* renderer);
  // Whether particle draws may run: loaded completely and no reset pending.
  bool CanDraw() const { return usable_ && resetPending == 0; }
  void BeginDraw(Renderer* renderer);
  void EndDraw(Renderer* renderer);

  // The passes.
  void CopyTexture(Renderer* renderer, GfxTexture* texture);
  void WritePoints(Renderer* renderer, const SpawnRecord* points, int32_t count, GfxSurface* surface,
                   GfxTexture* texture);
  void RunRows(Renderer* renderer, GfxTexture* destination, GfxSurface* surface, Effect* effect, int32_t first_row,
               int32_t end_row, GfxTexture* copy_source);
  void InitSlotTexture(Renderer* renderer);
  void ResetStates(Renderer* renderer);
  void WriteSystemIndices(Renderer* renderer);

  // Returns 1.
  int Release();
  void Destroy(Renderer* renderer);

  GfxVector3 origin{};
  std::vector<ParticleKind> kinds;
  ParticleSystem* systems[kParticleSystemCapacity] = {};
  int32_t registeredCount = 0;
  int32_t usedSlots = 0;
  int32_t definitionWords[4] = {};
  GfxTexture* slotCoordTexture = nullptr;
  GfxTexture* spareTexture = nullptr;
  GfxTexture* systemIndexTexture = nullptr;
  GfxTexture* attributeTextures[3] = {};
  GfxSurface* savedRenderTarget = nullptr;
  GfxVertexDeclaration* quadDeclaration = nullptr;
  GfxVertexDeclaration* pointDeclaration = nullptr;
  GfxVertexDeclaration* drawDeclaration = nullptr;
  GfxSurface* coordSurface = nullptr;
  GfxSurface* stateSurface = nullptr;
  Effect* copyEffect = nullptr;
  uint32_t copyHandle = 0;
  GfxTexture* positionTextures[3] = {};
  int32_t current = 0;
  int32_t previous = 1;
  int32_t next = 2;
  uint8_t resetPending = 1;
  float clock;
  float clock2;
  float stepAccumulator;
  Effect* updateEffect = nullptr;
  uint32_t updateHandles[7] = {};
  Effect* effect3 = nullptr;
  uint32_t effect3Handles[6] = {};
  uint32_t effect3Techniques[2] = {};
  Effect* effect4 = nullptr;
  uint32_t effect4Handles[3] = {};
  Effect* effect5 = nullptr;
  uint32_t effect5Handles[3] = {};
  uint32_t pointHandle = 0;
  GfxVertexBuffer* vertexBuffer = nullptr;
  int32_t vertexCount = 0;
  Effect* drawEffect = nullptr;
  uint32_t drawHandles[10] = {};
  Effect* pointEffect = nullptr;
  Effect* extraEffects[7] = {};
  int32_t capacity = kParticleSlotCapacity;
  SpawnRecord* pointBuffers[kParticlePointBufferCount] = {};
  uint32_t savedDrawStates[6] = {};

 private:
  void RunStep();
  GfxDevice* Device() const;
  Renderer* renderer_ = nullptr;
  bool usable_ = false;
};
using PostEffect = ParticleEngine;
