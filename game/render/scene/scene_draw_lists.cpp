// The scene's per-frame draw lists: collection, the two sort orders and the list drawing with batches.

#include <cstdlib>

#include "game/render/effect.h"
#include "game/render/level/level_mesh.h"
#include "game/render/model/drawable.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "game/render/scene/scene_region_table.h"
#include "game/render/scene/scene_renderer.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// qsort passes the address of an array element, so there is one more pointer to follow than the
// type suggests.
Drawable* Entry(const void* p) { return *static_cast<Drawable* const*>(p); }

// Meaningful only after UpdateSortPosition for the view being drawn, which SortDrawLists calls on
// the entries before sorting.
float SortDepth(Drawable* d) {
  GfxVector3 position;
  d->GetSortPosition(&position);
  return position.z;
}

}  // namespace

int32_t SceneRenderer::CurrentRegion() const {
  return regionTable != nullptr ? regionTable->CurrentRegionIndex() : -1;
}

// Without a region table the current region is -1, so meshes filed under -1 count as current then.
bool SceneRenderer::IsCurrentMesh(int32_t i) const { return levelMeshRegions[i] == CurrentRegion(); }

// A null list always comes back with count 0, so callers can loop without testing the list itself.
void SceneRenderer::SpecialMeshes(LevelMesh* const** list, int32_t* count) const {
  *list = nullptr;
  *count = 0;
  if (regionTable != nullptr) regionTable->GetCurrentRegionData(list, count);
  if (*list == nullptr) *count = 0;
}

// Beyond the capacity the drawable is left out, and the message appears once until
// CollectDrawables clears the flag.
void SceneRenderer::Append(Drawable** list, int32_t* count, Drawable* drawable) {
  if (*count < kSceneListCapacity) {
    list[(*count)++] = drawable;
    return;
  }
  if (!listFullReported_) {
    DbgPrint("SceneRenderer: a draw list is full at %d entries; the rest of the frame's drawables are left out",
             kSceneListCapacity);
    listFullReported_ = true;
  }
}

// The two tests are independent: a drawable can enter both lists, one or neither.
void SceneRenderer::FileIntoLists(Drawable* drawable) {
  if (drawable->IsInListA()) Append(listA, &listACount, drawable);
  if (drawable->IsInListB()) Append(listB, &listBCount, drawable);
}

// Fills both lists once per frame from the region table, the scene's drawables, its level meshes,
// the special meshes and the particle systems. The content then serves the shadow, reflection and
// main views, and only the order changes between them.
void SceneRenderer::CollectDrawables(Renderer* renderer) {
  listACount = listBCount = 0;
  listFullReported_ = false;
  if (regionTable != nullptr)
    regionTable->FillDrawLists(listA, &listACount, kSceneListCapacity, listB, &listBCount, kSceneListCapacity);
  for (int32_t i = 0; i < drawableCount; ++i) {
    Drawable* d = drawables[i];
    // Opacity must be current before IsVisible, which hides a drawable by it.
    d->UpdateOpacity();
    if (IsVisible(d)) FileIntoLists(d);
  }
  for (int32_t i = 0; i < levelMeshCount; ++i)
    if (IsCurrentMesh(i) && IsVisible(levelMeshes[i])) FileIntoLists(levelMeshes[i]);
  LevelMesh* const* special = nullptr;
  int32_t special_count = 0;
  SpecialMeshes(&special, &special_count);
  // Special meshes are filed without a visibility test; DrawList makes that test when it draws
  // them.
  for (int32_t i = 0; i < special_count; ++i)
    if (special[i] != nullptr) FileIntoLists(special[i]);
  // The renderer's drawable set: the particle systems of the current region's engine.
  if (ParticleEngine* engine = renderer->particleEngines[0]) {
    // Particle systems go to list B only, and the second bound keeps the index inside the array
    // whatever the count says.
    for (int32_t i = 0; i < engine->registeredCount && i < kParticleSystemCapacity; ++i)
      if (engine->systems[i] != nullptr) Append(listB, &listBCount, engine->systems[i]);
  }
}

// Has to be called again after each change of camera, since the sort positions come from the
// renderer's current view projection. qsort is not stable, so entries that compare equal may come
// out in either order.
void SceneRenderer::SortDrawLists(Renderer* renderer) {
  GfxMatrix view_projection;
  renderer->GetViewProjection(&view_projection);
  for (int32_t i = 0; i < listACount; ++i) listA[i]->UpdateSortPosition(&view_projection);
  for (int32_t i = 0; i < listBCount; ++i) listB[i]->UpdateSortPosition(&view_projection);
  std::qsort(listB, static_cast<size_t>(listBCount), sizeof(Drawable*), CompareListB);
  std::qsort(listA, static_cast<size_t>(listACount), sizeof(Drawable*), CompareListA);
}

// Batchable drawables come first so that DrawList can gather them in one run. Within each group
// the larger z comes first: 0.9 is drawn before 0.2.
int SceneRenderer::CompareListA(const void* pa, const void* pb) {
  Drawable* a = Entry(pa);
  Drawable* b = Entry(pb);
  const bool b_batch = b->CanBatch();
  const bool a_batch = a->CanBatch();
  if (a_batch != b_batch) return a_batch ? -1 : 1;
  const float da = SortDepth(a);
  const float db = SortDepth(b);
  if (da > db) return -1;
  if (db > da) return 1;
  return 0;
}

// Drawables with the depth bias flag go last. Within each group the order is the reverse of list
// A: z of 0.2 is drawn before 0.9.
int SceneRenderer::CompareListB(const void* pa, const void* pb) {
  Drawable* a = Entry(pa);
  Drawable* b = Entry(pb);
  const bool a_last = (a->renderFlags & kDrawableDepthBias) != 0;
  const bool b_last = (b->renderFlags & kDrawableDepthBias) != 0;
  if (a_last != b_last) return a_last ? 1 : -1;
  const float da = SortDepth(a);
  const float db = SortDepth(b);
  if (da > db) return 1;
  if (db > da) return -1;
  return 0;
}

void SceneRenderer::DrawList(Renderer* renderer, Drawable* const* list, int32_t count, uint32_t mask) {
  Drawable* batch[kSceneBatchCapacity];
  int32_t batched = 0;
  const bool shadow_pass = renderer->IsPassKind1or3() || renderer->IsPassKind2or4();
  for (int32_t i = 0; i < count; ++i) {
    Drawable* d = list[i];
    // The always bits are added to the drawable's flags, so a mask containing one of them accepts
    // every visible drawable; other masks need a flag in common.
    if (!IsVisible(d) || ((d->renderFlags | kPassMaskAlways) & mask) == 0) continue;
    // Batching is skipped in the shadow passes, where DrawBatch would draw nothing.
    if (!shadow_pass && d->CanBatch()) {
      // A full batch is drawn first, so that order holds past the batch's capacity.
      if (batched == kSceneBatchCapacity) {
        DrawBatch(batch, batched, renderer, mask);
        batched = 0;
      }
      batch[batched++] = d;
      continue;
    }
    // Pending entries are drawn before this one to keep the sorted order. Two batchable drawables,
    // one that is not and another batchable one give a batch of two, a single draw and a batch of
    // one.
    DrawBatch(batch, batched, renderer, mask);
    batched = 0;
    d->Draw(renderer);
  }
  DrawBatch(batch, batched, renderer, mask);
}

// The whole batch shares one material setup and one effect bracket, and each effect pass draws
// every entry again. An empty batch returns at once, so DrawList can flush without checking.
void SceneRenderer::DrawBatch(Drawable* const* batch, int32_t count, Renderer* renderer, uint32_t) {
  if (renderer->IsPassKind1or3() || renderer->IsPassKind2or4() || count <= 0) return;
  // Flags of 0 select the main effect, so the technique is set on the same effect that is begun
  // below.
  renderer->ApplyMaterial(0);
  Effect* effect = renderer->mainEffect;
  if (effect == nullptr) return;
  uint32_t passes = 0;
  // A negative result means that the effect did not begin: the batch is not drawn and End must not
  // be called.
  if (effect->Begin(&passes, 7) < 0) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    effect->BeginPass(pass);
    for (int32_t i = 0; i < count; ++i) batch[i]->Draw(renderer);
    effect->EndPass();
  }
  effect->End();
}
