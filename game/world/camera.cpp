/*
 * Keeps a view on a followed entity in two stages. Once per step, Update takes over the entity's
 * region, derives target values for the look point and the eye offsets, eases the camera toward
 * them and advances a decaying shake. Once per drawn frame, UpdateView turns those 16.16 values,
 * or in follow mode 1 the positions of two model frames, into the scene's view camera, then
 * applies a running blend and the fade counter. SetTarget, StartShake and BeginBlend only set up
 * state that these two methods consume on later calls.
 */
#include "game/world/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/engine.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/animated_model.h"
#include "game/render/renderer.h"
#include "game/render/view_camera.h"
#include "game/world/level.h"
#include "game/world/model_entity.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"

Camera::Camera(World* owner) : Entity(kCameraTypeCode, owner) {
  sceneView = owner != nullptr ? owner->GetSceneCamera() : nullptr;
  // A failed allocation leaves null here, which BeginBlend and UpdateView both test, so the camera
  // then works without blends.
  savedView = new (std::nothrow) ViewCamera();
  if (savedView != nullptr) savedView->Init();
  Engine* engine = GetEngineOrNull();
  // Without an engine or renderer the four factors keep their zero defaults, which also zeroes the
  // zoom-scaled view values below.
  if (const Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr) {
    // Words 9 to 12 of the chosen configuration entry.
    zoom = renderer->config.reserved[0];
    fieldOfViewFactor = renderer->config.reserved[1];
    deadZone = renderer->config.reserved[2];
    edgeMargin = renderer->config.reserved[3];
  }
  fadeLength = guest_data::kCameraInitialFadeLength;
  // The entries scaled by zoom are worked out again in each Update; the four Y entries are set
  // only here.
  viewValues[0] = viewValues[1] = zoom * guest_data::kCameraEyeFactor;
  viewValues[2] = guest_data::kCameraEyeY1;
  viewValues[3] = guest_data::kCameraEyeY2;
  viewValues[4] = zoom * guest_data::kCameraLookFactorA;
  viewValues[5] = guest_data::kCameraLookY1;
  viewValues[6] = zoom * guest_data::kCameraLookFactorB;
  viewValues[7] = guest_data::kCameraLookY2;
}

Camera::~Camera() { delete savedView; }

void Camera::Activate(intptr_t target, intptr_t mode, intptr_t) {
  SetTarget(ArgumentEntity(target), static_cast<int32_t>(mode));
}

void Camera::SetTarget(Entity* target, int32_t mode) {
  followMode = mode;
  snap = 1;
  followedEntity = target;
  // The frames are looked up once per target. A target that is no ModelEntity, or has no model,
  // clears both, and UpdateView then leaves the scene view as it was.
  if (mode == 1) {
    auto* holder = dynamic_cast<ModelEntity*>(target);
    AnimatedModel* model = holder != nullptr ? holder->model : nullptr;
    for (int i = 0; i < 2; ++i)
      frames[i] = model != nullptr ? model->FindFrame(guest_data::kCameraFrameNames[i]) : nullptr;
  }
  if (world != nullptr && world->stepCount == 0) {
    fadeCounter = 0;
    fadeLength = 120;
  }
}

void Camera::StartShake(int32_t sway_amplitude, int32_t sway_frequency, int32_t push_amplitude,
                        int32_t push_frequency, int32_t milliseconds) {
  swayAmplitude = sway_amplitude;
  swayFrequency = sway_frequency;
  pushAmplitude = push_amplitude;
  pushFrequency = push_frequency;
  swayOffset = pushOffset = 0;
  shakeStep = 0;
  // The product is taken in 64 bits so that long times do not overflow. 500 ms gives 30 steps; 16
  // ms gives 0, and the next Update then ends the shake at once.
  shakeLength = static_cast<int32_t>(int64_t{milliseconds} * 60 / 1000);
}

// UpdateView leaves the blended result in the scene view, so a blend begun during another starts
// from the picture last set. A step count of zero or less starts no blend.
void Camera::BeginBlend(int32_t steps) {
  if (savedView == nullptr || sceneView == nullptr) return;
  *savedView = *sceneView;
  blendLength = steps;
  blendStep = 0;
}

namespace {

using guest_data::kCameraFactorL;
using guest_data::kCameraFactorM;
using guest_data::kCameraFactorN;
using guest_data::kCameraFactorR;

// The eye stands 15.0 in front of the scene plane.
constexpr int32_t kEyeDistance = 0xF0000;
// Fields of view (in the angle units of scale D) and planes (16.16) of the two follow modes.
constexpr int32_t kPositionFieldOfView = 9102;
constexpr int32_t kFrameFieldOfView = 13143;
constexpr int32_t kPositionNear = 0x20000, kPositionFar = 0x380000;
constexpr int32_t kFrameNear = 0x10000, kFrameFar = 0x320000;

// Saturates, because converting an out-of-range float to an integer is undefined in C++.
int32_t ToInt(float v) { return SaturateToInt32(v); }

// One sixteenth of the way toward the target, truncated toward zero.
int32_t Ease(int32_t value, int32_t target) {
  // The division drops remainders, so the value comes to rest up to 15 raw units short of the
  // target: from 0, a target of 160 moves it by 10, a target of 15 not at all.
  return static_cast<int32_t>(value + (int64_t{target} - value) / 16);
}

// The horizontal framing factor of a centre dx from the region's middle: R beyond the right limit, L
// beyond the left, M within the dead zone and a line from M toward R or L between.
float HorizontalFactor(int32_t dx, int32_t limit, int32_t dead, float dead_zone) {
  if (dx > limit) return kCameraFactorR;
  if (dx < -limit) return kCameraFactorL;
  if (dx >= -dead && dx <= dead) return kCameraFactorM;
  const float span = static_cast<float>(limit) - dead_zone;
  // A limit at the dead zone leaves no span to lean over: the side's own factor.
  if (!(span > 0.0f)) return dx > 0 ? kCameraFactorR : kCameraFactorL;
  // The lean runs from 0 at the dead zone's edge to 1 or -1 at the limit. With a limit of 10 and a
  // dead zone of 2, dx = 6 gives 4 / 8 = 0.5 and a factor of 1.5 M; dx = -6 gives 0.5 M.
  const float lean = dx > 0 ? (static_cast<float>(dx) - dead_zone) / span : (static_cast<float>(dx) + dead_zone) / span;
  return kCameraFactorM * (1.0f + lean);
}

GfxVector3 FramePosition(const Frame* frame) {
  return {frame->drawMatrix.m[3][0], frame->drawMatrix.m[3][1], frame->drawMatrix.m[3][2]};
}

}  // namespace

void Camera::Update() {
  float* v = viewValues;  // EX1, EX2, EY1, EY2, LX1, LY1, LX2, LY2
  v[0] = v[1] = zoom * guest_data::kCameraEyeFactor;
  v[4] = zoom * guest_data::kCameraLookFactorA;
  v[6] = zoom * guest_data::kCameraLookFactorB;

  if (followedEntity != nullptr) {
    bool changed = false;
    // Losing the region does not count as a change, so the camera eases into the framing without a
    // region. Entering a region does count and makes it jump.
    if (followedEntity->region == nullptr) {
      region = nullptr;
    } else if (followedEntity->region != region) {
      region = followedEntity->region;
      changed = true;
    }
    int32_t cx = 0, cy = 0;
    followedEntity->GetCenter(&cx, &cy);
    int32_t tp = 0, tq = 0, tx = 0, ty = 0;
    if (region == nullptr) {
      tp = ToInt((v[0] + v[1]) * kCameraFactorM);
      tq = ToInt((v[2] + v[3]) * kCameraFactorM);
      tx = WrappingSub(cx, ToInt((v[4] + v[6]) * kCameraFactorN));
      ty = WrappingSub(cy, ToInt((v[5] + v[7]) * kCameraFactorN));
    } else {
      int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      region->GetBox(&x0, &x1, &y0, &y1);
      // Widths and differences are taken in 64 bits, since two 32-bit coordinates can lie further
      // apart than 32 bits hold.
      const int32_t half = static_cast<int32_t>((int64_t{x1} - x0) / 2);
      const int32_t dx = static_cast<int32_t>(int64_t{cx} - (int64_t{x0} + half));
      const int32_t limit = ToInt(static_cast<float>(half) - edgeMargin);
      const int32_t dead = ToInt(deadZone);
      const float fx = HorizontalFactor(dx, limit, dead, deadZone);
      // A region without height gives no vertical lean.
      const float fy = y1 != y0 ? static_cast<float>(int64_t{cy} - y0) / static_cast<float>(int64_t{y1} - y0) : 0.0f;
      // A factor of 0 picks the second X value and 1 the first, while for the eye's Y offset 0
      // picks the first and 1 the second. Factors outside 0 to 1 extrapolate.
      tp = ToInt(v[1] + (v[0] - v[1]) * fx);
      tq = ToInt(v[2] + (v[3] - v[2]) * fy);
      int32_t rx = 0, ry = 0;
      region->GetCenter(&rx, &ry);
      // The look point hangs on the region's centre, not on the entity, which acts only through fx
      // and fy. With LX1 = 4, LX2 = -4 and fx = 0.75 it lies 2 to the right of the centre.
      tx = WrappingAdd(rx, ToInt(v[6] + (v[4] - v[6]) * fx));
      ty = WrappingAdd(ry, ToInt(v[7] + (v[5] - v[7]) * fy));
    }
    // Every entity's drawables say whether they lie near the camera's region, which the next drawn frame
    // works out again for the entities marked: in the new region, objects that stood still since the
    // camera left (or never saw) it show again.
    if (changed && world != nullptr && world->level != nullptr) world->level->MarkRenderChanged();
    // After a jump the values equal their targets, so the easing below adds nothing in that step.
    if (changed || snap != 0) {
      x = tx;
      y = ty;
      viewP = tp;
      viewQ = tq;
      snap = 0;
    }
    x = Ease(x, tx);
    y = Ease(y, ty);
    viewP = Ease(viewP, tp);
    viewQ = Ease(viewQ, tq);
  }

  if (swayAmplitude == 0 && pushAmplitude == 0) return;
  if (shakeLength <= 0) {
    swayAmplitude = pushAmplitude = swayOffset = pushOffset = 0;
    return;
  }
  // Both amplitudes fall linearly to zero: an amplitude of 1000 at step 15 of 30 counts as 500.
  const int64_t remaining = int64_t{shakeLength} - shakeStep;
  const int64_t push = int64_t{pushAmplitude} * remaining / shakeLength;
  const int64_t sway = int64_t{swayAmplitude} * remaining / shakeLength;
  const float step = guest_data::kCameraShakeAngleScale * static_cast<float>(shakeStep);
  // Adding the magnitude keeps the push between 0 and twice its amplitude, so the eye only moves
  // toward the scene from its resting distance. The sway swings to both sides of zero.
  pushOffset = ToInt(std::sin(step * static_cast<float>(pushFrequency)) * static_cast<float>(push) +
                     static_cast<float>(std::llabs(push)));
  swayOffset = ToInt(std::sin(step * static_cast<float>(swayFrequency)) * static_cast<float>(sway));
  ++shakeStep;
  // The last step clears the offsets it has just computed, so nothing of the shake lingers in the
  // view.
  if (shakeStep >= shakeLength) swayAmplitude = pushAmplitude = swayOffset = pushOffset = 0;
}

void Camera::UpdateView(Renderer* renderer) {
  auto* solid = dynamic_cast<SolidBlock*>(region);
  if (solid == nullptr) {
    regionNumber = regionSelection = -1;
  } else if (solid->solidIndex != regionNumber) {
    // The selection belongs to one region, so it is dropped on a change and kept while the number
    // stays the same.
    regionNumber = solid->solidIndex;
    regionSelection = -1;
  }
  // Without a world no steps pass, and both the blend and the fade stand still.
  const int32_t steps = world != nullptr ? world->renderSteps : 0;
  if (sceneView != nullptr && followMode == 0) {
    sceneView->fieldOfView = fieldOfViewFactor * IntToFloatScaleD(kPositionFieldOfView);
    sceneView->nearPlane = IntToFloatScaleA(kPositionNear);
    sceneView->farPlane = IntToFloatScaleA(kPositionFar);
    // The sway shifts only the target, which tilts the view; the push shifts only the eye's depth.
    sceneView->target = {IntToFloatScaleA(x), IntToFloatScaleA(WrappingAdd(y, swayOffset)), guest_data::kCameraPlaneDepth};
    sceneView->eye = {IntToFloatScaleA(WrappingAdd(x, viewP)), IntToFloatScaleA(WrappingAdd(y, viewQ)),
                      IntToFloatScaleA(WrappingSub(pushOffset, kEyeDistance))};
  }
  // Follow mode 1 needs the followed model's two frames; without them it sets no view.
  if (sceneView != nullptr && followMode == 1 && frames[0] != nullptr && frames[1] != nullptr) {
    const bool wide = renderer != nullptr && renderer->config.widescreen != 0;
    sceneView->fieldOfView = IntToFloatScaleD(kFrameFieldOfView) * (wide ? 1.0f : guest_data::kCameraNarrowFactor);
    sceneView->nearPlane = IntToFloatScaleA(kFrameNear);
    sceneView->farPlane = IntToFloatScaleA(kFrameFar);
    const GfxVector3 look = FramePosition(frames[1]);
    sceneView->target = look;
    sceneView->eye = FramePosition(frames[0]);
    if (previousLookAtValid != 0) {
      const float dx = look.x - previousLookAt[0];
      const float dy = look.y - previousLookAt[1];
      const float dz = look.z - previousLookAt[2];
      // Squared lengths are compared, which saves the root: a move of (3, 4, 0) counts as 25.
      if (dx * dx + dy * dy + dz * dz > guest_data::kCameraJumpThreshold && world != nullptr) world->skipDrawFrames = 1;
    }
    previousLookAt[0] = look.x;
    previousLookAt[1] = look.y;
    previousLookAt[2] = look.z;
    previousLookAtValid = 1;
  }
  // Forgetting the point on leaving mode 1 keeps a later return from being measured against a
  // stale position.
  if (followMode != 1) previousLookAtValid = 0;

  // This test also guarantees a positive divisor, and t stays below 1. With a length of 30, step
  // 10 gives a third of the way.
  if (sceneView != nullptr && savedView != nullptr && blendStep < blendLength) {
    // From the saved view (at 0) to the view just set (at 1).
    const float t = static_cast<float>(blendStep) / static_cast<float>(blendLength);
    ViewCamera::Blend(sceneView, *sceneView, *savedView, t);
    blendStep += steps;
  }
  if (followMode == 1) {
    fadeCounter = std::max(0, fadeCounter - steps);
  } else {
    fadeCounter = std::min(fadeLength, fadeCounter + steps);
  }
  if (renderer != nullptr) {
    // The type code is what makes the static_cast to Character valid.
    const bool character = followedEntity != nullptr && followedEntity->typeCode == kCharacterTypeCode;
    renderer->flipY = character ? static_cast<Character*>(followedEntity)->displaySwitch : 0;
  }
}
