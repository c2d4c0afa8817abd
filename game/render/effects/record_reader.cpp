/*
 * Reads the basic fields of the data files from a stream. Each reader takes its bytes in place,
 * and a null pointer from the stream means the field runs past the end; that is reported with the
 * file name, and false is returned with the output left as it was.
 */
#include "game/render/effects/record_reader.h"

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"

namespace record_reader {

namespace {

constexpr int kShortStringMax = 127;

int Left(MemoryStream& s) { return s.size() - s.Tell(); }

}  // namespace

bool ReadName(MemoryStream& s, std::string* out) {
  const int at = s.Tell();
  const uint8_t* length = s.ReadInPlace(1);
  // The length byte is missing or above 127, the longest short string.
  if (length == nullptr || *length > kShortStringMax) {
    QuitOnDataFault(s.source_name(), "bad or missing short string at offset %d", at);
    return false;
  }
  // An empty name reads nothing more; the length pointer merely serves as a non-null address for a
  // copy of zero bytes.
  const uint8_t* bytes = *length > 0 ? s.ReadInPlace(*length) : length;
  if (bytes == nullptr) {
    QuitOnDataFault(s.source_name(), "short string of %u bytes at offset %d runs past the end", *length, at);
    return false;
  }
  out->assign(reinterpret_cast<const char*>(bytes), *length);
  return true;
}

bool ReadWord(MemoryStream& s, uint32_t* out) {
  const int at = s.Tell();
  const uint8_t* p = s.ReadInPlace(4);
  if (p == nullptr) {
    QuitOnDataFault(s.source_name(), "file ends inside a number at offset %d", at);
    return false;
  }
  *out = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
  return true;
}

bool ReadFixed(MemoryStream& s, float* out) {
  uint32_t w = 0;
  if (!ReadWord(s, &w)) return false;
  *out = FixedToFloat(static_cast<int32_t>(w));
  return true;
}

bool CheckCount(MemoryStream& s, int64_t count, int64_t bytes, const char* what) {
  // The product is 64-bit, so a 32-bit count cannot wrap it: 4 records of 5 bytes need 20 bytes
  // left.
  if (count * bytes <= Left(s)) return true;
  QuitOnDataFault(s.source_name(), "%lld %s do not fit in the %d bytes left", static_cast<long long>(count), what,
                  Left(s));
  return false;
}

}  // namespace record_reader
