#pragma once
// One particle emitter: a drawable with a position, an orientation and a kind, owning a range of slots
// in a particle engine's state textures. Each simulation step it writes its new particles as spawn
// records; each frame it draws its slot range as points whose state the vertex shader fetches.

#include <cstdint>
#include <string>

#include "game/framework/frame_clock.h"
#include "game/render/model/drawable.h"

class MemoryStream;
class ParticleEngine;
struct ParticleKind;
struct TextureRecord;

// A spawn record: the slot's texel and the point constants, then four values for the texel.
struct SpawnRecord {
  float v[8];
};
inline constexpr int kSpawnBufferCount = 5;

class ParticleSystem : public Drawable {
 public:
  ParticleSystem();
  ~ParticleSystem() override;

  // Reads the system's record and finds its kind in `engine`; false after a data fault. A kind name that
  // matches nothing is logged: the system then asks for no slots and emits and draws nothing.
  bool Read(Renderer* renderer, MemoryStream& stream, ParticleEngine* engine);
  // The previous position follows unless `keep_previous` is set, so a jump spreads no particles.
  void SetPosition(const GfxVector3& position, uint8_t keep_previous);
  void GetPosition(GfxVector3* out) const { *out = emitterPosition; }
  void SetAxis(const GfxVector3& axis) { axes[0] = axis; }
  void SetAxisX(const GfxVector3& axis) { SetAxis(axis); }
  void SetVelocity(const GfxVector3& v) { velocity = v; }
  void SetOrigin(const GfxVector3& v) { origin = v; }
  // A factor above the kind's lifetime raises the emission count to rate x factor.
  void ScaleEmission(float factor);
  void SetSlots(int32_t first, int32_t end, int32_t shift);
  void AssignSlots(int32_t first, int32_t end, int32_t shift) { SetSlots(first, end, shift); }

  // Writes this step's new particles into the five buffers (A to E, from the caller's position), at most
  // `capacity` of them; returns how many it wrote.
  int32_t Emit(float step, int32_t index, int32_t capacity, SpawnRecord* const buffers[kSpawnBufferCount]);
  int32_t EmitParticles(float step, int32_t index, int32_t capacity, SpawnRecord* const buffers[kSpawnBufferCount]) {
    return Emit(step, index, capacity, buffers);
  }
  void Draw(Renderer* renderer) override;

  std::string name;
  TextureRecord* texture = nullptr;
  int32_t firstSlot = 0;
  int32_t endSlot = 0;
  int32_t rowShift = 0;
  uint32_t rowMask = 0;
  GfxVector3 origin{};
  GfxVector3 axes[3]{};
  GfxVector3 emitterPosition{};
  GfxVector3 previousPosition{};
  GfxVector3 velocity{};
  float extents[2] = {};
  float emissionScale;
  ParticleKind* kind = nullptr;
  ParticleEngine* engine = nullptr;
  int32_t slotCount = 0;
  int32_t emissionCount = 0;
  int32_t tail = 0;
  int32_t head = 0;
  float emissionFraction;
  Random random;
};
