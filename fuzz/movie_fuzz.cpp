// The movie player's decoding over a damaged movie file: it must end in an error or the end, never read
// out of bounds or hang, and every picture it gives is whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/movie/movie_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sdk::movie::MovieDecoder decoder;
  std::string error;
  uint64_t sum = 0;
  auto sink = [&sum](const int16_t* frames, uint32_t count) {
    if (count > 0) sum += static_cast<uint16_t>(frames[0]) + static_cast<uint16_t>(frames[count * 2 - 1]);
  };
  if (!decoder.Open(std::vector<uint8_t>(data, data + size), 44100, sink, &error)) return 0;
  if (decoder.width() == 0 || decoder.height() == 0 || decoder.width() > sdk::movie::MovieDecoder::kMaxSide ||
      decoder.height() > sdk::movie::MovieDecoder::kMaxSide)
    __builtin_trap();
  sdk::movie::DecodedPicture picture;
  for (int i = 0; i < 256; ++i) {
    if (decoder.NextPicture(&picture, &error) != sdk::movie::DecodeResult::kPicture) break;
    if (picture.bgra.size() != size_t{picture.width} * picture.height * 4 || picture.time_ms < 0) __builtin_trap();
    sum += picture.bgra[picture.bgra.size() - 1];
  }
  return sum == 1 ? 1 : 0;
}
