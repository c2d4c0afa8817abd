/*
 * Reads the common record, takes d off z with wrapping arithmetic and keeps the wait time
 * converted to steps.
 */
#include "game/world/objects/waypoint.h"

#include "game/data/fixed_point.h"
#include "game/render/effects/record_reader.h"
#include "game/world/objects/object_support.h"

bool Waypoint::Read(MemoryStream& stream) {
  if (!Entity::Read(stream)) return false;
  z = WrappingSub(z, d);
  uint32_t word = 0;
  if (!record_reader::ReadWord(stream, &word)) return false;
  wait = RecordTimeToSteps(static_cast<int32_t>(word));
  return true;
}
