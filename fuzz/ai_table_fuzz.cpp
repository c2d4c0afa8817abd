// The AI controllers' table file, read whole as the controllers read it.
#include <cstddef>
#include <cstdint>

#include "game/character/ai_table.h"
#include "game/data/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  AiTable table;
  const bool ok = ReadAiTable(stream, &table);
  // A table is taken whole or not at all, and never from more bytes than it was given.
  if (stream.Tell() > static_cast<int>(size)) __builtin_trap();
  const int64_t needed = 4 + int64_t{table.rowCount} * 4 * kAiColumnCount;
  if (ok && needed > static_cast<int64_t>(size)) __builtin_trap();
  if (!ok && table.rowCount != 0) __builtin_trap();
  for (const auto& column : table.columns) {
    if (static_cast<int64_t>(column.size()) != table.rowCount) __builtin_trap();
  }
  return 0;
}
