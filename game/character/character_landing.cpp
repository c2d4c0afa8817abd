// How a fall begins and whether a ledge can be caught during it, which jump fits the gap ahead, the run's
// stop point and the step up to an edge.
#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kSafeFall = 0x50000;       // from 5.0 on no ledge is caught
constexpr int32_t kLandingRadius = 20971;    // 0.32
constexpr int32_t kRunJumpEdge = 15728;      // 0.24: plan 1 jumps once the floor ends this near
constexpr int32_t kStandingJumpEdge = 15729;
constexpr int32_t kLedgeJumpReach = 79298;   // 1.21
constexpr int32_t kEdgeRunUp = 22282;        // 0.34
constexpr int32_t kEdgeNear = 0xC000;        // 0.75
constexpr int32_t kStopMargin = 13107;       // 0.2 short of what ends the run
constexpr int32_t kFallCheck = 26214;        // 0.4
constexpr int32_t kFallReach = 58982;        // 0.9: where the fall from an edge would start
constexpr int32_t kEdgeAhead = 12451;        // 0.19
constexpr int32_t kEdgeAheadStop = 13762;    // 0.21
constexpr int32_t kEdgeBehind = 5242;        // 0.08
constexpr int32_t kEdgeBehindStop = 6553;    // 0.1
constexpr int32_t kLandingSound = 93;
constexpr int32_t kLedgeSound = 49;

bool IsEdgeFall(int32_t action) { return action == 82 || action == 83 || action == 84; }

// The three landing checks run only in a fall that can still end on a ledge.
bool MayCatchLedge(const Character& c) {
  return c.contactPush == 0 && c.health > 0 && int64_t{c.fallStartY} - c.y < kSafeFall && !IsEdgeFall(c.fallAction);
}

// The stop point `distance` ahead, short by the margin; a run never stops behind the character.
int32_t StopAhead(const Character& c, int32_t distance, int32_t margin) {
  const int32_t along = distance > margin ? distance - margin : 0;
  return WrappingAdd(c.x, WrappingMul(c.facing, along));
}

// The plan for a gap ahead: 2 or 3 for a reachable ledge (3 when it stands over a wall), 3 for a gap in a
// wall; false when there is neither.
bool PlanJumpAcross(Character& c) {
  int32_t d = 0, wall = 0, ledge = 0;
  if (c.CanReachLedgeAhead(&d) != 0) {
    c.autoDirection = c.ledgeBelow != 0 ? 3 : 2;
  } else if (c.FindWallGap(&wall, &ledge, 1) != 0) {
    c.autoDirection = 3;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void Character::BeginFall(uint8_t straight_down) {
  fallStartY = y;
  fallAction = GetCurrentActionId();
  actionVelocityX = straight_down != 0 ? 0 : WrappingMul(facing, kUnit) / 60;
  if (contactPush != 0) fallAction = 82;
}

uint8_t Character::CheckLandingA() {
  if (!MayCatchLedge(*this) || FindGrabCell(0x4000, kUnit, kLandingRadius, 1) == 0) return 0;
  GoToActionByLedgeFlag(GetCurrentActionId() == 69 ? 96 : 94, 99);
  PlaySound(kLandingSound);
  return 1;
}

uint8_t Character::CheckLandingB() {
  if (!MayCatchLedge(*this) || FindGrabCell(0xCCCC, 0xCCCC, kLandingRadius, 1) == 0) return 0;
  GoToActionByLedgeFlag(94, 99);
  PlaySound(kLandingSound);
  return 1;
}

uint8_t Character::CheckLandingC() {
  if (!MayCatchLedge(*this)) return 0;
  facing = -facing;
  const bool found = FindGrabCell(0x8000, 0x4000, 0x8000, 255) != 0 && FindGrabCell(0x8000, 0x4000, 0x8000, 2) != 0;
  facing = -facing;
  if (!found) return 0;
  RequestAction(ledgeBelow != 0 ? 90 : 87);
  return 1;
}

uint8_t Character::ChooseRunJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  for (;;) {
    switch (autoDirection) {
      case 1: {
        if (GetClearanceAhead(kRunJumpEdge, 3) == -1) return 0;
        if (!PlanJumpAcross(*this)) {
          RequestAction(66);
          return 1;
        }
        break;  // on with the new plan in this call
      }
      case 2: {
        const int64_t d = int64_t{WholeToFixed(grabCellX)} - x;
        if ((d < 0 ? -d : d) > kLedgeJumpReach) return 0;
        RequestAction(42);
        return 1;
      }
      case 3: {
        int32_t before = 0;
        if (GetDistanceToWallAhead(kLedgeJumpReach, &before, 1) == -1) return 0;
        RequestAction(44);
        return 1;
      }
      case 4:
        if (GetClearanceAhead(kEdgeRunUp, 3) == -1) return 0;
        RequestAction(24);
        return 1;
      default:
        return 0;
    }
  }
}

uint8_t Character::EngageOrPlanRunJump(int32_t target, int32_t /*argument*/) {
  if (EngageReachableOpponent() != 0) return 1;
  const int32_t c = GetClearanceAhead(kEdgeNear, 3);
  if (c == -1) {
    if (!PlanJumpAcross(*this)) RequestAction(target);
  } else if (c < kStandingJumpEdge) {
    RequestAction(67);
  } else {
    autoDirection = 1;
  }
  return 1;
}

uint8_t Character::EngageOrRun(int32_t action_a, int32_t action_b) {
  if (EngageReachableOpponent() != 0) return 1;
  // The floor's end and the ledge are looked for as far as they lie: the stop point is where the run
  // meets them (a scan limited to 0 would end before its first cell).
  const int32_t e = GetDistanceToEdgeAhead(kUnit, 3);
  const int32_t c = GetClearanceAhead(-1, 3);
  const int32_t n = GetDistanceToUseCandidateAhead();
  const int32_t exit = GetDistanceToExitAhead();
  const int32_t l = FindLedgeAhead(-1, 2);
  if (l != -1) {
    runStopX = StopAhead(*this, l, kStopMargin);
  } else if (n != -1) {
    runStopX = StopAhead(*this, n, kStopMargin);
  } else if (exit != -1) {
    runStopX = StopAhead(*this, exit, 0);
  } else if (c != -1) {
    runStopX = StopAhead(*this, c, kStopMargin);
  }
  RequestAction(e == -1 ? action_a : action_b);
  return 1;
}

uint8_t Character::EngageOrRunAfterDelay(int32_t target, int32_t argument) {
  if (static_cast<float>(argument) > static_cast<float>(GetActionStepCount()) * guest_data::kStepToArgumentTime) {
    RequestAction(target);
    return 1;
  }
  return EngageOrRun(22, 14);
}

uint8_t Character::FallUnlessGround(int32_t target, int32_t argument) {
  supported = TestSupport(1);
  if (supported == 0) {
    RequestAction(argument);
    return 1;
  }
  if (GetClearanceAhead(kFallCheck, 3) == -1) {
    RequestAction(target);
    return 1;
  }
  // Would a fall from the edge ahead catch the ledge behind? Then that landing is requested instead.
  const int32_t shift = WrappingMul(facing, kFallReach);
  x = WrappingAdd(x, shift);
  BeginFall(0);
  const uint8_t caught = CheckLandingC();
  x = WrappingSub(x, shift);
  if (caught == 0) RequestAction(target);
  return 1;
}

uint8_t Character::KeepLedgeOrDrop(int32_t action_a, int32_t action_b) {
  if (IsLedgeAtGrabCell(1) != 0) {
    GoToActionByLedgeFlag(action_a, action_b);
    PlaySound(kLedgeSound);
  } else {
    RequestAction(109);
  }
  return 1;
}

uint8_t Character::KeepLedgeBehindOrDrop(int32_t action_a, int32_t action_b) {
  facing = -facing;
  KeepLedgeOrDrop(action_a, action_b);
  facing = -facing;
  return 1;
}

uint8_t Character::ChooseStandingJumpAction(int32_t /*target*/, int32_t /*argument*/) {
  int32_t d = 0;
  CanReachLedgeAhead(&d);  // refreshes the ledge probe
  if (probeSide == -facing && IsCommandActive(static_cast<uint32_t>(probeSide & 3)) == 0) {
    RequestAction(46);
    return 1;
  }
  int32_t wall = 0, ledge = 0;
  if (FindWallGap(&wall, &ledge, 0) != 0) {
    if (probeSide == facing) {
      RequestAction(ledge <= kUnit ? 47 : 48);
    } else {
      RequestAction(51);
    }
    return 1;
  }
  if (probeSide == -facing) {
    RequestAction(46);
    return 1;
  }
  return 0;
}

uint8_t Character::StepToEdge() {
  const CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
  if (map == nullptr) return 0;
  int32_t cx = 0, cy = 0;
  const int32_t code = map->TestPoint(x, y, &cx, &cy, 3);
  const int64_t offset = (int64_t{cx} - x) * facing;
  int32_t target = 0;
  if (code == facing) {
    if (offset > kEdgeAhead) return 0;
    target = WrappingSub(cx, WrappingMul(facing, kEdgeAheadStop));
  } else if (code == -facing) {
    if (offset < -kEdgeBehind) return 0;
    target = WrappingAdd(cx, WrappingMul(facing, kEdgeBehindStop));
  } else {
    return 0;
  }
  stepDistance = WrappingMul(WrappingSub(target, x), facing);
  followAction = GetCurrentActionId();
  RequestAction(stepDistance < 0 ? 17 : 16);
  return 1;
}

void Character::SnapToGrabCell(int32_t dx, int32_t dy) {
  x = WrappingAdd(WholeToFixed(grabCellX), WrappingMul(facing, dx));
  y = WrappingAdd(WholeToFixed(grabCellY), dy);
  velocityX = 0;
  velocityY = 0;
  StopMotion();
}
