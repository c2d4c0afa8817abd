#pragma once
// The level object of type code 38: a named point with a wait time, which the waypoint-following objects
// collect by a common name prefix and a number.

#include <cstdint>

#include "game/world/entity.h"

inline constexpr int32_t kWaypointTypeCode = 38;

class Waypoint : public Entity {
 public:
  Waypoint(int32_t type_code, World* world) : Entity(type_code, world) {}

  // The common record (its depth then starts one extent lower), then the wait in ms (-1 none). False after
  // a data fault.
  bool Read(MemoryStream& stream) override;

  // Steps; -1 for none.
  int32_t wait = 0;
};
