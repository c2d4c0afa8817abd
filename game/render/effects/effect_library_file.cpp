/*
 * Turns the effect library's two file kinds into plain records, without touching the renderer.
 * Both readers walk the stream field by field through record_reader, stop at the first field that
 * fails and pass false upward, so the stream must stand at the start of the file. Before a vector
 * is resized, its count is checked against the bytes left, so a damaged count cannot ask for a
 * huge allocation.
 */
#include "game/render/effects/effect_library_file.h"

#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"

namespace {

// The fewest bytes a parameter (empty name, value) and an item or entry can take.
constexpr int64_t kParamBytes = 1 + 4;
// An empty name is its length byte alone, and the four bytes after it are the parameter count.
constexpr int64_t kItemBytes = 1 + 4;
// Two empty names, the scale and the parameter count: 10 bytes, so 30 bytes left admit at most 3
// entries.
constexpr int64_t kEntryBytes = 1 + 1 + 4 + 4;

using record_reader::CheckCount;
using record_reader::ReadFixed;
using record_reader::ReadName;
using record_reader::ReadWord;

// A stored count that is twice the number of records (signed, toward zero; none when not positive).
bool ReadHalvedCount(MemoryStream& s, int64_t bytes, const char* what, int32_t* out) {
  uint32_t n = 0;
  if (!ReadWord(s, &n)) return false;
  // A stored 7 gives 3 records and a stored 0xFFFFFFFC, read as -4, gives none.
  const int32_t half = static_cast<int32_t>(n) / 2;
  *out = half > 0 ? half : 0;
  return CheckCount(s, *out, bytes, what);
}

bool ReadParams(MemoryStream& s, std::vector<EffectParamRecord>* out) {
  uint32_t count = 0;
  if (!ReadWord(s, &count) || !CheckCount(s, count, kParamBytes, "parameters")) return false;
  out->resize(count);
  for (EffectParamRecord& p : *out)
    if (!ReadName(s, &p.name) || !ReadFixed(s, &p.value)) return false;
  return true;
}

}  // namespace

bool ReadEffectEntryRecord(MemoryStream& s, EffectEntryRecord* out) {
  return ReadName(s, &out->name) && ReadName(s, &out->effectFile) && ReadFixed(s, &out->scale) &&
         ReadParams(s, &out->params);
}

bool ReadEffectLibraryFile(MemoryStream& s, EffectLibraryFile* out) {
  int32_t entries = 0;
  if (!ReadHalvedCount(s, kEntryBytes, "effect entries", &entries)) return false;
  out->entries.resize(static_cast<size_t>(entries));
  for (EffectEntryRecord& e : out->entries)
    if (!ReadEffectEntryRecord(s, &e)) return false;
  uint32_t sets = 0;
  if (!ReadWord(s, &sets)) return false;
  const int32_t m = static_cast<int32_t>(sets) > 0 ? static_cast<int32_t>(sets) : 0;
  // Tested before the byte check, so too many sets are reported against the capacity even when the
  // names would fit.
  if (m > kEffectSetCapacity) {
    QuitOnDataFault(s.source_name(), "%d effect-set files (at most %d)", m, kEffectSetCapacity);
    return false;
  }
  if (!CheckCount(s, m, 1, "effect-set names")) return false;
  out->setFiles.resize(static_cast<size_t>(m));
  for (std::string& name : out->setFiles)
    if (!ReadName(s, &name)) return false;
  return true;
}

bool ReadEffectSetFile(MemoryStream& s, EffectSetRecord* out) {
  int32_t items = 0;
  if (!ReadName(s, &out->name) || !ReadHalvedCount(s, kItemBytes, "set items", &items)) return false;
  out->items.resize(static_cast<size_t>(items));
  for (EffectSetItemRecord& item : out->items)
    if (!ReadName(s, &item.entryName) || !ReadParams(s, &item.params)) return false;
  return true;
}
