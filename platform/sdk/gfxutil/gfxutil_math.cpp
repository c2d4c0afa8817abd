/*
 * Vector, matrix and plane arithmetic for row vectors: a point is multiplied from the left,
 * translation sits in row 3, and the product a x b applies a first. Results are built in locals
 * and written to the output last, so an output may be the same object as an input. Functions
 * return their output pointer so that calls can be nested; the inverse returns null instead when
 * there is none. The projections map depth to the range 0 to 1, with z growing away from the
 * viewer.
 */
#include "platform/sdk/gfxutil/gfxutil_math.h"

#include <cmath>
#include <cstring>

namespace {

// Lengths below this are treated as zero by Normalize.
constexpr float kTinyLength = 1e-30f;

// Callers pass a finished local, so the sources have been fully read before the output is
// overwritten.
void Store(GfxMatrix* out, const GfxMatrix& value) { std::memcpy(out, &value, sizeof value); }

GfxMatrix Identity() {
  GfxMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

}  // namespace

float GfxUtil_Vec3Dot(const GfxVector3* a, const GfxVector3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

float GfxUtil_Vec3Length(const GfxVector3* v) { return std::sqrt(GfxUtil_Vec3Dot(v, v)); }

// The order of the operands sets the sign: x cross y gives (0, 0, 1), and y cross x gives (0, 0,
// -1).
GfxVector3* GfxUtil_Vec3Cross(GfxVector3* out, const GfxVector3* a, const GfxVector3* b) {
  const GfxVector3 r{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
  *out = r;
  return out;
}

GfxVector3* GfxUtil_Vec3Normalize(GfxVector3* out, const GfxVector3* v) {
  const float length = GfxUtil_Vec3Length(v);
  // Written as a negated "greater than" because any comparison with NaN is false; a plain "less
  // than" would let NaN through to the division.
  if (!(length > kTinyLength)) {  // also catches NaN
    *out = GfxVector3{0.0f, 0.0f, 0.0f};
    return out;
  }
  const GfxVector3 r{v->x / length, v->y / length, v->z / length};
  *out = r;
  return out;
}

// Treats the input as (x, y, z, 1), so row 3 is added in full. The w result is kept undivided for
// the caller.
GfxVector4* GfxUtil_Vec3Transform(GfxVector4* out, const GfxVector3* v, const GfxMatrix* m) {
  const auto& a = m->m;
  const GfxVector4 r{v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0] + a[3][0],
                     v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1] + a[3][1],
                     v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2] + a[3][2],
                     v->x * a[0][3] + v->y * a[1][3] + v->z * a[2][3] + a[3][3]};
  *out = r;
  return out;
}

// Divides by w to return from homogeneous space. With an affine matrix w is 1 and the division
// changes nothing; a w of 0, possible with a projection, gives infinities or NaN, so such points
// must be excluded beforehand.
GfxVector3* GfxUtil_Vec3TransformCoord(GfxVector3* out, const GfxVector3* v, const GfxMatrix* m) {
  GfxVector4 r;
  GfxUtil_Vec3Transform(&r, v, m);
  *out = GfxVector3{r.x / r.w, r.y / r.w, r.z / r.w};
  return out;
}

// Takes w as 0: row 3 is left out, so translation has no effect on directions. The result is not
// renormalised, and surface normals under non-uniform scaling need the inverse transpose passed as
// the matrix.
GfxVector3* GfxUtil_Vec3TransformNormal(GfxVector3* out, const GfxVector3* v, const GfxMatrix* m) {
  const auto& a = m->m;
  const GfxVector3 r{v->x * a[0][0] + v->y * a[1][0] + v->z * a[2][0],
                     v->x * a[0][1] + v->y * a[1][1] + v->z * a[2][1],
                     v->x * a[0][2] + v->y * a[1][2] + v->z * a[2][2]};
  *out = r;
  return out;
}

// Strides are in bytes, and bytes between output vectors stay untouched, so positions inside
// larger vertices can be transformed in place when both strides are equal.
GfxVector3* GfxUtil_Vec3TransformCoordArray(GfxVector3* out, uint32_t out_stride, const GfxVector3* in,
                                            uint32_t in_stride, const GfxMatrix* m, uint32_t count) {
  auto* dst = reinterpret_cast<unsigned char*>(out);
  const auto* src = reinterpret_cast<const unsigned char*>(in);
  for (uint32_t i = 0; i < count; ++i) {
    // Through copies: the strides need not keep the vectors aligned.
    GfxVector3 v;
    // The index is widened before multiplying so that a large offset does not wrap at 32 bits on
    // 64-bit targets.
    std::memcpy(&v, src + static_cast<size_t>(i) * in_stride, sizeof v);
    GfxUtil_Vec3TransformCoord(&v, &v, m);
    std::memcpy(dst + static_cast<size_t>(i) * out_stride, &v, sizeof v);
  }
  return out;
}

// The curve runs from p1 at s = 0 to p2 at s = 1; p0 and p3 only shape the tangents, which are (p2
// - p0) / 2 and (p3 - p1) / 2 at the two ends. For values 0, 0, 1, 1 and s = 0.5 the bracket is 0
// + 0.5 + 0.75 - 0.25 = 1, and half of that is 0.5.
GfxVector3* GfxUtil_Vec3CatmullRom(GfxVector3* out, const GfxVector3* p0, const GfxVector3* p1,
                                   const GfxVector3* p2, const GfxVector3* p3, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  auto axis = [&](float a, float b, float c, float d) {
    return 0.5f * (2.0f * b + (c - a) * s + (2.0f * a - 5.0f * b + 4.0f * c - d) * s2 +
                   (3.0f * b - a - 3.0f * c + d) * s3);
  };
  const GfxVector3 r{axis(p0->x, p1->x, p2->x, p3->x), axis(p0->y, p1->y, p2->y, p3->y),
                     axis(p0->z, p1->z, p2->z, p3->z)};
  *out = r;
  return out;
}

GfxMatrix* GfxUtil_MatrixIdentity(GfxMatrix* out) {
  Store(out, Identity());
  return out;
}

// The comparison is exact, with no tolerance: a product that is identity except for rounding
// returns false, as does a matrix containing NaN. Negative zero counts as zero.
bool GfxUtil_MatrixIsIdentity(const GfxMatrix* m) {
  const GfxMatrix id = Identity();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m->m[r][c] != id.m[r][c]) return false;
  return true;
}

GfxMatrix* GfxUtil_MatrixMultiply(GfxMatrix* out, const GfxMatrix* a, const GfxMatrix* b) {
  // A separate result is essential here, since each row of the output needs all of b and a whole
  // row of a; callers do pass one matrix as both input and output.
  GfxMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] +
                  a->m[i][3] * b->m[3][j];
  Store(out, r);
  return out;
}

GfxMatrix* GfxUtil_MatrixTranspose(GfxMatrix* out, const GfxMatrix* m) {
  GfxMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m->m[j][i];
  Store(out, r);
  return out;
}

namespace {

// Cofactor expansion; returns the adjugate (transposed cofactors) and the determinant.
float Adjugate(const GfxMatrix& in, GfxMatrix* adj) {
  // The matrix is read as 16 consecutive floats, so element [r][c] is m[r * 4 + c].
  const float* m = &in.m[0][0];
  float inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  std::memcpy(adj, inv, sizeof inv);
  // Expands along row 0. The cofactors are stored transposed, so those of m[0] to m[3] are in
  // inv[0], inv[4], inv[8] and inv[12]. For a diagonal of 2, 4, 5, 1, inv[0] is 20 and the
  // determinant is 2 * 20 = 40.
  return m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float GfxUtil_MatrixDeterminant(const GfxMatrix* m) {
  GfxMatrix adj;
  return Adjugate(*m, &adj);
}

// Divides the adjugate by the determinant: with a diagonal of 2, 4, 5, 1 the first element becomes
// 20 / 40 = 0.5. The determinant pointer is optional and is written even when inversion fails.
GfxMatrix* GfxUtil_MatrixInverse(GfxMatrix* out, float* determinant, const GfxMatrix* m) {
  GfxMatrix adj;
  const float det = Adjugate(*m, &adj);
  if (determinant) *determinant = det;
  // On failure the output matrix is left as it was, so callers must check for null before using
  // it. Only an exact zero, an infinity or NaN is refused; nearly singular matrices go through.
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  const float scale = 1.0f / det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) adj.m[i][j] *= scale;
  Store(out, adj);
  return out;
}

GfxMatrix* GfxUtil_MatrixTranslation(GfxMatrix* out, float x, float y, float z) {
  GfxMatrix r = Identity();
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  Store(out, r);
  return out;
}

GfxMatrix* GfxUtil_MatrixScaling(GfxMatrix* out, float x, float y, float z) {
  GfxMatrix r = Identity();
  r.m[0][0] = x;
  r.m[1][1] = y;
  r.m[2][2] = z;
  Store(out, r);
  return out;
}

// Angles are in radians. A positive quarter turn takes +y to +z, as row 1 becomes (0, 0, 1).
GfxMatrix* GfxUtil_MatrixRotationX(GfxMatrix* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  GfxMatrix r = Identity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  Store(out, r);
  return out;
}

// The signs are placed opposite to the X and Z rotations to keep the same cyclic sense: a positive
// quarter turn takes +z to +x.
GfxMatrix* GfxUtil_MatrixRotationY(GfxMatrix* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  GfxMatrix r = Identity();
  r.m[0][0] = c;
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  Store(out, r);
  return out;
}

// A positive quarter turn takes +x to +y.
GfxMatrix* GfxUtil_MatrixRotationZ(GfxMatrix* out, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  GfxMatrix r = Identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  Store(out, r);
  return out;
}

GfxMatrix* GfxUtil_MatrixRotationYawPitchRoll(GfxMatrix* out, float yaw, float pitch, float roll) {
  GfxMatrix z, x, y;
  GfxUtil_MatrixRotationZ(&z, roll);
  GfxUtil_MatrixRotationX(&x, pitch);
  GfxUtil_MatrixRotationY(&y, yaw);
  // Roll is applied first, then pitch, then yaw. Matrix products do not commute, so changing this
  // order changes the orientation.
  GfxUtil_MatrixMultiply(&z, &z, &x);
  return GfxUtil_MatrixMultiply(out, &z, &y);
}

// Builds the view axes from the viewing direction. The up vector needs neither unit length nor a
// right angle to that direction, but must not be parallel to it: the cross product would be zero,
// and both the x and y axes with it. The same happens when eye equals at.
GfxMatrix* GfxUtil_MatrixLookAtLH(GfxMatrix* out, const GfxVector3* eye, const GfxVector3* at,
                                  const GfxVector3* up) {
  GfxVector3 zaxis{at->x - eye->x, at->y - eye->y, at->z - eye->z};
  GfxUtil_Vec3Normalize(&zaxis, &zaxis);
  GfxVector3 xaxis;
  GfxUtil_Vec3Cross(&xaxis, up, &zaxis);
  GfxUtil_Vec3Normalize(&xaxis, &xaxis);
  GfxVector3 yaxis;
  // Needs no normalising: the cross product of two perpendicular unit vectors already has length
  // 1.
  GfxUtil_Vec3Cross(&yaxis, &zaxis, &xaxis);
  GfxMatrix r{};
  // The axes go into columns, the transpose of the camera's own rotation, which is its inverse.
  r.m[0][0] = xaxis.x;
  r.m[1][0] = xaxis.y;
  r.m[2][0] = xaxis.z;
  r.m[0][1] = yaxis.x;
  r.m[1][1] = yaxis.y;
  r.m[2][1] = yaxis.z;
  r.m[0][2] = zaxis.x;
  r.m[1][2] = zaxis.y;
  r.m[2][2] = zaxis.z;
  // Moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin, the last value
  // is 5, so the origin ends up 5 units ahead.
  r.m[3][0] = -GfxUtil_Vec3Dot(&xaxis, eye);
  r.m[3][1] = -GfxUtil_Vec3Dot(&yaxis, eye);
  r.m[3][2] = -GfxUtil_Vec3Dot(&zaxis, eye);
  r.m[3][3] = 1.0f;
  Store(out, r);
  return out;
}

// The angle is the full vertical field of view in radians, and aspect is width over height. far_z
// must differ from near_z.
GfxMatrix* GfxUtil_MatrixPerspectiveFovLH(GfxMatrix* out, float fov_y, float aspect, float near_z, float far_z) {
  const float y_scale = 1.0f / std::tan(fov_y / 2.0f);
  const float x_scale = y_scale / aspect;
  const float depth = far_z / (far_z - near_z);
  GfxMatrix r{};
  r.m[0][0] = x_scale;
  r.m[1][1] = y_scale;
  r.m[2][2] = depth;
  // Copies view depth into w, so the later division by w shrinks distant points.
  r.m[2][3] = 1.0f;
  // Makes depth 0 at near_z and 1 at far_z. With planes 1 and 101, depth is 1.01: z = 1 gives 1.01
  // - 1.01 = 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
  r.m[3][2] = -near_z * depth;
  Store(out, r);
  return out;
}

// The view volume is centred on the z axis, so x = width / 2 maps to 1. w stays 1 and size does
// not change with distance; width, height and the depth range must be non-zero.
GfxMatrix* GfxUtil_MatrixOrthoLH(GfxMatrix* out, float width, float height, float near_z, float far_z) {
  GfxMatrix r{};
  r.m[0][0] = 2.0f / width;
  r.m[1][1] = 2.0f / height;
  r.m[2][2] = 1.0f / (far_z - near_z);
  r.m[3][2] = -near_z / (far_z - near_z);
  r.m[3][3] = 1.0f;
  Store(out, r);
  return out;
}

// Multiplies the plane as a row of four by the matrix as given. To carry a plane along with points
// moved by some matrix, pass the inverse transpose of that matrix. The result is not renormalised.
GfxPlane* GfxUtil_PlaneTransform(GfxPlane* out, const GfxPlane* plane, const GfxMatrix* m) {
  const auto& a = m->m;
  const GfxPlane p = *plane;
  const GfxPlane r{p.a * a[0][0] + p.b * a[1][0] + p.c * a[2][0] + p.d * a[3][0],
                   p.a * a[0][1] + p.b * a[1][1] + p.c * a[2][1] + p.d * a[3][1],
                   p.a * a[0][2] + p.b * a[1][2] + p.c * a[2][2] + p.d * a[3][2],
                   p.a * a[0][3] + p.b * a[1][3] + p.c * a[2][3] + p.d * a[3][3]};
  *out = r;
  return out;
}
