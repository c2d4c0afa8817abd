#pragma once
// Unit quaternions for rotation keys: normalisation, spherical interpolation and conversion from and to the
// rotation part of a row-vector matrix (a point p is rotated as p x M, i.e. q p q*).

struct GfxQuaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

GfxQuaternion* GfxUtil_QuaternionIdentity(GfxQuaternion* out);
float GfxUtil_QuaternionDot(const GfxQuaternion* a, const GfxQuaternion* b);
// q / |q|; the identity when q is too short to normalise.
GfxQuaternion* GfxUtil_QuaternionNormalize(GfxQuaternion* out, const GfxQuaternion* q);
// Spherical interpolation from a (t = 0) to b (t = 1) along the shorter arc.
GfxQuaternion* GfxUtil_QuaternionSlerp(GfxQuaternion* out, const GfxQuaternion* a, const GfxQuaternion* b, float t);

namespace gfxutil {
// Rotation rows of a 4 x 4 row-major matrix (`m` holds 16 floats): writes the upper 3 x 3 block only.
void QuaternionToRotationRows(const GfxQuaternion& q, float* m);
// The rotation of a pure rotation block (rows of unit length).
GfxQuaternion QuaternionFromRotationRows(const float* m);
}  // namespace gfxutil
