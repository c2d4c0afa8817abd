#pragma once
// The animation-controller operations that model playback makes, behind one interface, so that a test can
// record their order; the default forwards each call to the controller.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_anim.h"

class ControllerCalls {
 public:
  virtual ~ControllerCalls() = default;
  virtual int32_t GetAnimationSet(GfxAnimController* c, uint32_t index, GfxAnimSet** set);
  virtual int32_t AdvanceTime(GfxAnimController* c, double delta);
  virtual int32_t ResetTime(GfxAnimController* c);
  virtual double GetTime(GfxAnimController* c);
  virtual int32_t SetTrackAnimationSet(GfxAnimController* c, uint32_t track, GfxAnimSet* set);
  virtual int32_t SetTrackSpeed(GfxAnimController* c, uint32_t track, float speed);
  virtual int32_t SetTrackWeight(GfxAnimController* c, uint32_t track, float weight);
  virtual int32_t SetTrackPosition(GfxAnimController* c, uint32_t track, double position);
  virtual int32_t SetTrackEnable(GfxAnimController* c, uint32_t track, bool enable);
  virtual int32_t GetTrackDesc(GfxAnimController* c, uint32_t track, GfxTrackDesc* desc);
  virtual uint32_t KeyTrackWeight(GfxAnimController* c, uint32_t track, float weight, double start, double duration);
  virtual int32_t UnkeyAllTrackEvents(GfxAnimController* c, uint32_t track);
};

// The forwarding instance every model starts with.
ControllerCalls* DefaultControllerCalls();
