/*
 * Moves an object along numbered waypoints with a small state machine around waypointIndex and
 * waitSteps: 0 means travelling, a positive value counts down, and -1 holds at a stop. Read
 * supplies the path's name, and ResolveLinks must turn it into the waypoint array before the
 * object can move. Update then steers, bobs, handles arrival and waiting, and watches for the
 * off-camera return. LeaveStop and ReturnToLastStop end a stop by clearing waitSteps. The bob is
 * kept apart from the position, so it affects what is drawn but not the arrival test.
 */
#include "game/world/objects/level_object_37.h"

#include <cstring>
#include <string>

#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/data/stream.h"
#include "game/framework/engine.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/render/effects/record_reader.h"
#include "game/render/model/animated_model.h"
#include "game/services/storage_manager.h"
#include "game/world/objects/waypoint.h"
#include "game/world/world.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

constexpr uint32_t kNoReturnDelay = 0xFFFFFFFF;
// The sine rates start at 1.0 and drift toward targets in [1.0, 1.5) by this much a step.
constexpr int32_t kBobRateStep = 2;
constexpr uint32_t kBobRetargetSteps = 30;
constexpr uint8_t kModelLightPassFlag = 0x20;
constexpr int32_t kOne = 0x10000;

// A waypoint's own wait; an entity of another type that a path names has none.
int32_t WaypointWait(const Entity* waypoint) {
  return waypoint->typeCode == kWaypointTypeCode ? static_cast<const Waypoint*>(waypoint)->wait : 0;
}

WaypointWaitReader& WaitReader() {
  static WaypointWaitReader reader = &WaypointWait;
  return reader;
}

int32_t WaitOf(const Entity* waypoint) { return waypoint != nullptr ? WaitReader()(waypoint) : 0; }

// 1.0 + r, r the game's rand modulo 65536 (so below 0.5).
int32_t RandomRate() { return kOne + GameRand() % 65536; }

// The player's hint option; on without a storage manager.
uint8_t HintOption() {
  Engine* engine = GetEngineOrNull();
  StorageManager* storage = engine != nullptr ? engine->storage_manager() : nullptr;
  return storage != nullptr ? storage->GetOptions()->hints : 1;
}

// Milliseconds to steps of 1/60 second, truncated toward zero, without overflow.
int32_t MsToSteps(int32_t ms) { return static_cast<int32_t>(static_cast<int64_t>(ms) * 60 / 1000); }

}  // namespace

void SetWaypointWaitReader(WaypointWaitReader reader) { WaitReader() = reader != nullptr ? reader : &WaypointWait; }

LevelObject37::LevelObject37(int32_t type_code, World* world) : ModelEntity(type_code, world) {
  // Assigns instead of adding, so flags set by the base constructors do not survive.
  flags = kEntityInteractionInitiator;
}

LevelObject37::~LevelObject37() {
  delete[] pathName;
  delete[] waypoints;
}

bool LevelObject37::Read(MemoryStream& stream) {
  if (!ModelEntity::Read(stream)) return false;
  if (model != nullptr) model->renderFlags &= ~uint32_t{kModelLightPassFlag};
  uint32_t word = 0;
  std::string path;
  if (!record_reader::ReadWord(stream, &word)) return false;
  speed = static_cast<int32_t>(word);
  if (!record_reader::ReadName(stream, &path)) return false;
  delete[] pathName;
  pathName = new char[path.size() + 1];
  std::memcpy(pathName, path.c_str(), path.size() + 1);
  if (!record_reader::ReadWord(stream, &word)) return false;
  // 2000 ms become 120 steps and 16 ms truncate to 0. A result of 0 or less never starts the
  // return countdown.
  returnDelay = word == kNoReturnDelay ? -1 : MsToSteps(static_cast<int32_t>(word));

  if (model != nullptr) {
    model->FindAnimation(guest_data::kType37AnimationNames[0]);
    startAnimation = model->FindAnimation(guest_data::kType37AnimationNames[1]);
    model->scale = {guest_data::kType37Scale, guest_data::kType37Scale, guest_data::kType37Scale};
    model->matrixValid = 0;
    model->PlayAnimation(startAnimation, guest_data::kRestValue, true);
  }
  for (int axis = 0; axis < 3; ++axis) {
    bobOffset[axis] = 0;
    bobRate[axis] = bobRateTarget[axis] = RandomRate();
  }
  return true;
}

void LevelObject37::ResolveLinks() {
  // Frees the old array first so that links can be resolved again, and ends with a count of 0
  // whenever there is no array; IsStop relies on that.
  delete[] waypoints;
  waypoints = nullptr;
  waypointCount = 0;
  if (world != nullptr && pathName != nullptr) waypoints = world->CollectNumberedEntities(pathName, &waypointCount);
  if (waypoints == nullptr) waypointCount = 0;
}

Entity* LevelObject37::CurrentWaypoint() const {
  if (waypointCount <= 0 || waypoints == nullptr || waypointIndex < 0 || waypointIndex >= waypointCount) return nullptr;
  return waypoints[waypointIndex];
}

bool LevelObject37::IsStop(int32_t index) const {
  return index >= 0 && index < waypointCount && WaitOf(waypoints[index]) == kWaypointStop;
}

void LevelObject37::Update() {
  SetShown(HintOption());
  // A path without waypoints has nowhere to go: the object stays, still drawn and animated.
  Entity* w = CurrentWaypoint();
  if (w != nullptr) MoveTowardWaypoint(w);
  UpdateBob();

  if (w != nullptr) {
    // A wait of 2 is set on arrival, falls to 1 and then 0 on the next two steps, and the index
    // moves on with the 0. A wait of 0 moves on in the arrival step. At -1 neither branch runs and
    // the test below fails, so the object holds.
    bool arrived_or_waiting = true;
    if (waitSteps > 0) {
      --waitSteps;
    } else if (waitSteps == 0) {
      if (w->ContainsPoint3D(x, y, z)) {
        waitSteps = WaitOf(w);
      } else {
        arrived_or_waiting = false;
      }
    }
    if (arrived_or_waiting && waitSteps == 0) waypointIndex = (waypointIndex + 1) % waypointCount;
  }

  if (model != nullptr) model->Advance(guest_data::kStepToAnimationTime);
  if (shown != 0 && world != nullptr) {
    const int32_t px = WrappingAdd(x, bobOffset[0]);
    const int32_t py = WrappingAdd(y, bobOffset[1]);
    const int32_t pz = WrappingAdd(z, bobOffset[2]);
    world->StartEffectAt(3, -1, px, py, pz);
    world->StopEffectAt(2, px, py, pz);
  }

  // Only unbroken steps at a stop and out of the camera region count: with a delay of 120 the
  // return comes on the 120th, and one step in view restores the full delay.
  if (IsInCameraRegion() || waitSteps != kWaypointStop) {
    returnCountdown = returnDelay;
  } else if (returnCountdown > 0) {
    if (--returnCountdown == 0) ReturnToLastStop();
  }
  ApplyPendingFlags();
}

// Each axis moves by the full speed without clamping: with target 10 and speed 4, a start at 0
// gives 4, 8, 12, 8, 12. Arrival is therefore tested against the waypoint's box rather than its
// exact centre.
void LevelObject37::MoveTowardWaypoint(Entity* waypoint) {
  int32_t target[3] = {};
  waypoint->GetCenter3D(&target[0], &target[1], &target[2]);
  int32_t* position[3] = {&x, &y, &z};
  for (int axis = 0; axis < 3; ++axis) {
    int32_t& p = *position[axis];
    p = p < target[axis] ? WrappingAdd(p, speed) : WrappingSub(p, speed);
  }
}

void LevelObject37::UpdateBob() {
  const Entity* w = CurrentWaypoint();
  const int32_t half[3] = {w != nullptr ? w->w / 2 : 0, w != nullptr ? w->h / 2 : 0, w != nullptr ? w->d / 2 : 0};
  if (world != nullptr && world->stepCount % kBobRetargetSteps == 0) {
    for (int32_t& target : bobRateTarget) target = RandomRate();
  }
  for (int axis = 0; axis < 3; ++axis) {
    bobRate[axis] += bobRate[axis] < bobRateTarget[axis] ? kBobRateStep : -kBobRateStep;
    const float s = EvaluateSineMotion(-half[axis], half[axis], bobRate[axis]);
    bobOffset[axis] = SaturateToInt32(s * guest_data::kBobScale);
  }
}

void LevelObject37::SyncRender(Renderer* /*renderer*/) {
  if (model == nullptr) return;
  float p[3] = {};
  IntsToVector3ScaleA(p, WrappingAdd(x, bobOffset[0]), WrappingAdd(y, bobOffset[1]), WrappingAdd(z, bobOffset[2]));
  model->position = {p[0], p[1], p[2]};
  model->matrixValid = 0;
}

void LevelObject37::SetOn(uint8_t on) {
  if (on != 0) LeaveStop();
  SetVisible(on);
}

// From index 1 of 5 with the only stop at 3, the search goes to 3 and the last line selects 4.
// Without any stop it comes back round to 1 and selects 2.
void LevelObject37::LeaveStop() {
  if (waypointCount <= 0) return;
  // At most one cycle: a path without a stop leaves the index where it was.
  for (int32_t tries = 0; tries < waypointCount && !IsStop(waypointIndex); ++tries)
    waypointIndex = (waypointIndex + 1) % waypointCount;
  waitSteps = 0;
  waypointIndex = (waypointIndex + 1) % waypointCount;
}

void LevelObject37::ReturnToLastStop() {
  if (waypointIndex == 0 || waypointCount <= 0) return;
  // Searches backward without wrapping, starting before the current index: at stop 3 with an
  // earlier stop at 0, it lands on 0 and heads for 1. With no earlier stop it ends at -1, which
  // becomes 0.
  do {
    --waypointIndex;
  } while (waypointIndex >= 0 && !IsStop(waypointIndex));
  if (waypointIndex < 0) waypointIndex = 0;
  if (waypointIndex >= waypointCount) waypointIndex = waypointCount - 1;
  waypoints[waypointIndex]->GetCenter3D(&x, &y, &z);
  waitSteps = 0;
  waypointIndex = (waypointIndex + 1) % waypointCount;
}

void LevelObject37::SaveState(Stream& stream) {
  Entity::SaveState(stream);
  WriteU32(stream, static_cast<uint32_t>(waypointIndex));
  WriteU32(stream, static_cast<uint32_t>(waitSteps));
  WriteU32(stream, static_cast<uint32_t>(returnCountdown));
}

// Reads in the order SaveState writes. The index check uses waypointCount, so links must be
// resolved first, or every index falls back to 0.
void LevelObject37::LoadState(Stream& stream) {
  Entity::LoadState(stream);
  waypointIndex = static_cast<int32_t>(ReadU32(stream));
  waitSteps = static_cast<int32_t>(ReadU32(stream));
  returnCountdown = static_cast<int32_t>(ReadU32(stream));
  // An index from a damaged snapshot must still name a waypoint.
  if (waypointIndex < 0 || waypointIndex >= waypointCount) waypointIndex = 0;
}
