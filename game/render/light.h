#pragma once
// A light source of the scene (types 1 to 5), read from level data or placed by code, with a camera of its
// own (a view along its direction and an orthographic projection) for the shadow passes.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_math.h"

class Renderer;
class Stream;

inline constexpr int kLightOwnerWords = 24;
inline constexpr int kLightDirectionCopyWord = 16;  // words 16 to 18 of the owner area

class Light {
 public:
  Light();
  virtual ~Light() = default;

  // One light record: type, position, colour, sizes and ranges, and for types 2 to 5 the direction.
  void Read(Stream& stream);
  void SetPosition(const GfxVector3& point) { position = point; }
  void SetRange(float inner, float outer);
  void AimAt(const GfxVector3& point);
  void SetClipRange(float near_plane, float far_plane);
  void UpdateCamera();
  // The per-step update of a scene light: its camera follows where the game moved or aimed it.
  virtual void Update(float dt);
  // Makes the light the renderer's camera (view, then projection with the renderer's y flip).
  void ApplyAsCamera(Renderer* renderer) const;
  // The light's position, direction and view-projection for its shadow slot; nothing without a slot.
  virtual void ApplyShadowParameters(Renderer* renderer);

  // The projection as the renderer uses it: its y scale negated when the renderer flips y.
  GfxMatrix FlippedProjection(const Renderer* renderer) const;
  GfxVector3 DirectionCopy() const;

  uint32_t ownerArea[kLightOwnerWords];
  float auxiliary[2];
  float auxiliary3;
  int32_t shadowSlot;
  GfxMatrix viewMatrix;
  GfxMatrix projectionMatrix;
  uint32_t type;
  GfxVector3 up;
  GfxVector3 position;
  GfxVector3 direction;
  GfxVector3 reciprocalScale;
  float colour[4];
  float innerRange;
  float outerRange;
  float falloff;
  float outerRangeCopy;
  float outerRangeSquared;
  float nearPlane;
  float farPlane;
};
