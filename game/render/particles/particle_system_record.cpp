/*
 * Reads one record field by field in stream order, stopping at the first failed read, so a false
 * result can leave the output partly filled.
 */
#include "game/render/particles/particle_system_record.h"

#include "game/render/effects/record_reader.h"

bool ReadParticleSystemRecord(MemoryStream& s, ParticleSystemRecord* out) {
  if (!record_reader::ReadName(s, &out->name)) return false;
  for (float& n : out->numbers)
    if (!record_reader::ReadFixed(s, &n)) return false;
  return record_reader::ReadFixed(s, &out->valueA) && record_reader::ReadFixed(s, &out->valueB) &&
         record_reader::ReadName(s, &out->kindName);
}
