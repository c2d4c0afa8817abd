#pragma once
// A shimmer of points bound to one frame of a model: element-count points spread over the frame's mesh
// (its vertices in turn, each with a phase of its own), drawn blended in the frame's world placement by
// the frame effect file. The flag selects additive blending (otherwise the points blend by their alpha);
// the setting is handed to the effect as the shimmer's strength. The level's model pass hands it to the
// scene, which owns it from then on.

#include <cstdint>

#include "game/render/model/drawable.h"

class Effect;
struct Frame;
struct GfxVertexDeclaration;

struct FrameEffectVertex {
  float x, y, z, phase;
};

class FrameEffect : public Drawable {
 public:
  FrameEffect() = default;
  ~FrameEffect() override;

  // Binds the effect to the frame and makes its points. `unused` is -1 from every caller. False (logged)
  // without a frame or with a count that is not positive: the effect then draws nothing.
  bool Init(Renderer* renderer, Frame* bound_frame, int32_t unused, int32_t element_count, uint8_t flag,
            float value);

  void Draw(Renderer* renderer) override;
  bool IsInListB() override { return true; }
  bool IsInListA() override { return false; }
  // The frame's world position.
  void GetSortPosition(GfxVector3* out) override;

  Frame* frame = nullptr;
  int32_t elementCount = 0;
  uint8_t additive = 0;
  float setting = 0.0f;
  // Frames drawn, which drive the shimmer.
  uint32_t drawCount = 0;
  FrameEffectVertex* vertices = nullptr;
  Effect* effect = nullptr;
  GfxVertexDeclaration* declaration = nullptr;
  uint32_t handles[4] = {};  // matrix, time, setting, colour

 private:
  void Release();
};
