/*
 * Reads a counted list of words into a new array and hands it over once it is filled.
 */
#include "game/world/hint_table.h"

#include "game/data/memory_stream.h"
#include "game/render/effects/record_reader.h"

bool ReadHintTable(MemoryStream& stream, int32_t** hints, int32_t* count) {
  *hints = nullptr;
  *count = 0;
  uint32_t n = 0;
  // The count is checked before the allocation: 10 ids need 40 bytes left.
  if (!record_reader::ReadWord(stream, &n) || !record_reader::CheckCount(stream, n, 4, "hints")) return false;
  auto* table = new int32_t[n];
  for (uint32_t i = 0; i < n; ++i) table[i] = static_cast<int32_t>(ReadU32(stream));
  *hints = table;
  *count = static_cast<int32_t>(n);
  return true;
}
