#pragma once
// One placed mesh container of the level geometry in a region: its world transform, bounds, entry
// values and texture scrolling, drawn in every pass kind.

#include <cstdint>

#include "game/render/model/drawable.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

struct LevelMeshContainer;

// Flag bits of a region mesh: texture scrolling, and the two name values that force translucency.
inline constexpr uint32_t kRegionMeshScrolling = 0x10000;
inline constexpr uint32_t kRegionMeshNameFlagA = 0x100000;
inline constexpr uint32_t kRegionMeshNameFlagB = 0x200000;
inline constexpr uint32_t kRegionMeshForcesTranslucent =
    kRegionMeshScrolling | kRegionMeshNameFlagA | kRegionMeshNameFlagB;

class RegionMesh : public Drawable {
 public:
  RegionMesh();
  ~RegionMesh() override = default;

  // The container's translucent-pass flag, or forced by the mesh's flags (the blended list), and its
  // opaque-pass flag (the opaque list).
  bool IsInListB() override;
  bool IsInListA() override;
  // The main-pass draw commits its world matrix, lights and material into a main-effect pass that it does
  // not begin itself: the scene draws it in its batch run, inside that pass.
  bool CanBatch() override { return true; }
  // The bounding-sphere centre in world space.
  void GetCentre(GfxVector3* out) override;
  // Texture scrolling, when the mesh scrolls.
  void Advance(float dt) override;
  void Draw(Renderer* renderer) override;

  // Brings a scroll offset back between the bounds: one above the upper bound loses whole upper bounds
  // until it is not (an exact multiple ends on the upper bound), one below the lower gains them until it
  // is not. A bound of zero or a value that is not finite goes to the lower bound.
  static float WrapScroll(float offset);

  GfxMatrix transform;
  GfxVector3 boundingCentre{};
  float boundingRadius = 0.0f;
  float entryValues[3] = {};  // object parameter, the two scroll speeds
  float scroll[2];
  LevelMeshContainer* container = nullptr;
};
