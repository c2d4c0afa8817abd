// The LZMA framing: input = u32 unpacked size (at most 1 MiB), u8 extra packed bytes claimed, then the
// game's LZMA stream (header and data).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/data/compression.h"
#include "game/data/memory_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  uint32_t unpacked = (data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24) % (1u << 20);
  const uint32_t extra = data[4];
  MemoryStream stream(kStreamRead, static_cast<int>(size - 5), data + 5);
  std::vector<uint8_t> out(unpacked);
  LzmaDecodeFromStream(stream, static_cast<uint32_t>(size - 5) + extra, out.data(), &unpacked);
  stream.Seek(0, kSeekSet);
  GetPackedUnpackedSize(1, stream, static_cast<uint32_t>(size - 5));
  return 0;
}
