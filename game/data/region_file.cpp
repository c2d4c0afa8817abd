/*
 * Parses mesh entries, section counts and region names from a memory stream, and tests light
 * records before they are read. Counts are held against the bytes that remain, at the least size
 * of a record, before anything relies on them. A mismatch goes to QuitOnDataFault and comes back
 * as false, with the stream left where the fault was found. The functions share nothing but the
 * stream's position, so they must be called in the order of the sections in the file.
 */
#include "game/data/region_file.h"

#include <cmath>
#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/particles/particle_system_record.h"
#include "platform/quor/kernel/dbg_print.h"

namespace {

// Reserved word, translation and rotation, three reserved words, the name length; then flags and values.
constexpr uint32_t kEntryHead = 4 + 24 + 12 + 1;
constexpr uint32_t kEntryTail = 16;

uint32_t Remaining(MemoryStream& s) { return static_cast<uint32_t>(s.size() - s.Tell()); }

// The word is a signed whole number to be scaled, not the bit pattern of a float.
float Fixed(MemoryStream& s) { return static_cast<float>(static_cast<int32_t>(ReadU32(s))) * guest_data::kFixedScale; }

}  // namespace

bool ReadRegionEntries(MemoryStream& s, std::vector<RegionFileEntry>* entries) {
  const char* file = s.source_name();
  entries->clear();
  if (Remaining(s) < 4) {
    QuitOnDataFault(file, "the region file has no entry count");
    return false;
  }
  const uint32_t n = ReadU32(s);
  // An entry takes at least 41 + 16 = 57 bytes, with an empty name, so 570 remaining bytes allow
  // 10 entries. Dividing, rather than multiplying n, keeps a huge count from wrapping.
  if (n > Remaining(s) / (kEntryHead + kEntryTail)) {
    QuitOnDataFault(file, "%u mesh entries do not fit in the region file", n);
    return false;
  }
  for (uint32_t i = 0; i < n; ++i) {
    // The count check assumed empty names; real names use up more, so each entry is tested again.
    if (Remaining(s) < kEntryHead + kEntryTail) {
      QuitOnDataFault(file, "mesh entry %u lies past the end of the region file", i);
      return false;
    }
    RegionFileEntry e;
    ReadU32(s);
    // The file stores x, z, y, and the rotations likewise, so these reads must not be put in the
    // order of the struct's fields.
    e.x = Fixed(s);
    e.z = Fixed(s);
    e.y = Fixed(s);
    e.rotationX = Fixed(s);
    e.rotationZ = Fixed(s);
    e.rotationY = Fixed(s);
    for (int r = 0; r < 3; ++r) ReadU32(s);
    const int length = static_cast<int8_t>(ReadU8(s));
    if (length < 0) {
      QuitOnDataFault(file, "mesh entry %u has a name length of %d", i, length);
      return false;
    }
    if (static_cast<uint32_t>(length) + kEntryTail > Remaining(s)) {
      QuitOnDataFault(file, "mesh entry %u runs past the end of the region file", i);
      return false;
    }
    const uint8_t* name = s.ReadInPlace(length);
    e.name.assign(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
    e.info.flags = ReadU32(s);
    e.info.a = Fixed(s);
    e.info.b = Fixed(s);
    e.info.c = Fixed(s);
    // Looked up only after the whole entry is read, so a dropped entry still leaves the stream at
    // the next one. A name such as "tree_big_2" is kept as "tree_big_".
    const size_t cut = e.name.rfind('_');
    // An entry without a '_' is no placement, and none of its values are kept.
    if (cut == std::string::npos) continue;
    e.name.resize(cut + 1);
    // An unordered comparison counts as a speed.
    if (!(e.info.b == guest_data::kZero) || !(e.info.c == guest_data::kZero)) e.info.flags |= 0x10000;
    entries->push_back(std::move(e));
  }
  return true;
}

bool ReadRegionParticleCount(MemoryStream& s, uint32_t* count) {
  *count = 0;
  // A missing count becomes the largest value, so both faults take one path.
  const uint32_t m = Remaining(s) >= 4 ? ReadU32(s) : 0xFFFFFFFFu;
  // Checked against the least size of a record before the systems are made for them.
  if (m == 0xFFFFFFFFu || m > Remaining(s) / kParticleSystemRecordLeastBytes) {
    QuitOnDataFault(s.source_name(), "the region file's particle-system count does not fit in the file");
    return false;
  }
  *count = m;
  return true;
}

// Type, position, colour, scale and the two ranges; types 2 to 5 add three values.
uint32_t RegionLightRecordSize(uint32_t type) { return type >= 2 && type <= 5 ? 60 : 48; }

bool ReadRegionLightCount(MemoryStream& s, uint32_t* count) {
  *count = 0;
  const uint32_t k = Remaining(s) >= 4 ? ReadU32(s) : 0xFFFFFFFFu;
  // Type 0 has the shorter record, 48 bytes, so 480 remaining bytes allow 10 lights. Longer
  // records are caught one by one in CheckRegionLightRecord.
  if (k == 0xFFFFFFFFu || k > Remaining(s) / RegionLightRecordSize(0)) {
    QuitOnDataFault(s.source_name(), "the region file's light count does not fit in the file");
    return false;
  }
  *count = k;
  return true;
}

// Peeks at the type without moving the position, so the record can afterwards be read from its
// start. With fewer than 4 bytes left the type stays 0 and the size test fails anyway.
bool CheckRegionLightRecord(MemoryStream& s, uint32_t index) {
  uint32_t type = 0;
  if (Remaining(s) >= 4) std::memcpy(&type, s.buffer() + s.Tell(), 4);
  if (Remaining(s) < RegionLightRecordSize(type)) {
    QuitOnDataFault(s.source_name(), "light %u lies past the end of the region file", index);
    return false;
  }
  return true;
}

bool ReadRegionNames(MemoryStream& s, int32_t capacity, std::vector<RegionName>* names) {
  const char* file = s.source_name();
  names->clear();
  if (Remaining(s) < 4) {
    QuitOnDataFault(file, "the region names file has no count");
    return false;
  }
  const uint32_t n = ReadU32(s);
  // Each name is at least its length byte and its value.
  if (n > Remaining(s) / 5) {
    QuitOnDataFault(file, "%u region names do not fit in the file", n);
    return false;
  }
  if (n > static_cast<uint32_t>(capacity))
    DbgPrint("RegionTable: \"%s\" holds %u names; the first %d are kept", file, n, capacity);
  for (uint32_t i = 0; i < n; ++i) {
    // Only peeked at, because ReadShortString reads the length byte itself; testing it here lets
    // the fault name the entry.
    const int length = Remaining(s) > 0 ? static_cast<int8_t>(s.buffer()[s.Tell()]) : -1;
    if (length < 0) {
      QuitOnDataFault(file, "region name %u has a length of %d", i, length);
      return false;
    }
    // The 5 is the length byte plus the 4-byte value: a name of 10 characters needs 15 bytes.
    if (static_cast<uint32_t>(length) + 5 > Remaining(s)) {
      QuitOnDataFault(file, "region name %u runs past the end of the file", i);
      return false;
    }
    char* text = nullptr;
    s.ReadShortString(&text);
    RegionName entry{text != nullptr ? text : "", 0};
    DataFree(text);
    entry.value = ReadU32(s);
    // Names beyond the capacity are still read, so the rest of the file is checked too.
    if (names->size() < static_cast<size_t>(capacity)) names->push_back(std::move(entry));
  }
  return true;
}
