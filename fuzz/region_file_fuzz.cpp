// A level's region file (mesh entries, particle-system records, light records) and the region names file; every input is read as both.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/data/region_file.h"
#include "game/render/particles/particle_system_record.h"
#include "platform/quor/log.h"

namespace {

// The particle systems and the lights after the entries, as the region table reads them.
void ReadRest(MemoryStream& stream) {
  uint32_t count = 0;
  if (!ReadRegionParticleCount(stream, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    ParticleSystemRecord record;
    if (!ReadParticleSystemRecord(stream, &record)) return;
  }
  if (!ReadRegionLightCount(stream, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    if (!CheckRegionLightRecord(stream, i)) return;
    uint32_t type = 0;
    std::memcpy(&type, stream.buffer() + stream.Tell(), 4);
    if (stream.ReadInPlace(static_cast<int>(RegionLightRecordSize(type))) == nullptr) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    quor::log::Category("game").SetMaxLevel(quor::log::kError);
    return true;
  }();
  (void)quiet;
  {
    MemoryStream stream(kStreamRead, static_cast<int>(size), data);
    std::vector<RegionFileEntry> entries;
    if (ReadRegionEntries(stream, &entries)) {
      // Every kept name ends in the '_' it was cut after, and came from the file.
      for (const RegionFileEntry& e : entries)
        if (e.name.empty() || e.name.back() != '_' || e.name.size() > 127) __builtin_trap();
      ReadRest(stream);
    }
  }
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  std::vector<RegionName> names;
  if (ReadRegionNames(stream, 128, &names) && names.size() > 128) __builtin_trap();
  return 0;
}
