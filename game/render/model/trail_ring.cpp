/*
 * Keeps timed trail points in a fixed circular array and smooths between them with a Catmull-Rom
 * spline. Push works on storage slots, while sampling goes through At, whose index 0 is the oldest
 * entry.
 */
#include "game/render/model/trail_ring.h"

#include "game/framework/guest_data.h"

namespace {

GfxVector3 Position(const TrailPoint& p) { return {p.x, p.y, p.z}; }

// The four points around the interval a..b, with the ends doubled.
void Neighbours(const TrailRing& ring, uint32_t a, uint32_t b, const TrailPoint* out[4]) {
  // With 5 entries, the interval 0..1 uses 0, 0, 1, 2 and the interval 3..4 uses 2, 3, 4, 4, so no
  // index leaves the ring.
  out[0] = &ring.At(a == 0 ? a : a - 1);
  out[1] = &ring.At(a);
  out[2] = &ring.At(b);
  out[3] = &ring.At(b + 1 < ring.count ? b + 1 : b);
}

}  // namespace

void TrailRing::Push(const GfxVector3& point, float time) {
  // In a full ring this slot is the oldest one: head 0 and count 255 give slot 0, which is
  // overwritten before head moves to 1.
  entries[(head + count) % kTrailRingCapacity] = {point.x, point.y, point.z, time};
  if (count != kTrailRingCapacity)
    ++count;
  else
    head = (head + 1) % kTrailRingCapacity;
}

void TrailRing::SampleCatmullRom(GfxVector3* out, uint32_t a, uint32_t b) const {
  const TrailPoint* p[4];
  Neighbours(*this, a, b, p);
  const GfxVector3 v[4] = {Position(*p[0]), Position(*p[1]), Position(*p[2]), Position(*p[3])};
  // The factor is a constant, so each pair of entries yields one fixed point on the curve.
  GfxUtil_Vec3CatmullRom(out, &v[0], &v[1], &v[2], &v[3], guest_data::kTrailCentreFactor);
}

TrailPoint TrailRing::Interpolate(uint32_t a, uint32_t b) const {
  GfxVector3 position;
  SampleCatmullRom(&position, a, b);
  const TrailPoint* p[4];
  Neighbours(*this, a, b, p);
  // The time runs through the same spline, one component of the library's vector form.
  const GfxVector3 t[4] = {{p[0]->time, 0, 0}, {p[1]->time, 0, 0}, {p[2]->time, 0, 0}, {p[3]->time, 0, 0}};
  GfxVector3 time;
  GfxUtil_Vec3CatmullRom(&time, &t[0], &t[1], &t[2], &t[3], guest_data::kTrailCentreFactor);
  return {position.x, position.y, position.z, time.x};
}
