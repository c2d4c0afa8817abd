#pragma once
// The camera the 3D scene is drawn from, and the matrices last built from it.

#include "platform/sdk/gfxutil/gfxutil_math.h"

class Renderer;

struct ViewCamera {
  float fieldOfView;
  float nearPlane;
  float farPlane;
  GfxVector3 target;
  GfxVector3 eye;
  GfxVector3 up;
  GfxMatrix view;
  GfxMatrix projection;

  // The default camera; the matrices are left as they are.
  void Init();
  // Rebuilds the matrices and makes them the renderer's (the projection flipped when the renderer asks).
  void Apply(Renderer* renderer);
  // Rebuilds the matrices without the flip and returns view x projection; the renderer is not changed.
  void GetViewProjection(GfxMatrix* out, const Renderer* renderer);
  // out = a x t + b x (1 - t) over the twelve scalars; out's matrices are not touched.
  static void Blend(ViewCamera* out, const ViewCamera& a, const ViewCamera& b, float t);

 private:
  void Build(const Renderer& renderer);
};
