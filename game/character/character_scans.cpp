// How far the character can go along its facing: where its floor ends, where a wall stands, where a ledge
// two units up begins, how far the objects ahead are. Distances run from x to the centre of the cell found
// (whole units); -1 is "nothing within range".
#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kLedgeReach = 0x28000;     // 2.5: how far ahead a ledge or a wall is looked for
constexpr int32_t kLedgeRise = 0x20000;      // a ledge lies two units up
constexpr int32_t kLedgeRunUp = 65537;       // the floor may end up to 1.0 before the ledge
constexpr int32_t kWallApproach = 655;       // 0.01 short of the wall cell's centre
constexpr int32_t kObjectTestStep = 6553;    // 0.1 ahead

const CollisionMap* MapOf(const Character& c) { return c.world != nullptr ? c.world->collisionMap : nullptr; }

// |column x 1.0 - x| of a cell the scan stopped in.
int32_t DistanceToColumn(int32_t column, int32_t px) {
  const int64_t d = int64_t{WholeToFixed(column)} - px;
  return static_cast<int32_t>(d < 0 ? -d : d);
}

// Where the entity's centre lies along the facing: |cx - x| when ahead, else -1.
int32_t DistanceAheadTo(const Character& c, Entity* o) {
  if (o == nullptr) return -1;
  int32_t cx = 0, cy = 0;
  o->GetCenter(&cx, &cy);
  const int64_t d = int64_t{cx} - c.x;
  if (d * c.facing <= 0) return -1;
  return static_cast<int32_t>(d < 0 ? -d : d);
}

}  // namespace

int32_t Character::GetClearanceAhead(int32_t maximum, uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return -1;
  int32_t cx = 0, cy = 0;
  const int32_t code = map->ScanRow(x, y, facing, &cx, &cy, flags, maximum);
  switch (code) {
    case kScanLimit:
      // The floor runs past a short limit: 0 when it ends at the first boundary beyond it.
      if (maximum < kUnit) {
        return map->ScanRow(x, y, facing, &cx, &cy, flags, kUnit) == kCellEmpty ? 0 : -1;
      }
      return -1;
    case kCellEmpty:
      return 0;
    case kCellFloorLeft:
    case kCellFloorRight:
      return DistanceToColumn(cx, x);
    default:  // a wall
      return -1;
  }
}

int32_t Character::GetDistanceToEdgeAhead(int32_t maximum, uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return -1;
  int32_t cx = 0, cy = 0;
  return map->ScanRow(x, y, facing, &cx, &cy, flags, maximum) == kCellBlock ? DistanceToColumn(cx, x) : -1;
}

int32_t Character::GetDistanceToWallAhead(int32_t maximum, int32_t* out_class, uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  int32_t cx = 0, cy = 0;
  const int32_t code = map != nullptr ? map->ScanRowForEdge(x, y, facing, &cx, &cy, flags, maximum) : kScanLimit;
  if (out_class != nullptr) *out_class = code;
  return code == kScanLimit ? -1 : DistanceToColumn(cx, x);
}

int32_t Character::FindLedgeAhead(int32_t maximum, uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return -1;
  const int32_t code = map->ScanForLedge(x, WrappingAdd(y, kLedgeRise), facing, &grabCellX, &grabCellY, flags, maximum);
  probeSide = code;
  if (code != -facing) return -1;
  ledgeBelow = map->TestCell(grabCellX, grabCellY - 1, flags) == kCellBlock ? 1 : 0;
  return DistanceToColumn(grabCellX, x);
}

uint8_t Character::CanReachLedgeAhead(int32_t* distance) {
  const int32_t d = FindLedgeAhead(kLedgeReach, 1);
  if (distance != nullptr) *distance = d;
  if (d == -1) return 0;
  const int32_t c = GetClearanceAhead(d, 1);
  if (c == -1) return 1;
  return int64_t{d} - c < kLedgeRunUp ? 1 : 0;
}

uint8_t Character::FindWallGap(int32_t* wall_distance, int32_t* ledge_distance, uint8_t check_class) {
  int32_t before = 0;
  const int32_t d1 = GetDistanceToWallAhead(kLedgeReach, &before, 1);
  if (wall_distance != nullptr) *wall_distance = d1;
  if (d1 == -1) return 0;
  if (check_class != 0 && before != kCellFloorBoth && before != facing) return 0;
  // Looking back from just short of the wall.
  const int32_t saved_x = x;
  const int32_t saved_facing = facing;
  x = WrappingAdd(x, WrappingMul(WrappingSub(d1, kWallApproach), facing));
  facing = -facing;
  const int32_t d2 = FindLedgeAhead(kLedgeRise, 1);
  x = saved_x;
  facing = saved_facing;
  if (ledge_distance != nullptr) *ledge_distance = d2;
  if (d2 == -1) probeSide = 0;
  return 1;
}

int32_t Character::FindObjectAhead(Entity** object) {
  int32_t distance = -1;
  Entity* found = world != nullptr ? world->QueryType21And16Objects(this, &distance) : nullptr;
  if (object != nullptr) *object = found;
  return found != nullptr ? distance : -1;
}

int32_t Character::GetDistanceToType21ObjectAhead() {
  Entity* found = nullptr;
  const int32_t distance = FindObjectAhead(&found);
  return found != nullptr && found->typeCode == 21 ? distance : -1;
}

int32_t Character::GetClearanceWithObjects(int32_t maximum) {
  const int32_t od = GetDistanceToType21ObjectAhead();
  const int32_t f = GetClearanceAhead(maximum, 2);
  if (od != -1 && od < maximum && (f == -1 || od < f)) return od;
  return f;
}

int32_t Character::GetDistanceToUseCandidateAhead() { return DistanceAheadTo(*this, useCandidate); }

int32_t Character::GetDistanceToExitAhead() { return DistanceAheadTo(*this, exitObject); }

void Character::TriggerObjectsAhead(uint8_t pass_self) {
  if (world == nullptr) return;
  const int32_t px = WrappingAdd(x, WrappingMul(facing, kObjectTestStep));
  const int32_t h = WholeToFixed(RoundFixedToWhole(WrappingAdd(y, bodyBoxTop)));
  world->QueryType18Objects(px, h, pass_self != 0 ? this : nullptr);
}

int32_t Character::GetGapDistanceAhead(int32_t range, uint32_t flags) {
  // The gap jump lands against the wall across the gap: its distance is the wall's.
  int32_t before = 0;
  return GetDistanceToWallAhead(range, &before, flags);
}
