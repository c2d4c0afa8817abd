#pragma once
// Matrix access the mesh, frame and skin code share.

#include "platform/sdk/gfxutil/gfxutil_math.h"

namespace gfxutil {
inline float* MatrixFloats(GfxMatrix* m) { return &m->m[0][0]; }
inline const float* MatrixFloats(const GfxMatrix* m) { return &m->m[0][0]; }
}  // namespace gfxutil
