#pragma once
// The command list file: a count, then each command's type (0 to 14), its start time and the operands of
// its type, read into plain records and checked against what the file holds.

#include <cstdint>
#include <string>
#include <vector>

class MemoryStream;

inline constexpr uint32_t kCommandTypeCount = 15;

struct CommandRecord {
  uint32_t type = 0;
  int32_t startMs = 0;  // negative: when nothing is busy
  // The type's words and short strings, each in file order.
  uint32_t words[3] = {};
  std::string texts[2];
};

// Every command of the file. False after a data fault naming the stream's file: no count, a count the
// file cannot hold, a type above 14, an operand or a short string past the end; the records read until
// then stay.
bool ReadCommandListFile(MemoryStream& stream, std::vector<CommandRecord>* records);
