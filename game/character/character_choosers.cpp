// Transition handlers that decide which action follows from what lies around the character: a ledge or
// a gap ahead, a wall, the grab cell, the room above the head, or the opponent. Each runs its probes and
// requests one of a few actions; some leave a plan in autoDirection for the next action.
#include <cstdint>

#include "game/character/action_registry.h"
#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/framework/game_rand.h"
#include "game/framework/guest_data.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kNearLedgeJump = 79298;    // 1.21: a ledge this near is jumped at directly (42)
constexpr int32_t kNearWallJump = 0x14CCC;   // 1.3: a ledge over a wall or a wall gap this near (43)
constexpr int32_t kTurnJumpReach = 0x18000;  // 1.5
constexpr int32_t kStepReach = 0xF851;       // how far a step looks for the floor's end
constexpr int32_t kStepToEnd = 16383;        // a floor end from here on is stepped up to
constexpr int32_t kStepMargin = 13107;       // 0.2 short of it
constexpr int32_t kTrapMargin = 27525;       // 0.42 short of a type-21 object
constexpr int32_t kObjectStepMin = 1310;
constexpr int32_t kObjectStepMax = 50462;
constexpr int32_t kLedgeMargin = 6553;       // 0.1
constexpr int32_t kLedgeBackOff = 0x6666;    // 0.4
constexpr int32_t kGrabOffset = 11141;       // 0.17
constexpr int32_t kGrabTolerance = 6552;
constexpr int32_t kEdgeNear = 0xC000;        // 0.75
constexpr int32_t kEdgeRunUp = 22282;        // 0.34
constexpr int32_t kHeadroom = 0x16666;       // 1.4
constexpr int32_t kPathAhead = 0x8000;
constexpr int32_t kPathLow = 655;
constexpr int32_t kPathHigh = 0x1028F;
constexpr int32_t kWithinRange = 0x3C000;
constexpr int32_t kStrikeChance = 100;

const CollisionMap* MapOf(const Character& c) { return c.world != nullptr ? c.world->collisionMap : nullptr; }

// The jump choosers' window: past `argument` ms of the action (an argument of 0 or less is no window).
bool PastWindow(const Character& c, int32_t argument) {
  return argument >= 1 &&
         static_cast<float>(c.GetActionStepCount()) * guest_data::kStepToArgumentTime > static_cast<float>(argument);
}

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids) {
  for (int32_t candidate : ids) {
    if (id == candidate) return true;
  }
  return false;
}

// The first grab cell of the pair of probes at the feet: the fixed cells (255), then the object cells (2).
bool GrabCellAtFeet(Character& c, int32_t radius) {
  return c.FindGrabCell(0, 0, radius, 255) != 0 && c.FindGrabCell(0, 0, radius, 2) != 0;
}

}  // namespace

uint8_t Character::ChooseLedgeJumpAction(int32_t target, int32_t argument) {
  if (autoDirection != 0 || PastWindow(*this, argument)) return 0;
  int32_t d = 0;
  if (CanReachLedgeAhead(&d) != 0) {
    const bool over_wall = ledgeBelow != 0;
    if (d <= (over_wall ? kNearWallJump : kNearLedgeJump)) {
      RequestAction(over_wall ? 43 : 42);
      return 1;
    }
    autoDirection = over_wall ? 3 : 2;
    if (GetCurrentActionId() == 20) return 0;
    RequestAction(20);
    return 1;
  }
  int32_t wall = 0, ledge = 0;
  if (FindWallGap(&wall, &ledge, 1) != 0) {
    if (wall <= kNearWallJump) {
      RequestAction(43);
    } else {
      autoDirection = 3;
      RequestAction(20);
    }
    return 1;
  }
  RequestAction(target);
  return 1;
}

uint8_t Character::ChooseTurnJumpAction(int32_t target, int32_t argument) {
  if (PastWindow(*this, argument)) return 0;
  facing = -facing;
  int32_t d = 0;
  bool jump = CanReachLedgeAhead(&d) != 0 && ledgeBelow != 0 && d <= kTurnJumpReach;
  if (!jump) {
    int32_t wall = 0, ledge = 0;
    jump = FindWallGap(&wall, &ledge, 1) != 0 && wall <= kTurnJumpReach;
  }
  facing = -facing;
  // Action 45 turns the character itself.
  RequestAction(jump ? 45 : target);
  return 1;
}

uint8_t Character::ChooseStepAction(int32_t check, int32_t /*argument*/) {
  if (check != 0 && IsCommandActive(static_cast<uint32_t>((facing - 1) & 3)) == 0) {
    RequestAction(0);
    return 1;
  }
  if (commandList == nullptr) {
    const int32_t c = GetClearanceAhead(kStepReach, 2);
    if (c == -1) {
      Entity* object = nullptr;
      const int32_t o = FindObjectAhead(&object);
      const int32_t margin = object != nullptr && object->typeCode == 21 ? kTrapMargin : kStepMargin;
      if (o > 0 && int64_t{margin} + kObjectStepMin <= o && o < int64_t{margin} + kObjectStepMax) {
        stepDistance = o - margin;
        followAction = 0;
        RequestAction(16);
        return 1;
      }
    } else if (c >= kStepToEnd) {
      stepDistance = c - kStepMargin;
      followAction = 0;
      RequestAction(16);
      return 1;
    } else if (edgeStepFlag != 0) {
      RequestAction(5);
      return 1;
    }
  }
  RequestAction((stepParity & 1) != 0 ? 3 : 4);
  stepParity += 1;
  return 1;
}

uint8_t Character::ChooseLedgeApproachAction(int32_t target, int32_t /*argument*/) {
  if (FindGrabCell(655, 0x20000, 0xE666, 1) != 0) {
    const int32_t gx = WholeToFixed(grabCellX);
    const int32_t gy = WholeToFixed(grabCellY);
    const int64_t l = (int64_t{gx} - x) * facing;
    if (ledgeBelow != 0 && l < 0) {
      probeSide = 0;
      RequestAction(target);
      return 1;
    }
    int32_t goal = x;
    if (!(-kStepMargin <= l && l <= kUnit - 1)) {
      // Beside the ledge: onto it when the cell two below is a grab cell too, else back from it.
      int32_t cx = 0, cy = 0;
      const CollisionMap* map = MapOf(*this);
      const int32_t code = map != nullptr ? map->TestPoint(gx, WrappingSub(gy, 0x20000), &cx, &cy, 3) : kCellEmpty;
      goal = code == -facing ? WrappingAdd(gx, WrappingMul(facing, kLedgeMargin))
                             : WrappingSub(gx, WrappingMul(facing, kLedgeBackOff));
    }
    const int32_t d = WrappingMul(WrappingSub(goal, x), facing);
    followAction = target;
    stepDistance = d;
    RequestAction(d == 0 ? target : d > 0 ? 16 : 17);
    return 1;
  }
  facing = -facing;
  const uint8_t behind = FindGrabCell(0, 0x20000, 0x8000, 1);
  facing = -facing;
  if (behind == 0) {
    RequestAction(target);
  } else if (ledgeBelow == 0 || (int64_t{WholeToFixed(grabCellX)} - x) * facing <= 0) {
    RequestAction(40);
  } else {
    probeSide = 0;
    RequestAction(target);
  }
  return 1;
}

uint8_t Character::ChooseGrabAction(int32_t target, int32_t /*argument*/) {
  const CollisionMap* map = MapOf(*this);
  int32_t left = 0, row = 0;
  const int32_t radius = map != nullptr && map->MeasureRunWidth(x, y, &left, &row, 3) == 1 ? kUnit : 0x8000;
  int32_t dir = facing;
  bool found = GrabCellAtFeet(*this, radius);
  if (!found) {
    facing = -facing;
    found = GrabCellAtFeet(*this, radius);
    facing = -facing;
    if (found) dir = -facing;
  }
  if (!found) return 0;
  const int32_t gx = WholeToFixed(grabCellX);
  followAction = target;
  const int32_t d = WrappingMul(WrappingSub(WrappingAdd(gx, WrappingMul(dir, kGrabOffset)), x), dir);
  stepDistance = d;
  followAction2 = d < -kGrabTolerance ? 17 : d > kGrabTolerance ? 16 : target;
  RequestAction(dir == facing ? followAction2 : 18);
  return 1;
}

uint8_t Character::ChooseWallGapAction(int32_t /*target*/, int32_t /*argument*/) {
  int32_t wall = 0, ledge = 0;
  if (FindWallGap(&wall, &ledge, 0) == 0) return 0;
  if (probeSide == facing) {
    RequestAction(ledge > kUnit ? 71 : 70);
  } else {
    RequestAction(72);
  }
  return 1;
}

uint8_t Character::GoToActionIfPathClear(int32_t target, int32_t argument) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return 0;
  const int32_t ahead = WrappingAdd(x, WrappingMul(facing, kPathAhead));
  int32_t found = ahead;
  if (map->QueryCell(x, WrappingAdd(y, kPathLow), &found, 1) != 0) return 0;
  found = ahead;
  const uint8_t high = map->QueryCell(x, WrappingAdd(y, kPathHigh), &found, type31Object == nullptr ? 1 : 0);
  RequestAction(high != 0 ? argument : target);
  return 1;
}

uint8_t Character::GoToActionUnlessEdgeNear(int32_t target, int32_t /*argument*/) {
  const int32_t c = GetClearanceAhead(kEdgeNear, 3);
  if (c == -1) {
    RequestAction(target);
  } else if (c > kEdgeRunUp) {
    autoDirection = 4;  // run up to the edge and jump there
  }
  return 1;
}

uint8_t Character::ChooseActionByHeadroom(int32_t target, int32_t argument) {
  if (IsOneOf(GetCurrentActionId(), {94, 99, 101}) && IsOneOf(previousAction, {74, 30, 59, 65, 69, 88}) &&
      static_cast<float>(GetActionStepCount()) * guest_data::kStepToArgumentTime < guest_data::kHeadroomWaitLimit) {
    return 0;
  }
  const CollisionMap* map = MapOf(*this);
  const int32_t h = WrappingAdd(y, kHeadroom);
  int32_t cx = 0, cy = 0;
  if (map == nullptr || map->TestPoint(x, h, &cx, &cy, 3) == kCellBlock) {
    RequestAction(argument);
  } else {
    RequestAction(map->TestPoint(x, h, &cx, &cy, 0) == kCellEmpty ? argument : target);
  }
  return 1;
}

uint8_t Character::ChooseEngageAction(int32_t target, int32_t /*argument*/) {
  if (opponent == nullptr || opponent->health == 0 || !IsAlignedWith(*opponent)) return 0;
  if (IsOpponentInAction160() != 0) {
    RequestAction(134);
  } else if (IsOpponentInReach() != 0) {
    RequestAction(target);
  } else if (GetCurrentActionId() == 122) {
    autoDirection = GetOpponentDistance() < kWithinRange ? 5 : 6;
  } else {
    RequestAction(125);
  }
  return 1;
}

uint8_t Character::ChooseStrikeAction(int32_t target, int32_t argument) {
  if (IsOpponentInReach() != 0) {
    if (IsOpponentInAction160() != 0) {
      RequestAction(UsesSpecialModel() != 0 ? 132 : 134);
    } else {
      RequestAction(target);
    }
  } else if (UsesSpecialModel() != 0) {
    const bool special = IsOpponentInAction160() != 0 ||
                         (kind != 9 && health < maxHealth && GameRand() % 255 < kStrikeChance);
    RequestAction(special ? 132 : argument);
  } else {
    RequestAction(target);
  }
  return 1;
}
