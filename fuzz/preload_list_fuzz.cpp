// A level's preload-list file: the ids kept fit the list and name files of the archive.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/services/preload_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kFiles = 64;
  constexpr int32_t kCapacity = 84;
  std::vector<int32_t> ids(kCapacity, -1);
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("level.pre");
  const int32_t count = ReadPreloadList(stream, kFiles, kCapacity, ids.data());
  if (count < 0 || count > kCapacity || (count > 0 && 4 + size_t(count) * 4 > size)) __builtin_trap();
  for (int32_t i = 0; i < count; ++i)
    if (ids[i] < 0 || ids[i] >= kFiles) __builtin_trap();
  return 0;
}
