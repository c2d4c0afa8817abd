/*
 * Draws a ribbon between two moving edge points. Init creates the declaration and the effect,
 * Apply starts the trail with its colour, lifetime and length, and RecordTrailPoints feeds one
 * timed point to each of the two rings. DrawTrail turns the newest points into a triangle list on
 * every draw and hands it to the effect together with trailTime, the clock that Advance moves on.
 * Until Apply has set trailActive nothing is drawn, and without the effect from Init DrawTrail
 * returns at once.
 */
#include "game/render/model/character_model.h"

#include <new>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"

using guest_data::kRestValue;

namespace {

// The device states the trail draw changes, saved before and restored after it.
constexpr GfxRenderState kTrailStates[] = {
    kGfxRsHiZEnable,      kGfxRsZWriteEnable,     kGfxRsAlphaTestEnable, kGfxRsCullMode,
    kGfxRsAlphaBlendEnable, kGfxRsSrcBlend,       kGfxRsDestBlend,       kGfxRsStencilEnable,
    kGfxRsStencilFail,    kGfxRsStencilZFail,     kGfxRsStencilPass,     kGfxRsStencilFunc,
    kGfxRsStencilRef,     kGfxRsStencilMask,      kGfxRsStencilWriteMask, kGfxRsTwoSidedStencil,
    kGfxRsCcwStencilFail, kGfxRsCcwStencilZFail,  kGfxRsCcwStencilPass,  kGfxRsCcwStencilFunc,
    kGfxRsCcwStencilRef,  kGfxRsCcwStencilMask,   kGfxRsCcwStencilWriteMask};
// Sizes the saved array and both loops in DrawTrail. A state that the draw changes must be in the
// table, or its new value leaks into whatever is drawn next.
constexpr size_t kTrailStateCount = sizeof kTrailStates / sizeof kTrailStates[0];

// Keep on fail and depth fail, replace with 1 on pass where 1 is greater than what the pixel holds: after
// a stencil clear to 0 every pixel is drawn once.
void SetStencilSide(GfxDevice* d, GfxRenderState fail, GfxRenderState zfail, GfxRenderState pass,
                    GfxRenderState func, GfxRenderState ref, GfxRenderState mask, GfxRenderState write_mask) {
  Gfx_SetRenderState(d, fail, 0);
  Gfx_SetRenderState(d, zfail, 0);
  Gfx_SetRenderState(d, pass, 2);
  Gfx_SetRenderState(d, func, 4);
  // The first triangle on a pixel finds 1 > 0, is drawn and writes 1; an overlapping one finds 1 >
  // 1 and is rejected, so it is not blended twice. DrawTrail does no clear itself and relies on
  // the stencil being 0 beforehand.
  Gfx_SetRenderState(d, ref, 1);
  Gfx_SetRenderState(d, mask, 0xFF);
  Gfx_SetRenderState(d, write_mask, 0xFF);
}

}  // namespace

CharacterModel::CharacterModel()
    : trailColour{kRestValue, kRestValue, kRestValue, kRestValue},
      trailDuration(kRestValue),
      trailTime(kRestValue),
      trailStopTime(kRestValue),
      headPosition{kRestValue, kRestValue, kRestValue} {
  // The trail is drawn by the region passes only, never by the light passes.
  renderFlags &= ~0x20u;
}

CharacterModel::~CharacterModel() { ReleaseResources(); }

// Can be called again, since the old effect and declaration go first. If the effect cannot be
// allocated, trailEffect stays null, which is what DrawTrail tests.
void CharacterModel::Init(Renderer* renderer) {
  ReleaseResources();
  trailDeclaration = Gfx_CreateVertexDeclaration(guest_data::kTrailElements);
  trailEffect = new (std::nothrow) Effect;
  if (trailEffect == nullptr) {
    DbgPrint("CharacterModel: no memory for the trail effect; the trail is not drawn");
    return;
  }
  const GfxMacro macros[2] = {{guest_data::kTrailMacros[0][0], guest_data::kTrailMacros[0][1]}, {nullptr, nullptr}};
  ArchiveManager* archives = GetArchiveManager();
  const int id = archives != nullptr ? archives->FindFile(guest_data::kTrailEffectFileName) : -1;
  if (id < 0)
    DbgPrint("CharacterModel: the trail effect \"%s\" is not in the game files; the trail is not drawn",
             guest_data::kTrailEffectFileName);
  LoadEffect(trailEffect, renderer, id, macros, 0, nullptr);
  // DrawTrail addresses these handles by position, so the order of the name table must stay
  // matrix, time, reciprocal lifetime, colour.
  for (int i = 0; i < 4; ++i) trailHandles[i] = trailEffect->GetParameterByName(0, guest_data::kTrailParameterNames[i]);
}

bool CharacterModel::Load(int32_t file_id) {
  MemoryStream stream = MemoryStream::OpenArchiveFile(file_id);
  const uint8_t* bytes = stream.ReadInPlace(stream.size());
  TrailSettings settings;
  const char* error = nullptr;
  // Missing bytes are passed on with size 0, so the parser has nothing to read through the null
  // pointer. Parsing fills a local, and the model changes only in Apply.
  if (!ParseTrailSettings(bytes, bytes != nullptr ? static_cast<size_t>(stream.size()) : 0, &settings, &error)) {
    DbgPrint("CharacterModel: trail settings file %d refused: %s", file_id, error);
    return false;
  }
  return Apply(settings);
}

bool CharacterModel::Apply(const TrailSettings& s) {
  // Six vertices for each gap between neighbouring samples: 10 samples have 9 gaps and give 54.
  // BuildTrailVertices turns this back into a sample limit, and with 0 or 1 sample it builds
  // nothing.
  trailVertexCount = 6 * static_cast<int32_t>(s.sampleCount) - 6;
  for (int i = 0; i < 4; ++i) trailColour[i] = static_cast<float>(s.colour[i]) * guest_data::kTrailParamScale;
  trailDuration = static_cast<float>(s.duration) * guest_data::kFixedScale;
  // The clock restarts at zero below, and points stamped on the old clock would no longer fit it.
  rings[0].Clear();
  rings[1].Clear();
  trailTime = kRestValue;
  trailActive = 1;
  return true;
}

// Both rings are pushed together so that equal positions in them belong to the same moment. The
// first edge point also serves as the position the model is sorted by.
void CharacterModel::RecordTrailPoints(const GfxVector3& p0, const GfxVector3& p1, float time) {
  headPosition = p0;
  rings[0].Push(p0, time);
  rings[1].Push(p1, time);
}

void CharacterModel::Reset() {
  trailStopTime = trailTime;
  trailActive = 0;
}

// Here `capacity` counts 6 vertices per gap, but 12 are written, because each gap is split at an
// interpolated middle. A capacity of 54 allows 54 / 6 + 1 = 10 samples and writes 9 * 12 = 108
// vertices, so `out` needs room for twice the capacity given.
int32_t CharacterModel::BuildTrailVertices(TrailPoint* out, int32_t capacity) const {
  const TrailRing& r1 = rings[0];
  const TrailRing& r2 = rings[1];
  uint32_t c = r1.count < r2.count ? r1.count : r2.count;
  const uint32_t by_capacity = capacity > 0 ? static_cast<uint32_t>(capacity) / 6 + 1 : 1;
  if (c > by_capacity) c = by_capacity;
  if (c > kTrailMaxSamples) c = kTrailMaxSamples;
  // A ribbon needs two samples to span a gap; this also keeps c - 1 below from being zero.
  if (c < 2) return 0;
  // Skips the older points so that the newest c remain. With 20 points in a ring and c = 10,
  // reading starts at 10 and ends at 19. Each ring has its own start, so they line up at the
  // newest end even if their counts differ.
  const uint32_t d1 = r1.count - c;
  const uint32_t d2 = r2.count - c;
  TrailPoint* v = out;
  for (uint32_t k = 0; k + 1 < c; ++k) {
    const TrailPoint& a1 = r1.At(d1 + k);
    const TrailPoint& b1 = r1.At(d1 + k + 1);
    const TrailPoint& a2 = r2.At(d2 + k);
    const TrailPoint& b2 = r2.At(d2 + k + 1);
    const TrailPoint m1 = r1.Interpolate(d1 + k, d1 + k + 1);
    const TrailPoint m2 = r2.Interpolate(d2 + k, d2 + k + 1);
    // Suffix 1 is the first edge and 2 the second. The first two triangles cover the ribbon from
    // sample a to the middle, the last two from the middle to sample b.
    const TrailPoint quad[12] = {m1, a1, a2, m1, a2, m2, b1, m1, m2, b1, m2, b2};
    for (const TrailPoint& p : quad) *v++ = p;
  }
  return 4 * static_cast<int32_t>(c - 1);
}

void CharacterModel::DrawTrail(Renderer* renderer) {
  if (trailActive == 0 || trailDuration < trailTime - trailStopTime) return;
  // The effect is what draws the ribbon; without one there is nothing to draw with.
  if (trailEffect == nullptr || renderer->mainDevice == nullptr) return;
  GfxDevice* d = renderer->mainDevice;
  uint32_t saved[kTrailStateCount];
  // Both early returns lie above this point and none follows, so once states are saved the
  // restoring loop at the end is always reached.
  for (size_t i = 0; i < kTrailStateCount; ++i) saved[i] = Gfx_GetRenderState(d, kTrailStates[i]);
  Gfx_SetHiZEnable(d, 0);
  // The ribbon is see-through, so it must not write depth that would hide what is drawn behind it
  // later.
  Gfx_SetZWriteEnable(d, 0);
  Gfx_SetRenderState(d, kGfxRsStencilEnable, 1);
  SetStencilSide(d, kGfxRsStencilFail, kGfxRsStencilZFail, kGfxRsStencilPass, kGfxRsStencilFunc, kGfxRsStencilRef,
                 kGfxRsStencilMask, kGfxRsStencilWriteMask);
  // The back faces get the same stencil rules as the front, so a ribbon that twists over itself
  // still marks each pixel once.
  Gfx_SetRenderState(d, kGfxRsTwoSidedStencil, 1);
  SetStencilSide(d, kGfxRsCcwStencilFail, kGfxRsCcwStencilZFail, kGfxRsCcwStencilPass, kGfxRsCcwStencilFunc,
                 kGfxRsCcwStencilRef, kGfxRsCcwStencilMask, kGfxRsCcwStencilWriteMask);
  Gfx_SetAlphaTestEnable(d, 0);
  Gfx_SetAlphaBlendEnable(d, 1);
  Gfx_SetSrcBlend(d, 6);
  Gfx_SetDestBlend(d, 7);
  Gfx_SetCullMode(d, 0);

  GfxMatrix view_projection;
  renderer->GetViewProjection(&view_projection);
  trailEffect->SetMatrix(trailHandles[0], &view_projection);
  Gfx_SetVertexDeclaration(d, trailDeclaration);
  // Sent on the clock that PushTrailPoints stamps points with, so the two can be compared. The
  // lifetime goes as its reciprocal: 0.5 is sent as 2.
  trailEffect->SetFloat(trailHandles[1], trailTime);
  // A lifetime of 0 would send an infinite reciprocal to the device.
  trailEffect->SetFloat(trailHandles[2], trailDuration != kRestValue ? guest_data::kOne / trailDuration : kRestValue);
  trailEffect->SetFloatArray(trailHandles[3], trailColour, 4);

  TrailPoint vertices[kTrailVertexCapacity];
  // The limit passed is the trail's own length, not the array's size; the clamp to
  // kTrailMaxSamples inside the builder is what bounds the writes.
  const int32_t triangles = BuildTrailVertices(vertices, trailVertexCount);
  uint32_t passes = 0;
  // With no triangles or a failed Begin, the passes and End are skipped, but the states are still
  // restored. Three vertices per triangle matches the builder: 36 triangles are 108 vertices.
  if (triangles > 0 && trailEffect->Begin(&passes, 7) >= 0) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
      trailEffect->BeginPass(pass);
      Gfx_DrawVerticesUP(d, kGfxTriangleList, static_cast<uint32_t>(3 * triangles), vertices, sizeof(TrailPoint));
      trailEffect->EndPass();
    }
    trailEffect->End();
  }
  for (size_t i = 0; i < kTrailStateCount; ++i) Gfx_SetRenderState(d, kTrailStates[i], saved[i]);
}

int CharacterModel::ReleaseResources() {
  if (trailEffect != nullptr) {
    // Release must leave the object itself alive, as delete follows. The handles keep their old
    // values, which nothing in DrawTrail uses while trailEffect is null.
    trailEffect->Release();
    delete trailEffect;
    trailEffect = nullptr;
  }
  if (trailDeclaration != nullptr) {
    Gfx_Resource_Release(trailDeclaration);
    trailDeclaration = nullptr;
  }
  return 1;
}
