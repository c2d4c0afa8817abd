/*
 * Quaternion arithmetic for rotation keys, built around the dot product: normalising takes its
 * length from it, and interpolation takes the angle between its inputs from it. Interpolation and
 * the matrix-to-quaternion conversion both finish by normalising. Results are computed in full
 * before they are stored, so an output may be the same object as an input.
 */
#include "platform/sdk/gfxutil/gfxutil_quaternion.h"

#include <cmath>

GfxQuaternion* GfxUtil_QuaternionIdentity(GfxQuaternion* out) {
  *out = GfxQuaternion{};
  return out;
}

float GfxUtil_QuaternionDot(const GfxQuaternion* a, const GfxQuaternion* b) {
  return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

GfxQuaternion* GfxUtil_QuaternionNormalize(GfxQuaternion* out, const GfxQuaternion* q) {
  const float length = std::sqrt(GfxUtil_QuaternionDot(q, q));
  // The comparison is negated so that a NaN length also ends in the identity.
  if (!(length > 1e-12f)) return GfxUtil_QuaternionIdentity(out);
  *out = GfxQuaternion{q->x / length, q->y / length, q->z / length, q->w / length};
  return out;
}

GfxQuaternion* GfxUtil_QuaternionSlerp(GfxQuaternion* out, const GfxQuaternion* a, const GfxQuaternion* b, float t) {
  float cosine = GfxUtil_QuaternionDot(a, b);
  // q and -q are the same rotation: take the shorter way round.
  const float sign = cosine < 0.0f ? -1.0f : 1.0f;
  cosine *= sign;
  float wa = 1.0f - t;
  float wb = t;
  // At 0.9999 and above the sine is too small to divide by, so the linear weights stay; this also
  // keeps acos away from a cosine that rounding pushed above 1. Below it, perpendicular inputs at
  // t = 0.5 get sin(45 degrees) / 1 = 0.7071 each.
  if (cosine < 0.9999f) {
    const float angle = std::acos(cosine);
    const float s = std::sin(angle);
    wa = std::sin((1.0f - t) * angle) / s;
    wb = std::sin(t * angle) / s;
  }
  wb *= sign;
  const GfxQuaternion r{wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w};
  // Nearly parallel inputs were blended linearly; bring the result back to unit length.
  return GfxUtil_QuaternionNormalize(out, &r);
}

namespace gfxutil {

// The signs suit row vectors: a quarter turn about z, (0, 0, 0.7071, 0.7071), gives m[1] = 1 and
// m[4] = -1, so (1, 0, 0) turns into (0, 1, 0).
void QuaternionToRotationRows(const GfxQuaternion& q, float* m) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  m[0] = 1.0f - 2.0f * (yy + zz);
  m[1] = 2.0f * (xy + wz);
  m[2] = 2.0f * (xz - wy);
  m[4] = 2.0f * (xy - wz);
  m[5] = 1.0f - 2.0f * (xx + zz);
  m[6] = 2.0f * (yz + wx);
  m[8] = 2.0f * (xz + wy);
  m[9] = 2.0f * (yz - wx);
  m[10] = 1.0f - 2.0f * (xx + yy);
}

GfxQuaternion QuaternionFromRotationRows(const float* m) {
  GfxQuaternion q;
  const float trace = m[0] + m[5] + m[10];
  // Each branch divides by four times one component, chosen so that the divisor stays well away
  // from zero. A half turn about x has diagonal 1, -1, -1 and trace -1, so the x branch runs with
  // s = 4 and x = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m[6] - m[9]) / s, (m[8] - m[2]) / s, (m[1] - m[4]) / s, 0.25f * s};
  } else if (m[0] > m[5] && m[0] > m[10]) {
    const float s = std::sqrt(1.0f + m[0] - m[5] - m[10]) * 2.0f;
    q = {0.25f * s, (m[1] + m[4]) / s, (m[8] + m[2]) / s, (m[6] - m[9]) / s};
  } else if (m[5] > m[10]) {
    const float s = std::sqrt(1.0f + m[5] - m[0] - m[10]) * 2.0f;
    q = {(m[1] + m[4]) / s, 0.25f * s, (m[6] + m[9]) / s, (m[8] - m[2]) / s};
  } else {
    const float s = std::sqrt(1.0f + m[10] - m[0] - m[5]) * 2.0f;
    q = {(m[8] + m[2]) / s, (m[6] + m[9]) / s, 0.25f * s, (m[1] - m[4]) / s};
  }
  GfxUtil_QuaternionNormalize(&q, &q);
  return q;
}

}  // namespace gfxutil
