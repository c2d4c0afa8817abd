#pragma once
// Matrix access the mesh, frame and skin code share.

#include "platform/sdk/gfxutil/gfxutil_math.h"

namespace gfxutil {
inline float* MatrixFloats(GfxMatrix* m) { return &m->m[0][0]; }
inline const float* MatrixFloats(const GfxMatrix* m) { return &m->m[0][0]; }
inline void SetIdentity(GfxMatrix* m) {
  float* f = MatrixFloats(m);
  for (int i = 0; i < 16; ++i) f[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
}  // namespace gfxutil
