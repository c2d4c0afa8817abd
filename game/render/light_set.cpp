/*
 * Chooses the lights that affect a point and packs them for the main effect. Each gather filters
 * its candidates by reach, sorts the survivors by distance in a shared scratch table and stores up
 * to four pointers in its list. Apply later joins both lists and reads the lights through those
 * pointers, so the lights must still exist then, and changes made to them since the gather are
 * uploaded too.
 */
#include "game/render/light_set.h"

#include <algorithm>
#include <vector>

#include "game/data/fixed_point.h"
#include "game/render/effect.h"
#include "game/render/light.h"
#include "game/render/renderer.h"

namespace {

// Grown to the largest candidate array seen, so that every accepted candidate has its entry.
std::vector<LightCandidate>& ScratchTable() {
  static std::vector<LightCandidate> table;
  return table;
}

// The comparison is no strict weak ordering (it ignores differences below one unit), so the entries are
// ordered by insertion: it asks only "does this one come before that one" and keeps equal entries in
// candidate order.
void SortByDistance(LightCandidate* entries, int32_t n) {
  // Since differences under one unit count as equal, the result need not be fully ascending: 5.0,
  // 4.5, 3.9 stays as it is, because 3.9 is compared with 4.5 first and stops there, although it
  // is more than a unit nearer than 5.0.
  for (int32_t i = 1; i < n; ++i) {
    const LightCandidate moving = entries[i];
    int32_t j = i;
    while (j > 0 && LightSet::CompareDistance(&moving, &entries[j - 1]) < 0) {
      entries[j] = entries[j - 1];
      --j;
    }
    entries[j] = moving;
  }
}

void Gather(Light** list, int32_t* count, const GfxVector3& point, Light* const* candidates, int32_t candidate_count,
            float margin) {
  *count = 0;
  if (candidate_count <= 0 || candidates == nullptr) return;
  std::vector<LightCandidate>& table = ScratchTable();
  // Sized for every candidate before the loop, so the writes at n need no bounds check. Entries at
  // n and beyond may be left from earlier calls and are not read.
  if (table.size() < static_cast<size_t>(candidate_count)) table.resize(static_cast<size_t>(candidate_count));
  int32_t n = 0;
  for (int32_t i = 0; i < candidate_count; ++i) {
    Light* light = candidates[i];
    if (light == nullptr) continue;
    const GfxVector3 d{light->position.x - point.x, light->position.y - point.y, light->position.z - point.z};
    const float distance = GfxUtil_Vec3Length(&d);
    // The reach is the outer range plus the margin, exclusive: with range 10 and margin 2, a light
    // at 11.9 is taken and one at 12 is not.
    if (distance < light->outerRangeCopy + margin) table[static_cast<size_t>(n++)] = {light, distance};
  }
  if (n > 1) SortByDistance(table.data(), n);
  const int32_t kept = std::min(n, kLightSetListSize);
  for (int32_t i = 0; i < kept; ++i) list[i] = table[static_cast<size_t>(i)].light;
  *count = kept;
}

}  // namespace

int LightSet::CompareDistance(const void* a, const void* b) {
  const float difference = static_cast<const LightCandidate*>(a)->distance -
                           static_cast<const LightCandidate*>(b)->distance;
  return SaturateToInt32(difference);
}

// Capped to match what Apply uploads: lists of 3 and 2 count as 4.
int32_t LightSet::GetCount() const { return std::min(countA + countB, kLightSetListSize); }

void LightSet::GatherA(const GfxVector3& point, Light* const* candidates, int32_t candidate_count, float margin) {
  Gather(listA, &countA, point, candidates, candidate_count, margin);
}

void LightSet::GatherB(const GfxVector3& point, Light* const* candidates, int32_t candidate_count, float margin) {
  Gather(listB, &countB, point, candidates, candidate_count, margin);
}

void LightSet::Apply(Renderer* renderer) const {
  // Room for both lists when full, though only the first four entries are used.
  const Light* combined[2 * kLightSetListSize];
  int32_t total = 0;
  // List B goes first and so has priority when there are more than four lights: with 3 in B and 2
  // in A, all of B and only the first of A are uploaded.
  for (int32_t i = 0; i < std::clamp(countB, 0, kLightSetListSize); ++i) combined[total++] = listB[i];
  for (int32_t i = 0; i < std::clamp(countA, 0, kLightSetListSize); ++i) combined[total++] = listA[i];
  const int32_t n = std::min(total, kLightSetListSize);
  // Zeroed because the full arrays are uploaded whatever n is; unused slots thus become black
  // lights instead of keeping those of an earlier drawable.
  float colours[4 * 3] = {};
  float positions[4 * 4] = {};
  float scales[4 * 4] = {};
  for (int32_t i = 0; i < n; ++i) {
    const Light& l = *combined[i];
    colours[i * 3 + 0] = l.colour[0];
    // Colours are packed three floats to a light, positions and scales four, with the inner range
    // and the falloff in the fourth: light 2 has its falloff at scales[11].
    colours[i * 3 + 1] = l.colour[1];
    colours[i * 3 + 2] = l.colour[2];
    positions[i * 4 + 0] = l.position.x;
    positions[i * 4 + 1] = l.position.y;
    positions[i * 4 + 2] = l.position.z;
    positions[i * 4 + 3] = l.innerRange;
    scales[i * 4 + 0] = l.reciprocalScale.x;
    scales[i * 4 + 1] = l.reciprocalScale.y;
    scales[i * 4 + 2] = l.reciprocalScale.z;
    scales[i * 4 + 3] = l.falloff;
  }
  Effect* effect = renderer->mainEffect;
  if (effect == nullptr) return;
  effect->SetFloatArray(renderer->GetHandle(0), colours, 12);
  effect->SetFloatArray(renderer->GetHandle(1), positions, 16);
  effect->SetFloatArray(renderer->GetHandle(5), scales, 16);
}
