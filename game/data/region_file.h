#pragma once
// The mesh entries at the start of a level's region file and the region names file, read into plain
// records; both are checked against what the file holds.

#include <cstdint>
#include <string>
#include <vector>

#include "game/data/region_record.h"

class MemoryStream;

struct RegionFileEntry {
  float x, y, z;
  float rotationX, rotationY, rotationZ;
  // The frame name cut just after its last '_'.
  std::string name;
  RegionEntryInfo info;
};

// Reads the entry count and the entries, leaving the stream after them; entries whose name has no '_'
// are dropped. False after a data fault (named after the stream's file).
bool ReadRegionEntries(MemoryStream& stream, std::vector<RegionFileEntry>* entries);

struct RegionName {
  std::string name;
  uint32_t value;
};
// At most `capacity` names are kept (the rest are logged and skipped). False after a data fault.
bool ReadRegionNames(MemoryStream& stream, int32_t capacity, std::vector<RegionName>* names);
