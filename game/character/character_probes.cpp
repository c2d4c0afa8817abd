// The collision map's cells and surfaces right around the character: whether its feet stand on a
// surface, whether its body meets a wall this step, where the ceiling is, and where the nearest grab cell
// is (a cell holding the near end of a surface the character can hang from or climb onto).
#include <cstdint>

#include "game/character/character.h"
#include "game/data/fixed_point.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int32_t kUnit = 0x10000;
constexpr int32_t kSurfaceBelow = 655;       // 0.01: a surface this far under the feet still holds them
constexpr int32_t kSurfaceAbove = 32113;     // 0.49: or this far above
constexpr int32_t kWallTestLow = 655;        // the lowest height of the low wall test
constexpr int32_t kWallTestHigh = 0x1028F;   // 1.01
constexpr int32_t kCeilingGap = 3276;        // 0.05
constexpr int32_t kLedgeMargin = 6553;       // 0.1 beyond the grab cell's centre
constexpr int32_t kLedgeRise = 2;            // cells between two ledges one above the other
constexpr uint32_t kKeepSupport = 0x20000;   // the strict support: the centre and one more point

const CollisionMap* MapOf(const Character& c) { return c.world != nullptr ? c.world->collisionMap : nullptr; }

// A surface within reach of the feet under the point: its height into *surface.
bool SurfaceUnder(const CollisionMap& map, int32_t px, int32_t h, int32_t* surface) {
  *surface = WrappingSub(h, kSurfaceBelow);
  return map.QueryBlocks(px, WrappingAdd(h, kSurfaceAbove), surface, 1) != 0;
}

// Whether the cell at (px, py) is a grab cell for the facing within the radius of the point.
bool GrabbableAt(const CollisionMap& map, int32_t px, int32_t py, int32_t radius, uint32_t flags, int32_t facing,
                 int32_t* code, int32_t* cx, int32_t* cy) {
  *code = map.TestPoint(px, py, cx, cy, flags);
  if (*code != -facing) return false;
  const int32_t dy = WrappingSub(py, *cy);
  const int32_t dx = WrappingSub(px, *cx);
  return int64_t{FixedMultiply(dy, dy)} + FixedMultiply(dx, dx) < FixedMultiply(radius, radius);
}

}  // namespace

uint8_t Character::TestSupport(uint8_t snap) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return 0;
  const int32_t h = snap != 0 ? WholeToFixed(RoundFixedToWhole(y)) : y;
  const bool keep = (actionFlags & kKeepSupport) != 0;

  const bool centre = SurfaceUnder(*map, x, h, &surfaceY);
  if (centre && !keep) return 1;
  if (!centre && keep) return 0;

  int32_t trailing_x = WrappingAdd(x, facing > 0 ? feetBoxLeft : feetBoxRight);
  if (GetCurrentActionId() == 182) trailing_x = WrappingAdd(trailing_x, WrappingMul(facing, kUnit) / 100);
  // The trailing point is enough beside the centre; without it only a wall ahead lets the leading one count.
  if (SurfaceUnder(*map, trailing_x, h, &surfaceY)) return 1;
  if (keep && objectTestResult == 0) return 0;

  const int32_t leading_x = WrappingAdd(x, facing > 0 ? feetBoxRight : feetBoxLeft);
  if (objectTestResult != 0 && ((facing > 0 && obstacleX < leading_x) || (facing < 0 && leading_x < obstacleX)))
    return keep ? 1 : 0;
  return SurfaceUnder(*map, leading_x, h, &surfaceY) ? 1 : 0;
}

uint8_t Character::TestWallContact() {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return 0;
  int32_t d = facing;
  if ((actionFlags & kActionBackwards) != 0) d = -d;
  const int32_t reference = WrappingAdd(x, referenceOffsetX);
  const int32_t edge = WrappingAdd(x, d >= 0 ? bodyBoxRight : bodyBoxLeft);

  const int64_t rise = -int64_t{velocityY} > kWallTestLow ? -int64_t{velocityY} : kWallTestLow;
  int32_t found = edge;
  uint8_t hit = map->QueryCell(reference, WrappingAdd(y, static_cast<int32_t>(rise)), &found, 1);
  if (hit == 0 && (actionFlags & 0x1000) == 0) {
    found = edge;
    hit = map->QueryCell(reference, WrappingAdd(y, kWallTestHigh), &found, 1);
  }
  if (hit != 0) obstacleX = found;
  return hit;
}

uint8_t Character::FindCeiling(int32_t* height) {
  int32_t cx = 0, cy = 0;
  GetCentre(&cx, &cy);
  int32_t out = WrappingAdd(WrappingAdd(y, bodyBoxTop), kCeilingGap);
  const CollisionMap* map = MapOf(*this);
  const uint8_t hit = map != nullptr ? map->QueryBlocks(cx, cy, &out, 1) : 0;
  if (hit != 0) out = WrappingSub(out, kCeilingGap);
  if (height != nullptr) *height = out;
  return hit;
}

uint8_t Character::FindGrabCell(int32_t dx, int32_t dy, int32_t radius, uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) {
    probeSide = 0;
    return 0;
  }
  const int32_t px = WrappingAdd(x, WrappingMul(dx, facing));
  const int32_t py = WrappingAdd(y, dy);
  int32_t code = 0, cx = 0, cy = 0;
  bool accepted = GrabbableAt(*map, px, py, radius, flags, facing, &code, &cx, &cy);
  probeSide = code;
  if (!accepted) {
    // The neighbouring cell on the point's side of the centre.
    const int32_t px2 = cx < px ? WrappingAdd(px, kUnit) : WrappingSub(px, kUnit);
    accepted = GrabbableAt(*map, px2, py, radius, flags, facing, &code, &cx, &cy);
    probeSide = code;
  }
  if (!accepted) {
    probeSide = 0;
    return 0;
  }
  FixedToCell(cx, cy, &grabCellX, &grabCellY);
  ledgeBelow = map->TestCell(grabCellX, grabCellY - 1, flags) == kCellBlock ? 1 : 0;
  return 1;
}

uint8_t Character::IsLedgeAtGrabCell(uint32_t flags) {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return 0;
  const int32_t code = map->TestCell(grabCellX, grabCellY, flags);
  return code == probeSide && ((probeSide == -1 && facing == 1) || (probeSide == 1 && facing == -1)) ? 1 : 0;
}

uint8_t Character::FindLedgeAbove() {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr) return 1;
  grabCellY += kLedgeRise;
  bool found = false;
  for (int i = 0; i < 2 && !found; ++i) {
    probeSide = map->TestCell(grabCellX, grabCellY, 1);
    found = probeSide == -facing;
    if (!found) grabCellX += facing;
  }
  if (found) {
    ledgeBelow = map->TestCell(grabCellX, grabCellY - 1, 1) == kCellBlock ? 1 : 0;
  } else {
    probeSide = 0;
  }
  return 1;
}

uint8_t Character::FindLedgeBelow() {
  const CollisionMap* map = MapOf(*this);
  if (map == nullptr || probeSide != -facing) {
    probeSide = 0;
    return 0;
  }
  grabCellY -= kLedgeRise;
  probeSide = map->TestCell(grabCellX, grabCellY, 1);
  if (probeSide != -facing) {
    probeSide = 0;
    return 0;
  }
  ledgeBelow = map->TestCell(grabCellX, grabCellY - 1, 1) == kCellBlock ? 1 : 0;
  return 1;
}

int32_t Character::GetDistanceToLedge() {
  const int32_t beyond = WrappingAdd(WholeToFixed(grabCellX), WrappingMul(facing, kLedgeMargin));
  return WrappingMul(WrappingSub(beyond, x), facing);
}

void Character::StartMoveToLedge(int32_t /*unused*/) {
  if ((actionFlags & kActionUseVelocityX) != 0) return;
  // The distance is measured with the facing reversed: to 0.1 short of the cell's centre.
  facing = -facing;
  const int32_t d = GetDistanceToLedge();
  facing = -facing;
  SetSpeedToCoverDistance(WrappingSub(0, d));
  actionFlags &= ~kActionWallResponse;
  actionFlags |= kActionUseVelocityX;
}

void Character::SnapToCell() {
  int32_t cx = 0, cy = 0;
  FixedToCell(x, y, &cx, &cy);
  x = WholeToFixed(cx);
  y = WholeToFixed(cy);
}
