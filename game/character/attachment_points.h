#pragma once
// Points of a character's first attachment, given in 16.16 in the attachment's own space: its segment
// (0.59 long) and the tip at (0.09, -0.15, -0.54) from its origin.

#include <cstdint>

#include "game/data/fixed_point.h"
#include "game/render/model/drawable.h"

inline constexpr int32_t kAttachmentSegmentLength = 0x970A;
inline constexpr int32_t kAttachmentTipOffset[3] = {0x170A, -0x2666, -0x8A3D};

struct FixedPoint3 {
  int32_t x, y, z;
};

// The point with w = 1 times the matrix, without a divide.
inline GfxVector3 TransformPoint(const GfxVector3& point, const GfxMatrix& matrix) {
  GfxVector4 out{};
  GfxUtil_Vec3Transform(&out, &point, &matrix);
  return {out.x, out.y, out.z};
}

inline FixedPoint3 ToFixedPoint(const GfxVector3& v) {
  return {FloatToIntScaleC(v.x), FloatToIntScaleC(v.y), FloatToIntScaleC(v.z)};
}

// The tip in world space, in 16.16.
inline FixedPoint3 AttachmentTip(const Drawable& attachment) {
  const GfxVector3 tip{IntToFloatScaleA(kAttachmentTipOffset[0]), IntToFloatScaleA(kAttachmentTipOffset[1]),
                       IntToFloatScaleA(kAttachmentTipOffset[2])};
  return ToFixedPoint(TransformPoint(tip, attachment.world));
}
