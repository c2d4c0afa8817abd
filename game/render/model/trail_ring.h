#pragma once
// The last 255 positions of one edge of a character's trail, with their times, oldest first.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_math.h"

inline constexpr uint32_t kTrailRingCapacity = 255;

struct TrailPoint {
  float x, y, z, time;
};

struct TrailRing {
  uint32_t count = 0;
  uint32_t head = 0;  // storage index of the oldest entry
  TrailPoint entries[kTrailRingCapacity];

  void Clear() { count = head = 0; }
  // Appends; a full ring drops its oldest entry.
  void Push(const GfxVector3& point, float time);
  // Logical entry i (0 the oldest); i below count.
  const TrailPoint& At(uint32_t i) const { return entries[(head + i) % kTrailRingCapacity]; }
  // The Catmull-Rom point between entries a and b (a <= b < count) at parameter s, the ends doubled; the
  // position and, the same way, the time.
  void SampleCatmullRom(GfxVector3* out, uint32_t a, uint32_t b) const;
  TrailPoint Interpolate(uint32_t a, uint32_t b) const;
};
