#pragma once
// The AI controllers' table file: a u32 row count, then 16 u32 columns per row, little-endian. A row is a
// side index; column 8 is a delay stored in milliseconds and kept in steps (x 60 / 1000 in 64 bits,
// truncated toward zero), the others are kept as read (signed).

#include <cstdint>
#include <vector>

class MemoryStream;

inline constexpr int kAiColumnCount = 16;
inline constexpr int kAiDelayColumn = 8;

struct AiTable {
  int32_t rowCount = 0;
  // Entry r of column k is column k of row r.
  std::vector<int32_t> columns[kAiColumnCount];
};

// Reads the whole table. False after a data fault naming the stream's file (no row count, or more rows
// than the file holds); the table is then empty.
bool ReadAiTable(MemoryStream& stream, AiTable* table);
