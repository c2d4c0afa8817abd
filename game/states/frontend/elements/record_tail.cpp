/*
 * Builds little-endian words from single bytes and records a short read in a flag that is never
 * cleared, so callers can check once after their last read.
 */
#include "game/states/frontend/elements/record_tail.h"

#include "game/data/memory_stream.h"

uint32_t RecordTail::U32() {
  uint8_t b[4] = {};
  if (stream_.Read(b, 4) != 4) cut_short_ = true;
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint8_t RecordTail::U8() {
  uint8_t b = 0;
  if (stream_.Read(&b, 1) != 1) cut_short_ = true;
  return b;
}

void RecordTail::Bytes(void* destination, int n) {
  if (stream_.Read(destination, n) != n) cut_short_ = true;
}
