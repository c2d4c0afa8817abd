#include "game/character/ai_table.h"

#include <cstdint>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"

namespace {

constexpr uint32_t kRowBytes = 4 * kAiColumnCount;

}  // namespace

bool ReadAiTable(MemoryStream& stream, AiTable* table) {
  *table = AiTable{};
  const auto remaining = [&stream] { return static_cast<uint32_t>(stream.size() - stream.Tell()); };
  if (stream.Tell() > stream.size() || remaining() < 4) {
    QuitOnDataFault(stream.source_name(), "the AI table has no row count");
    return false;
  }
  const uint32_t rows = ReadU32(stream);
  // Checked before anything is allocated: the count is the file's.
  if (rows > remaining() / kRowBytes) {
    QuitOnDataFault(stream.source_name(), "the AI table names %u rows; the file holds %u", rows, remaining() / kRowBytes);
    return false;
  }
  for (std::vector<int32_t>& column : table->columns) column.resize(rows);
  for (uint32_t r = 0; r < rows; ++r) {
    for (int k = 0; k < kAiColumnCount; ++k) {
      auto value = static_cast<int32_t>(ReadU32(stream));
      // Milliseconds to steps of 1/60 second, in 64 bits: every 32-bit delay gives a step count that fits.
      if (k == kAiDelayColumn) value = static_cast<int32_t>(int64_t{value} * 60 / 1000);
      table->columns[k][r] = value;
    }
  }
  table->rowCount = static_cast<int32_t>(rows);
  return true;
}
