// A downloaded progress-row packet: the reader, then inflating each part it accepts.
#include <cstddef>
#include <cstdint>

#include "game/services/row_upload_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The largest checkpoint a progress record holds.
  constexpr uint32_t kMaxBlob = 460688;
  const auto packet = ReadRowPacket(data, size, kMaxBlob);
  if (!packet) return 0;
  if (packet->lower) InflateRowPart(*packet->lower);
  if (packet->higher) InflateRowPart(*packet->higher);
  return 0;
}
