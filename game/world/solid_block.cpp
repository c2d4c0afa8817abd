/*
 * Turns a region's stream record into a corner-based box and keeps the handles of the wall columns
 * placed at its sides. Read has to run before the two wall setters, which pass those handles on to
 * the collision map. The closing function compares two entities' positions by the first one's
 * size.
 */
#include "game/world/solid_block.h"

#include <cstdlib>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"
#include "game/world/collision_map.h"
#include "game/world/world.h"

namespace {

constexpr int64_t kNearDistance = 655;  // 0.01 of a cell

CollisionMap* MapOf(const SolidBlock& block) {
  return block.world != nullptr ? block.world->collisionMap : nullptr;
}

}  // namespace

bool SolidBlock::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  flag = word != 0 ? 1 : 0;
  // The record gives the box's centre.
  x = WrappingSub(x, w / 2);
  y = WrappingSub(y, h / 2);

  // Without a world or a map the read still succeeds, and both handles stay -1.
  CollisionMap* map = MapOf(*this);
  if (map == nullptr) return true;
  int32_t left = 0, right = 0, bottom = 0, top = 0;
  // The box is taken after the shift to the corner, so the walls stand on the region's real edges.
  GetBox(&left, &right, &bottom, &top);
  leftWall = map->AddBlock(left, bottom, top, kObjectSegmentFlags);
  rightWall = map->AddBlock(right, bottom, top, kObjectSegmentFlags);
  if (leftWall < 0 || rightWall < 0) {
    QuitOnDataFault(stream.source_name(),
                    "region \"%s\" finds no room for its walls among the collision map's %d blocks", name,
                    kCollisionSegmentCapacity);
    return false;
  }
  map->SetBlockEnabled(leftWall, 0);
  map->SetBlockEnabled(rightWall, 0);
  return true;
}

void SolidBlock::SetLeftWallEnabled(uint8_t on) {
  if (CollisionMap* map = MapOf(*this)) map->SetBlockEnabled(leftWall, on);
}

void SolidBlock::SetRightWallEnabled(uint8_t on) {
  if (CollisionMap* map = MapOf(*this)) map->SetBlockEnabled(rightWall, on);
}

// Only a's size counts, so swapping the arguments can change the answer. With a.w = 65536, dx =
// 65000 and dy = 0, the width is missed by 536, below 655: near. The 64-bit differences cannot
// overflow.
bool IsNearPosition(const Entity& a, const Entity& b) {
  const int64_t dx = std::llabs(int64_t{a.x} - b.x);
  const int64_t dy = std::llabs(int64_t{a.y} - b.y);
  return (dy < kNearDistance && std::llabs(dx - a.w) < kNearDistance) ||
         (dx < kNearDistance && std::llabs(dy - a.h) < kNearDistance);
}
