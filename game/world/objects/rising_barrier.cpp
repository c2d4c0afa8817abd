/*
 * Moves a mesh vertically by changing raise between 0 and h, upward while visible is set and
 * downward while it is not. SetOn chooses the direction and Update does the moving, the rumble and
 * the vibration, while SyncRender adds raise to an unchanged y. The rumble's sound slot is held
 * through keep_count and must be let go through ReleaseRumble, which is why the destructor, a stop
 * and a new rumble go through it.
 */
#include "game/world/objects/rising_barrier.h"

#include "game/data/fixed_point.h"
#include "game/data/stream.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/drawable.h"
#include "game/services/sound_manager.h"
#include "game/world/objects/object_support.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
// At these speeds the full height of 0x18000 takes 136 steps to rise and 46 to sink, the last step
// being clamped.
constexpr int32_t kRiseStep = 0x2D8;
constexpr int32_t kSinkStep = 0x888;
constexpr int32_t kRumblePeriod = 68;
constexpr int32_t kShowMilliseconds = 3000;
constexpr int32_t kSoundRumble = 38;
constexpr int32_t kSoundStop = 39;

}  // namespace

RisingBarrier::~RisingBarrier() { ReleaseRumble(); }

bool RisingBarrier::Read(MemoryStream& stream) {
  if (!MeshEntity::Read(stream)) return false;
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  startsRaised = word != 0 ? 1 : 0;
  w = 2 * kUnit;
  h = 0x18000;
  if (firstRenderObject != nullptr)
    firstRenderObject->AddParamPair(1, IntToFloatScaleA(WrappingAdd(y, 2 * kUnit)));
  return true;
}

void RisingBarrier::ResolveLinks() {
  ResolveLink();
  if (startsRaised == 0) return;
  raise = h;
  // Visible is set first so that SetOn(0) is a real change from on to off.
  visible = 1;
  SetOn(0);
}

void RisingBarrier::SetOn(uint8_t on) {
  if (on != 0 && visible == 0) {
    // A barrier that starts raised never calls the camera.
    if (startsRaised == 0 && world != nullptr && region != world->GetCurrentRegion())
      world->FocusCameraOn(this, 0, kShowMilliseconds, 0);
    // The rumble's rhythm restarts only when it is switched on from off.
    stepCounter = 0;
  }
  SetVisible(on);
}

void RisingBarrier::ReleaseRumble() {
  // Clearing the pointer below makes a repeated call do nothing, so keep_count drops once for each
  // rise in Update.
  if (rumbleSound == nullptr) return;
  StopSound(rumbleSound);
  --rumbleSound->keep_count;
  rumbleSound = nullptr;
}

void RisingBarrier::Stop() {
  ReleaseRumble();
  PlaySound(kSoundStop);
  VibrateByCameraRegion(0x4000, 0x4000, 50, guest_data::kBarrierStopVibrationScale);
}

void RisingBarrier::Update() {
  // At either end this is false, so Stop runs once on arrival and not on later steps.
  const bool moving = visible != 0 ? raise < h : raise > 0;
  if (moving) {
    raise += visible != 0 ? kRiseStep : -kSinkStep;
    // A counter reset by SetOn makes the rumble start on the first moving step, then again every
    // 68 steps while moving.
    if (stepCounter % kRumblePeriod == 0) {
      ReleaseRumble();
      rumbleSound = PlaySound(kSoundRumble);
      if (rumbleSound != nullptr) ++rumbleSound->keep_count;
    }
    VibrateByCameraRegion(0x1000, 0x1000, 66, guest_data::kBarrierMoveVibrationScale);
    // The plain assignment replaces the earlier flags; the render flag is added back below. One
    // unit is reached on the 91st step of a rise from the base.
    if (visible != 0) {
      // Risen past one unit it stands in the way.
      if (raise >= kUnit) flags = kEntityInteractionTarget;
      if (raise >= h) {
        raise = h;
        Stop();
      }
    } else if (raise < 0) {
      raise = 0;
      Stop();
    }
    flags |= kEntityRenderChanged;
  }
  ApplyPendingFlags();
  ++stepCounter;
}

void RisingBarrier::SyncRender(Renderer*) {
  if (firstRenderObject != nullptr) PlaceRenderObject(firstRenderObject, x, WrappingAdd(y, raise));
}

// Only the height is added to the entity's state; the rumble and its counter are not restored.
void RisingBarrier::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  raise = static_cast<int32_t>(ReadU32(stream));
}

void RisingBarrier::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(raise));
}
