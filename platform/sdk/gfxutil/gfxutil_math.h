#pragma once
// Vector, matrix and plane math of the graphics utility library. Row-vector convention: a point p transforms
// as p x M, so chains read world x view x projection; view and projection are left-handed. Single precision
// throughout. Every function returns its out pointer and allows out to alias an input.

#include <cstdint>

struct GfxVector2 {
  float x, y;
};
struct GfxVector3 {
  float x, y, z;
};
struct GfxVector4 {
  float x, y, z, w;
};
struct GfxPlane {
  float a, b, c, d;
};
// Row-major: m[row][column]; the translation is row 3.
struct GfxMatrix {
  float m[4][4];
};
static_assert(sizeof(GfxMatrix) == 64);

float GfxUtil_Vec3Length(const GfxVector3* v);
float GfxUtil_Vec3Dot(const GfxVector3* a, const GfxVector3* b);
GfxVector3* GfxUtil_Vec3Cross(GfxVector3* out, const GfxVector3* a, const GfxVector3* b);
// v / |v|; the zero vector when |v| is too small to divide by.
GfxVector3* GfxUtil_Vec3Normalize(GfxVector3* out, const GfxVector3* v);
// (v, 1) x m, without the divide by w.
GfxVector4* GfxUtil_Vec3Transform(GfxVector4* out, const GfxVector3* v, const GfxMatrix* m);
// (v, 1) x m, divided by the resulting w.
GfxVector3* GfxUtil_Vec3TransformCoord(GfxVector3* out, const GfxVector3* v, const GfxMatrix* m);
// (v, 0) x m: directions, no translation.
GfxVector3* GfxUtil_Vec3TransformNormal(GfxVector3* out, const GfxVector3* v, const GfxMatrix* m);
// TransformCoord over `count` vectors; strides are in bytes and may differ.
GfxVector3* GfxUtil_Vec3TransformCoordArray(GfxVector3* out, uint32_t out_stride, const GfxVector3* in,
                                            uint32_t in_stride, const GfxMatrix* m, uint32_t count);
// Uniform Catmull-Rom through p1 (s = 0) and p2 (s = 1).
GfxVector3* GfxUtil_Vec3CatmullRom(GfxVector3* out, const GfxVector3* p0, const GfxVector3* p1,
                                   const GfxVector3* p2, const GfxVector3* p3, float s);

GfxMatrix* GfxUtil_MatrixIdentity(GfxMatrix* out);
bool GfxUtil_MatrixIsIdentity(const GfxMatrix* m);
// out = a x b.
GfxMatrix* GfxUtil_MatrixMultiply(GfxMatrix* out, const GfxMatrix* a, const GfxMatrix* b);
GfxMatrix* GfxUtil_MatrixTranspose(GfxMatrix* out, const GfxMatrix* m);
// Null (and out untouched) when m has no inverse; the determinant is written when asked for.
GfxMatrix* GfxUtil_MatrixInverse(GfxMatrix* out, float* determinant, const GfxMatrix* m);
float GfxUtil_MatrixDeterminant(const GfxMatrix* m);
GfxMatrix* GfxUtil_MatrixTranslation(GfxMatrix* out, float x, float y, float z);
GfxMatrix* GfxUtil_MatrixScaling(GfxMatrix* out, float x, float y, float z);
GfxMatrix* GfxUtil_MatrixRotationX(GfxMatrix* out, float angle);
GfxMatrix* GfxUtil_MatrixRotationY(GfxMatrix* out, float angle);
GfxMatrix* GfxUtil_MatrixRotationZ(GfxMatrix* out, float angle);
// Roll about z, then pitch about x, then yaw about y: RotationZ(roll) x RotationX(pitch) x RotationY(yaw).
GfxMatrix* GfxUtil_MatrixRotationYawPitchRoll(GfxMatrix* out, float yaw, float pitch, float roll);
GfxMatrix* GfxUtil_MatrixLookAtLH(GfxMatrix* out, const GfxVector3* eye, const GfxVector3* at,
                                  const GfxVector3* up);
// Vertical field of view in radians; depth maps near..far to 0..1.
GfxMatrix* GfxUtil_MatrixPerspectiveFovLH(GfxMatrix* out, float fov_y, float aspect, float near_z, float far_z);
GfxMatrix* GfxUtil_MatrixOrthoLH(GfxMatrix* out, float width, float height, float near_z, float far_z);

// (a, b, c, d) x m: m must be the inverse transpose of the point transform.
GfxPlane* GfxUtil_PlaneTransform(GfxPlane* out, const GfxPlane* plane, const GfxMatrix* m);
