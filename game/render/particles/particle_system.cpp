/*
 * Feeds an emitter's new particles to its engine and draws them as points. Read sets the position,
 * axes and kind, and SetSlots gives a range of slots used as a ring; until both have happened Emit
 * writes nothing. Emit turns elapsed time into births, spreads them along the path moved since the
 * last call and writes five records for each. Draw submits the whole slot range, whatever the
 * ring's head and tail are.
 */
#include "game/render/particles/particle_system.h"

#include "game/data/archive_manager.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_kind.h"
#include "game/render/particles/particle_system_record.h"
#include "game/render/renderer.h"
#include "game/render/renderer_kernel.h"
#include "game/render/sprite.h"
#include "game/render/texture_record.h"

namespace {

using guest_data::kOne;
using guest_data::kZero;

constexpr uint32_t kShadowPassFlag = 0x20;
constexpr uint32_t kBlendOpAdd = 0;
constexpr uint32_t kBlendSourceAlpha = 6;
constexpr uint32_t kBlendInverseSourceAlpha = 7;
constexpr uint32_t kBlendOne = 1;
constexpr uint32_t kFilterPoint = 0;
constexpr uint32_t kFilterLinear = 1;
constexpr uint32_t kEffectFlags = 7;

GfxVector3 Add(GfxVector3 a, GfxVector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
GfxVector3 Sub(GfxVector3 a, GfxVector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
GfxVector3 Mul(GfxVector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void WriteRecord(SpawnRecord* r, float column, float row, float a, float b, float c, float d) {
  *r = {{column, row, kZero, kOne, a, b, c, d}};
}

}  // namespace

ParticleSystem::ParticleSystem() : emissionScale(kOne), emissionFraction(kZero) {
  renderFlags &= ~kShadowPassFlag;
  random.SetSeed(0);
}

ParticleSystem::~ParticleSystem() {
  // The texture stays cached for the run.
  if (texture != nullptr) ReleaseTexture(texture, 0);
  texture = nullptr;
}

bool ParticleSystem::Read(Renderer* renderer, MemoryStream& stream, ParticleEngine* owner) {
  // The record's offset in the stream is the seed, taken before anything is read, so the same data
  // repeats the same sequence and systems at different offsets differ.
  random.SetSeed(static_cast<uint32_t>(stream.Tell()));
  engine = owner;
  ParticleSystemRecord record;
  if (!ReadParticleSystemRecord(stream, &record)) return false;
  name = record.name;
  const float* n = record.numbers;
  emitterPosition = {n[0], n[2], n[1]};
  previousPosition = emitterPosition;

  GfxMatrix rx, ry, rz, m;
  GfxUtil_MatrixRotationX(&rx, n[3]);
  GfxUtil_MatrixRotationY(&ry, n[5]);
  GfxUtil_MatrixRotationZ(&rz, n[4]);
  GfxUtil_MatrixMultiply(&m, &rx, &ry);
  GfxUtil_MatrixMultiply(&m, &m, &rz);
  const float c = guest_data::kParticleAxisLength;
  // Emit adds axes[0] without normalising it, so its length weighs against the sideways offset
  // when a direction is formed.
  const GfxVector3 units[3] = {{c, kZero, kZero}, {kZero, c, kZero}, {kZero, kZero, kOne}};
  for (int i = 0; i < 3; ++i) GfxUtil_Vec3TransformNormal(&axes[i], &units[i], &m);
  extents[0] = record.valueA;
  extents[1] = record.valueB;

  kind = engine != nullptr ? engine->FindKind(record.kindName.c_str()) : nullptr;
  tail = head = 0;
  if (kind == nullptr) {
    RendererLog("particle system \"%s\": no particle kind \"%s\"", name.c_str(), record.kindName.c_str());
    emissionCount = 0;
    return true;
  }
  // Rate times lifetime is how many particles are alive once births and deaths balance: 50 a
  // second living 2 seconds make 100.
  emissionCount = SaturateToInt32(kind->rate * kind->lifetime);
  // A kind whose texture is not in the game files (logged when it was read) draws untextured.
  if (kind->texture >= 0)
    texture = AcquireTexture(GetArchiveManager(), kind->texture, guest_data::kParticleSourceFile,
                             guest_data::kParticleSourceLine, renderer);
  return true;
}

void ParticleSystem::SetPosition(const GfxVector3& p, uint8_t keep_previous) {
  emitterPosition = p;
  if (keep_previous == 0) previousPosition = p;
}

void ParticleSystem::ScaleEmission(float factor) {
  // With rate 50 and lifetime 2, a factor of 3 raises the count from 100 to 150 and a factor of 1
  // changes nothing. Emit does not read this count.
  if (kind != nullptr && factor > kind->lifetime) emissionCount = SaturateToInt32(kind->rate * factor);
}

// The range excludes `end`, so 256 to 512 is 256 slots. Setting it empties the ring and drops any
// fraction of a birth carried from before.
void ParticleSystem::SetSlots(int32_t first, int32_t end, int32_t shift) {
  rowShift = shift;
  // A shift of 8 gives the mask 0xFF. Shifting a 32-bit value by 32 is undefined in C++, hence the
  // separate case.
  rowMask = shift >= 32 ? 0xFFFFFFFFu : (1u << shift) - 1u;
  firstSlot = first;
  endSlot = end;
  slotCount = end - first;
  tail = head = 0;
  emissionFraction = kZero;
}

int32_t ParticleSystem::Emit(float h, int32_t index, int32_t capacity, SpawnRecord* const buffers[kSpawnBufferCount]) {
  if (kind == nullptr) return 0;
  // Fractions of a birth carry over: if x is 2.5 and n comes out as 2, the 0.5 joins the next
  // step, so a low rate still emits at short steps.
  const float x = (kind->rate * emissionScale) * h + emissionFraction;
  const int32_t n = SaturateToInt32(x);
  emissionFraction = x - static_cast<float>(n);
  int32_t written = 0;
  // Without slots there is no ring to write into.
  if (n > 0 && slotCount > 0) {
    const float count = static_cast<float>(n);
    const GfxVector3 d = {(emitterPosition.x - previousPosition.x) / count,
                          (emitterPosition.y - previousPosition.y) / count,
                          (emitterPosition.z - previousPosition.z) / count};
    const float a = h / count;
    // The first birth lies one part along the path and the last at the emitter: moving x from 0 to
    // 8 with four births places them at 2, 4, 6 and 8.
    GfxVector3 path = Add(previousPosition, d);
    float t = kZero;
    for (int32_t k = 0; k < n; ++k) {
      // The capacity is checked before the ring moves, so a particle that is not written takes no slot.
      if (written >= capacity) break;
      // A full ring gives up its oldest slot: with 4 slots, head 3 and tail 0, the tail moves to
      // 1, slot 3 is written and the head wraps to 0.
      const int32_t next = (head + 1) % slotCount;
      if (next == tail) tail = (tail + 1) % slotCount;
      const float speed = kind->ranges[0].Draw();
      const float value2 = kind->ranges[1].Draw();
      const float value3 = kind->ranges[2].Draw();
      const float r1 = random.NextFloat();
      const float r2 = random.NextFloat();
      const GfxVector3 o = Add(Mul(axes[1], r1 * extents[0]), Mul(axes[2], r2 * extents[1]));
      const GfxVector3 q = Add(Sub(path, origin), o);
      const GfxVector3 q2 = Add(Add(Sub(path, origin), axes[0]), Mul(o, kind->spread + kOne));
      // This comes to axes[0] plus the offset times spread: at spread 0 the particles leave
      // parallel to axes[0], and larger values fan them outwards.
      const GfxVector3 aim = Sub(q2, q);
      GfxVector3 u;
      GfxUtil_Vec3Normalize(&u, &aim);
      const GfxVector3 w = Mul(u, speed);
      const GfxVector3 start = Add(q, Mul(w, guest_data::kParticleSubStepFactor * static_cast<float>(k) * a));
      const int32_t slot = firstSlot + head;
      // With a shift of 8, slot 515 is column 3 of row 2.
      const float column = static_cast<float>(static_cast<uint32_t>(slot) & rowMask);
      const float row = static_cast<float>(slot >> rowShift);
      const float s = guest_data::kParticlePositionScale;
      // Before scaling, the first two records differ by the launch vector plus the system's
      // velocity, so together they carry the particle's motion.
      const GfxVector3 back = Sub(Sub(start, w), velocity);
      const float age = kOne / (kind->lifetime + t);
      const float* p = kind->params;
      WriteRecord(&buffers[0][written], column, row, s * start.x, s * start.y, s * start.z, kZero);
      WriteRecord(&buffers[1][written], column, row, s * back.x, s * back.y, s * back.z, kZero);
      WriteRecord(&buffers[2][written], column, row, p[0], p[1], p[2], age);
      WriteRecord(&buffers[3][written], column, row, p[3], p[4], p[5], kOne);
      WriteRecord(&buffers[4][written], column, row, value2, value3, static_cast<float>(index), age);
      head = next;
      ++written;
      t += a;
      path = Add(path, d);
    }
  }
  previousPosition = emitterPosition;
  return written;
}

void ParticleSystem::Draw(Renderer* renderer) {
  if (engine == nullptr || kind == nullptr || !engine->CanDraw()) return;
  engine->BeginDraw(renderer);
  GfxDevice* d = renderer->mainDevice;
  Gfx_SetBlendOp(d, kBlendOpAdd);
  Gfx_SetSrcBlend(d, kBlendSourceAlpha);
  // Mode 0 fades the background by the particle's alpha; other modes add onto the background
  // instead.
  Gfx_SetDestBlend(d, kind->blendMode == 0 ? kBlendInverseSourceAlpha : kBlendOne);
  Effect* effect = engine->drawEffect;
  const uint32_t* h = engine->drawHandles;
  effect->SetTexture(h[7], texture != nullptr ? texture->texture : nullptr);
  const float origin_values[3] = {origin.x, origin.y, origin.z};
  effect->SetFloatArray(h[8], origin_values, 3);
  effect->SetBool(h[9], kind->flag != 0 ? 1 : 0);
  uint32_t passes = 0;
  const bool begun = effect->Begin(&passes, kEffectFlags) >= 0;
  if (!begun) passes = 0;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    // Where a texture holds one particle per texel, linear filtering would mix the state of
    // neighbouring particles.
    for (uint32_t sampler : {16u, 17u, 18u, 19u, 0u}) SetSamplerStates(d, sampler, kFilterPoint);
    SetSamplerStates(d, 1, kFilterLinear);
    // An empty range has nothing to draw.
    if (slotCount > 0)
      Gfx_DrawVertices(d, kGfxPointList, static_cast<uint32_t>(firstSlot), static_cast<uint32_t>(slotCount));
    effect->EndPass();
  }
  // Ended even without passes: a begun effect refuses every later begin.
  if (begun) effect->End();
  effect->SetTexture(h[7], nullptr);
  engine->EndDraw(renderer);
}
