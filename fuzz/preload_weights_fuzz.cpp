// The background loader's weights file: every id written lies inside the table, and the total is the
// table's sum.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/services/preload_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kFiles = 64;
  std::vector<uint32_t> weights(kFiles, 0);
  MemoryStream stream(kStreamRead, static_cast<int>(size), data);
  stream.set_source_name("preload.wgt");
  const int32_t total = ReadPreloadWeights(stream, kFiles, weights.data());
  int64_t sum = 0;
  for (uint32_t w : weights) sum += w;
  if (total >= 0 ? sum != total : sum != 0) __builtin_trap();
  return 0;
}
