#pragma once
// One drawable instance of a shared model with its own frames and animation controller: playback with a
// cross-fade over two tracks, root motion, the animation queries, frame bindings, flags and bounds.

#include <cstdint>

#include "game/render/model/controller_calls.h"
#include "game/render/model/drawable.h"
#include "game/render/model/frame_binding.h"

class ModelResource;
struct Frame;

// Bits of boundsValid and bandBoundsValid: maximum x, y, z, then minimum x, y, z.
inline constexpr uint32_t kBoundsAllValid = 0x3F;

class AnimatedModel : public Drawable {
 public:
  AnimatedModel();
  ~AnimatedModel() override;

  void Draw(Renderer* renderer) override;
  bool IsInListB() override;
  bool IsInListA() override;
  // Acquires the model, clones its controller and frames, finds the root-motion frame. True.
  bool SetModel(int32_t file_id, Renderer* renderer) override;
  void GetCentre(GfxVector3* out) override;
  void ReceiveRegionList(int32_t count, Light* const* list, int32_t index) override;
  void Advance(float dt) override;
  void OnMatrixUpdated() override { UpdateFrameMatrices(); }
  virtual bool ClearModel();

  // Playback. Without a controller (a model file with no animation) these do nothing and the queries
  // answer -1, 0 or false.
  void PlayAnimation(int32_t index, float blend_time, bool alternate_tracks);
  int32_t FindAnimation(const char* name);
  bool IsAnimationFinished(float look_ahead);
  float GetAnimationLength(int32_t index);
  float GetCurrentAnimationLength() { return GetAnimationLength(currentAnimation); }
  float GetAnimationTime();
  void ResetMotion(float dt);

  // Frames.
  Frame* FindFrame(const char* name) const;
  // Binds `target` to the named frame; false when no frame has that name (the binding is kept, with no
  // frame) or when the three bindings are taken (refused and logged).
  bool BindFrame(Drawable* target, const char* frame_name);
  void UnbindLastFrame();
  void UpdateFrameBindings();
  bool SetFrameFlags(const char* pattern, uint8_t value);
  void UpdateFrameMatrices();
  // Boxes of the named frames' positions under `parent` (the world matrix when none), without `excluded`.
  void UpdateFrameBounds(const GfxMatrix* parent, const Frame* excluded);
  void ComputeFrameBounds(Frame* frame, const GfxMatrix* parent, const Frame* excluded, int32_t depth);

  ModelResource* model;
  GfxAnimController* controller;
  Frame* frameRoot;
  Frame* rootMotionFrame;
  int32_t currentAnimation;
  uint8_t blendStarted;
  int32_t activeTrack;
  GfxVector3 motion;
  GfxVector3 rootOffset;
  float bounds[6];  // maximum x, y, z, then minimum x, y, z
  float bandLow;
  float bandHeight;
  float bandBounds[6];
  uint32_t boundsValid;
  uint32_t bandBoundsValid;
  int32_t bindingCount;
  FrameBinding bindings[kFrameBindingCapacity];
  // Where the controller calls go; tests record them here.
  ControllerCalls* calls;

 private:
  GfxVector3 RootOffset() const;
  void ReleaseAll();
};
