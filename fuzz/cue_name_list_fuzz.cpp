// The sound manager's cue-name list: every name read must lie inside the file and be terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/data/memory_stream.h"
#include "game/services/cue_name_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("cues.lst");
  CueNameList list = ReadCueNameList(stream);
  size_t bytes = 4;
  for (int32_t i = 0; i < list.count; ++i) bytes += 1 + std::strlen(list.names[i]);
  if (list.count > 0 && bytes > size) __builtin_trap();
  FreeCueNameList(list);
  return 0;
}
