// A level's region file (its mesh entries) and the region names file; every input is read as both.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/data/region_file.h"
#include "platform/quor/log.h"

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
      if (stream.Tell() > stream.size()) __builtin_trap();
    }
  }
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  std::vector<RegionName> names;
  if (ReadRegionNames(stream, 128, &names) && names.size() > 128) __builtin_trap();
  return 0;
}
