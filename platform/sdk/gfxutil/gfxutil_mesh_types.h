#pragma once
// The matrix and vector types the mesh, frame and skin code share with the math library.

#if __has_include("platform/sdk/gfxutil/gfxutil_math.h")
#include "platform/sdk/gfxutil/gfxutil_math.h"
#else
struct GfxVector3 {
  float x, y, z;
};
struct GfxMatrix {
  float m[4][4];
};
#endif

namespace gfxutil {
// Element access that does not depend on how the math library spells a matrix's members.
inline float* MatrixFloats(GfxMatrix* m) { return reinterpret_cast<float*>(m); }
inline const float* MatrixFloats(const GfxMatrix* m) { return reinterpret_cast<const float*>(m); }
inline void SetIdentity(GfxMatrix* m) {
  float* f = MatrixFloats(m);
  for (int i = 0; i < 16; ++i) f[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
static_assert(sizeof(GfxMatrix) == 16 * sizeof(float));
static_assert(sizeof(GfxVector3) == 3 * sizeof(float));
}  // namespace gfxutil
