// The text file loader, and reading every loaded string back.
#include <cstddef>
#include <cstdint>

#include "game/data/memory_stream.h"
#include "game/data/string_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("fuzz.txt");
  TextRecord record;
  TextFile_Load(record, &stream);
  char16_t wide[64];
  for (int i = 0; i < record.string_count; ++i) TextToWide(wide, 64, record.strings[i]);
  return 0;
}
