#pragma once
// The at most four lights of a drawable, in two lists filled from candidate arrays (the nearest lights whose
// reach covers the drawable) and uploaded to the main effect before it is drawn.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_math.h"

class Light;
class Renderer;

inline constexpr int kLightSetListSize = 4;

struct LightCandidate {
  Light* light;
  float distance;
};

class LightSet {
 public:
  LightSet() { Clear(); }

  void Clear() { countA = countB = 0; }
  int32_t GetCount() const;
  // The gathers share one process-wide scratch table: one thread at a time.
  void GatherA(const GfxVector3& point, Light* const* candidates, int32_t candidate_count, float margin);
  void GatherB(const GfxVector3& point, Light* const* candidates, int32_t candidate_count, float margin);
  void Apply(Renderer* renderer) const;

  // The whole-unit distance difference, saturated: lights less than one unit apart compare equal.
  static int CompareDistance(const void* a, const void* b);

  Light* listA[kLightSetListSize];
  int32_t countA;
  Light* listB[kLightSetListSize];
  int32_t countB;
};
