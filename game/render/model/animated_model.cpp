/*
 * Plays animations on one instance of a shared model. SetModel obtains the model, its controller
 * and its frames; PlayAnimation arranges two controller tracks, with activeTrack naming the
 * current one and the other fading out or off. Advance then steps the controller, stores the root
 * frame's movement since the previous step in `motion`, and refreshes the world matrices.
 * blendStarted is shared between them: while it is set, the next Advance leaves `motion` as it
 * was, because the root offset is about to jump. An animation set that a method fetches through
 * `calls` is released before that method returns.
 */
#include "game/render/model/animated_model.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/model/model_instance.h"
#include "game/render/model_resource.h"

using guest_data::kRestValue;
using guest_data::kUnitValue;

AnimatedModel::AnimatedModel()
    : model(nullptr),
      controller(nullptr),
      frameRoot(nullptr),
      rootMotionFrame(nullptr),
      currentAnimation(0),
      blendStarted(0),
      activeTrack(0),
      motion{kRestValue, kRestValue, kRestValue},
      rootOffset{kRestValue, kRestValue, kRestValue},
      bounds{kRestValue, kRestValue, kRestValue, kRestValue, kRestValue, kRestValue},
      bandLow(kRestValue),
      bandHeight(kRestValue),
      bandBounds{kRestValue, kRestValue, kRestValue, kRestValue, kRestValue, kRestValue},
      boundsValid(0),
      bandBoundsValid(0),
      bindingCount(0),
      bindings{},
      calls(DefaultControllerCalls()) {}

AnimatedModel::~AnimatedModel() { ReleaseAll(); }

// Runs from the destructor, ClearModel and SetModel, so it also meets a model that was never set;
// FrameTree::Delete and ReleaseModel are then handed null. rootMotionFrame points into the tree
// just deleted and is cleared, not deleted itself.
void AnimatedModel::ReleaseAll() {
  FrameTree::Delete(frameRoot);
  frameRoot = nullptr;
  rootMotionFrame = nullptr;
  // The bound targets stay bound, but to no frame: the frames are gone.
  for (FrameBinding& b : bindings) b.frame = nullptr;
  if (controller != nullptr) controller->Release();
  controller = nullptr;
  ReleaseModel(model, 0);
  model = nullptr;
}

bool AnimatedModel::ClearModel() {
  ReleaseAll();
  return true;
}

// A model that cannot be acquired still answers true: controller and frameRoot stay null, and
// playback calls return early. Playback fields such as currentAnimation are not reset here.
bool AnimatedModel::SetModel(int32_t file_id, Renderer* renderer) {
  ReleaseAll();
  model = AcquireModel(GetArchiveManager(), file_id, guest_data::kModelSourceFile,
                       guest_data::kAnimatedModelSourceLine, renderer);
  if (model != nullptr) model->CreateController(&controller, &frameRoot);
  rootMotionFrame = FindFrame(guest_data::kRootMotionFrameName);
  // The new frames follow the placement at the next matrix update.
  matrixValid = 0;
  return true;
}

void AnimatedModel::Draw(Renderer* renderer) { model_instance::Draw(this, model, frameRoot, renderer); }

// The two lists are not exclusive. A model with opaque and translucent parts is in both at full
// opacity; at opacity 0.5 it leaves list A and is in list B alone.
bool AnimatedModel::IsInListB() { return (model != nullptr && model->hasTranslucent != 0) || opacity < kUnitValue; }

bool AnimatedModel::IsInListA() { return model != nullptr && model->hasOpaque != 0 && opacity == kUnitValue; }

void AnimatedModel::GetCentre(GfxVector3* out) { *out = model_instance::Centre(this, model); }

void AnimatedModel::ReceiveRegionList(int32_t count, Light* const* list, int32_t index) {
  model_instance::GatherLights(this, model, count, list, index);
}

// Row 3 of the frame's matrix is its translation, valid for the pose last set by AdvanceTime. It
// is scaled to the instance and y changes sign: (1, 2, 3) at scale 2 gives (2, -4, 6).
GfxVector3 AnimatedModel::RootOffset() const {
  if (rootMotionFrame == nullptr) return {kRestValue, kRestValue, kRestValue};
  const float* t = rootMotionFrame->transformation_matrix.m[3];
  return {t[0] * scale.x, -(t[1] * scale.y), t[2] * scale.z};
}

void AnimatedModel::PlayAnimation(int32_t index, float blend_time, bool alternate_tracks) {
  if (controller == nullptr || index < 0) return;
  int32_t track;
  if (alternate_tracks) {
    track = activeTrack == 0 ? 1 : 0;
  } else {
    GfxTrackDesc first{};
    GfxTrackDesc second{};
    calls->GetTrackDesc(controller, 0, &first);
    calls->GetTrackDesc(controller, 1, &second);
    // The new animation takes over the lighter track, so the one that dominates the pose stays as
    // the outgoing side of the fade. A disabled track counts as weightless whatever its stored
    // weight; weights 0.7 and 0.3 pick track 1, and a tie also picks track 1.
    const float w0 = first.enable ? first.weight : kRestValue;
    const float w1 = second.enable ? second.weight : kRestValue;
    track = w1 <= w0 ? 1 : 0;
  }
  GfxAnimSet* set = nullptr;
  calls->GetAnimationSet(controller, static_cast<uint32_t>(index), &set);
  // An index the controller has no set for starts nothing.
  if (set == nullptr) return;
  // Changed only once the set is known to exist, so a failed request leaves the running animation
  // and its track alone.
  activeTrack = track;
  const uint32_t now = static_cast<uint32_t>(track);
  const uint32_t other = 1 - now;
  calls->SetTrackAnimationSet(controller, now, set);
  // Keys left from an earlier blend would go on changing the tracks set up below. The clock is
  // reset before new keys are placed, and from then on the controller's time doubles as the time
  // within the current animation, which IsAnimationFinished and GetAnimationTime rely on.
  calls->UnkeyAllTrackEvents(controller, other);
  calls->UnkeyAllTrackEvents(controller, now);
  calls->ResetTime(controller);
  const bool cross_fade = blend_time > guest_data::kBlendThreshold;
  if (cross_fade) {
    // The outgoing track is frozen at its present pose by its zero speed while its weight falls
    // from full to nothing; the incoming one plays from its start with its weight rising over the
    // same blend_time.
    calls->SetTrackEnable(controller, other, true);
    calls->SetTrackSpeed(controller, other, kRestValue);
    calls->SetTrackWeight(controller, other, kUnitValue);
    calls->KeyTrackWeight(controller, other, kRestValue, guest_data::kTrackStartTime, blend_time);
    calls->SetTrackPosition(controller, now, guest_data::kTrackStartTime);
    calls->SetTrackEnable(controller, now, true);
    calls->SetTrackSpeed(controller, now, kUnitValue);
    calls->SetTrackWeight(controller, now, kRestValue);
    calls->KeyTrackWeight(controller, now, kUnitValue, guest_data::kTrackStartTime, blend_time);
  } else {
    calls->SetTrackEnable(controller, other, false);
    calls->SetTrackSpeed(controller, other, kRestValue);
    calls->SetTrackWeight(controller, other, kRestValue);
    calls->SetTrackPosition(controller, now, guest_data::kTrackStartTime);
    calls->SetTrackEnable(controller, now, true);
    calls->SetTrackSpeed(controller, now, kUnitValue);
    calls->SetTrackWeight(controller, now, kUnitValue);
  }
  currentAnimation = index;
  set->Release();
  // No time is stepped here, so rootOffset still belongs to the old animation. The flag keeps the
  // next Advance from taking the difference between two unrelated animations as movement.
  if (cross_fade) {
    blendStarted = 1;
    return;
  }
  // After a hard cut the new animation is posed at once and its root offset becomes the base, so
  // the next Advance measures movement within the new animation alone.
  motion = {kRestValue, kRestValue, kRestValue};
  calls->AdvanceTime(controller, guest_data::kTrackStartTime);
  rootOffset = RootOffset();
  if (matrixValid != 0) UpdateFrameMatrices();
}

void AnimatedModel::Advance(float dt) {
  if (controller == nullptr) return;
  const GfxVector3 previous = rootOffset;
  // Tested before time moves, because a looping animation's root offset jumps back when it wraps.
  // Going from x = 5 to x = 0.1 would read as a movement of -4.9; with the flag set, the last
  // step's motion is used again.
  if (blendStarted == 0 && IsAnimationFinished(dt)) blendStarted = 1;
  const uint32_t other = activeTrack == 0 ? 1 : 0;
  GfxTrackDesc fading{};
  calls->GetTrackDesc(controller, other, &fading);
  if (fading.weight > guest_data::kMotionWeightThreshold) {
    // Root motion comes from the active track alone; the drawn pose then mixes both again.
    calls->SetTrackEnable(controller, other, false);
    calls->AdvanceTime(controller, dt);
    rootOffset = RootOffset();
    calls->SetTrackEnable(controller, other, true);
    calls->AdvanceTime(controller, guest_data::kMotionReevaluationTime);
  } else {
    // A fade at or below the threshold is over, so the outgoing track is switched off and a single
    // step serves both root motion and pose.
    if (fading.enable) calls->SetTrackEnable(controller, other, false);
    calls->AdvanceTime(controller, dt);
    rootOffset = RootOffset();
  }
  if (blendStarted != 0) {
    blendStarted = 0;
  } else {
    motion = {rootOffset.x - previous.x, rootOffset.y - previous.y, rootOffset.z - previous.z};
  }
  // The pose changed: frames follow it even when the placement did not.
  if (matrixValid != 0) UpdateFrameMatrices();
}

// The pose and rootOffset still move on by dt; only the movement is discarded, so the next Advance
// measures from here.
void AnimatedModel::ResetMotion(float dt) {
  Advance(dt);
  motion = {kRestValue, kRestValue, kRestValue};
}

// Names must match exactly, including case. Empty slots are skipped, and of two sets with the same
// name the lower index wins.
int32_t AnimatedModel::FindAnimation(const char* name) {
  if (controller == nullptr || name == nullptr) return -1;
  const int32_t n = static_cast<int32_t>(controller->GetNumAnimationSets());
  for (int32_t i = 0; i < n; ++i) {
    GfxAnimSet* set = nullptr;
    calls->GetAnimationSet(controller, static_cast<uint32_t>(i), &set);
    if (set == nullptr) continue;
    const bool same = std::strcmp(set->GetName(), name) == 0;
    set->Release();
    if (same) return i;
  }
  return -1;
}

// Looks ahead instead of waiting for the end, with a margin that grows with the step. If the
// factor were 0.5, a length of 2 and a look_ahead of 0.1 would put the limit at 1.95, so position
// 1.86 already answers true. The position is periodic, so a looping animation can answer true once
// more on each round.
bool AnimatedModel::IsAnimationFinished(float look_ahead) {
  if (controller == nullptr || currentAnimation < 0) return false;
  GfxAnimSet* set = nullptr;
  calls->GetAnimationSet(controller, static_cast<uint32_t>(currentAnimation), &set);
  if (set == nullptr) return false;
  const double position = set->GetPeriodicPosition(calls->GetTime(controller));
  const double length = set->GetPeriod();
  const float f = guest_data::kAnimationLookAheadFactor * look_ahead;
  const bool finished = (position + static_cast<double>(look_ahead)) > (length - static_cast<double>(f));
  set->Release();
  return finished;
}

float AnimatedModel::GetAnimationLength(int32_t index) {
  if (controller == nullptr || index < 0) return kRestValue;
  GfxAnimSet* set = nullptr;
  calls->GetAnimationSet(controller, static_cast<uint32_t>(index), &set);
  if (set == nullptr) return kRestValue;
  const float length = static_cast<float>(set->GetPeriod());
  set->Release();
  return length;
}

// Taken from the controller's clock, not from a track's position, and folded into the set's
// period.
float AnimatedModel::GetAnimationTime() {
  if (controller == nullptr || currentAnimation < 0) return kRestValue;
  GfxAnimSet* set = nullptr;
  calls->GetAnimationSet(controller, static_cast<uint32_t>(currentAnimation), &set);
  if (set == nullptr) return kRestValue;
  const float time = static_cast<float>(set->GetPeriodicPosition(calls->GetTime(controller)));
  set->Release();
  return time;
}
