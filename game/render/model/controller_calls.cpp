/*
 * Passes each operation straight on to the controller it is given and returns that controller's
 * result unchanged, so status checks stay with the caller. No state is kept here, and the
 * controller pointer is used without a null check. AdvanceTime and KeyTrackWeight also fix an
 * argument that the interface does not expose.
 */
#include "game/render/model/controller_calls.h"

int32_t ControllerCalls::GetAnimationSet(GfxAnimController* c, uint32_t index, GfxAnimSet** set) {
  return c->GetAnimationSet(index, set);
}
int32_t ControllerCalls::AdvanceTime(GfxAnimController* c, double delta) { return c->AdvanceTime(delta, nullptr); }
int32_t ControllerCalls::ResetTime(GfxAnimController* c) { return c->ResetTime(); }
double ControllerCalls::GetTime(GfxAnimController* c) { return c->GetTime(); }
int32_t ControllerCalls::SetTrackAnimationSet(GfxAnimController* c, uint32_t track, GfxAnimSet* set) {
  return c->SetTrackAnimationSet(track, set);
}
int32_t ControllerCalls::SetTrackSpeed(GfxAnimController* c, uint32_t track, float speed) {
  return c->SetTrackSpeed(track, speed);
}
int32_t ControllerCalls::SetTrackWeight(GfxAnimController* c, uint32_t track, float weight) {
  return c->SetTrackWeight(track, weight);
}
int32_t ControllerCalls::SetTrackPosition(GfxAnimController* c, uint32_t track, double position) {
  return c->SetTrackPosition(track, position);
}
int32_t ControllerCalls::SetTrackEnable(GfxAnimController* c, uint32_t track, bool enable) {
  return c->SetTrackEnable(track, enable);
}
int32_t ControllerCalls::GetTrackDesc(GfxAnimController* c, uint32_t track, GfxTrackDesc* desc) {
  return c->GetTrackDesc(track, desc);
}
// The transition is fixed to linear, so callers choose only the target weight, start and duration.
// The result is the controller's unsigned value, not a signed status to test for below zero.
uint32_t ControllerCalls::KeyTrackWeight(GfxAnimController* c, uint32_t track, float weight, double start,
                                         double duration) {
  return c->KeyTrackWeight(track, weight, start, duration, kGfxTransitionLinear);
}
int32_t ControllerCalls::UnkeyAllTrackEvents(GfxAnimController* c, uint32_t track) {
  return c->UnkeyAllTrackEvents(track);
}

ControllerCalls* DefaultControllerCalls() {
  // Built on the first call and shared by all callers; being static, it must not be deleted.
  static ControllerCalls calls;
  return &calls;
}
