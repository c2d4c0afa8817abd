// A character's command list file: commands of types 0 to 14 with their operands.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/world/command_list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  std::vector<CommandRecord> records;
  ReadCommandListFile(stream, &records);
  // Every command kept is a whole one of a known type: at least its type and start in the file.
  if (records.size() * 8 + 4 > size && !records.empty()) __builtin_trap();
  for (const CommandRecord& r : records) {
    if (r.type >= kCommandTypeCount || r.texts[0].size() > 127 || r.texts[1].size() > 127) __builtin_trap();
  }
  return 0;
}
