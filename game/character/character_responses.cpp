// What the motion step's probes lead to: a landing, a fall, a bump against a ceiling or a wall, and the
// teeter actions at a floor's edge. Each routine checks its own condition, so the step calls them in turn.
#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kShortFall = 0x30000;    // 3.0: below it a landing is a plain one
constexpr int32_t kSafeFall = 0x50000;     // 5.0: from it on a landing knocks the character down
constexpr int32_t kNearWhole = 1310;       // 0.02 off a whole unit
constexpr int32_t kNarrowFeet = 9830;      // 0.15
constexpr int32_t kClimbAlignment = 3276;  // 0.05 off a whole unit
constexpr uint32_t kClimbCommand = 6;

bool InRange(int32_t id, int32_t first, int32_t last) {
  return static_cast<uint32_t>(id - first) <= static_cast<uint32_t>(last - first);
}

bool IsEdgeFall(int32_t action) { return action == 82 || action == 83 || action == 84; }

int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

void Character::RespondToGround() {
  if (supported != 0) {
    velocityY = 0;
    y = surfaceY;
    if ((actionFlags & kActionGroundResponseB) == 0) return;
    if (health == 0) {
      Knockdown();
      return;
    }
    const int64_t fall = int64_t{fallStartY} - y;
    if (fall < kShortFall) {
      if (levelOneFlag != 0) {
        levelOneFlag = 0;
        RequestAction(81);
      } else {
        RequestAction(objectTestResult != 0 ? 80 : 76);
      }
      return;
    }
    if (fall < kSafeFall && !IsEdgeFall(fallAction) && health > 1) {
      RequestAction(166);
      return;
    }
    Knockdown();
    return;
  }
  if ((actionFlags & kActionGroundResponseA) == 0) return;
  const int32_t whole = WholeToFixed(RoundFixedToWhole(y));
  if (Magnitude(int64_t{y} - whole) < kNearWhole && int64_t{feetBoxRight} - feetBoxLeft < kNarrowFeet) return;
  const int32_t current = GetCurrentActionId();
  if (health == 0) {
    RequestAction(182);
  } else if (InRange(current, 115, 162)) {
    CheckEdgeSupport();
  } else if (current != 25) {
    RequestAction(30);
  }
}

uint8_t Character::CheckEdgeSupport() {
  const CollisionMap* map = world != nullptr ? world->collisionMap : nullptr;
  int32_t cx = 0, cy = 0;
  const int32_t code = map != nullptr ? map->TestPoint(x, y, &cx, &cy, 0) : kCellEmpty;
  switch (code) {
    case kCellFloorBoth:
      return 0;
    case kCellFloorLeft:  // the floor goes on to the left: the drop is on the right
      RequestAction(facing == 1 ? 83 : 84);
      return 1;
    case kCellFloorRight:
      RequestAction(facing == -1 ? 83 : 84);
      return 1;
    default:
      RequestAction(82);
      return 1;
  }
}

void Character::BumpCeiling() {
  int32_t surface = 0;
  if (FindCeiling(&surface) == 0) return;
  velocityY = 0;
  y = WrappingSub(surface, bodyBoxTop);
  RequestAction(109);
  TriggerObjectsAhead(1);
}

void Character::RespondToWall() {
  if (objectTestResult == 0) return;
  const bool backwards = (actionFlags & kActionBackwards) != 0;
  const int32_t f = backwards ? -facing : facing;
  if (backwards) {
    const int32_t current = GetCurrentActionId();
    if (current == 33) {
      RequestAction(34);
      return;
    }
    if (current == 0) {
      RequestAction(35);
      return;
    }
  }
  velocityX = 0;
  x = WrappingSub(obstacleX, f < 0 ? bodyBoxLeft : bodyBoxRight);

  if ((actionFlags & 0x200000) != 0) {
    RequestAction(11);
  } else if ((actionFlags & 0x2000) != 0) {
    if (type31Object == nullptr) RequestAction(9);
  } else if ((actionFlags & 0x1000000) != 0) {
    RequestAction(10);
  } else if ((actionFlags & 0x4000) != 0) {
    RequestAction(0);
  } else if ((actionFlags & 0x8000) != 0) {
    // A climb needs the command, a wall on a whole unit and a gap in it.
    int32_t wall = 0, ledge = 0;
    const int64_t off = Magnitude(int64_t{WholeToFixed(RoundFixedToWhole(obstacleX))} - obstacleX);
    if (IsCommandActive(kClimbCommand) != 0 && off < kClimbAlignment && FindWallGap(&wall, &ledge, 0) != 0) {
      RequestAction(wall < 0x10000 ? 43 : 73);
    } else {
      RequestAction(73);
    }
  }
}
