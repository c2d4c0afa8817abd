/*
 * Helpers over a stream's Read, Write, Seek and Tell: length, copying, and typed values. Numbers
 * are assembled byte by byte, lowest first, so the file format does not depend on the machine's
 * byte order.
 */
#include "game/data/stream.h"

#include <cstdlib>
#include <cstring>

#include "game/data/data_support.h"

int Stream::FillFrom(Stream&, int) { return 0; }

// Seeks to the end and back, so the stream must be seekable; the position is restored.
int Stream::GetLength(Stream& stream) {
  const int position = stream.Tell();
  stream.Seek(0, kSeekEnd);
  const int length = stream.Tell();
  stream.Seek(position, kSeekSet);
  return length;
}

void Stream::WriteCString(Stream& stream, const char* text) {
  stream.Write(text, static_cast<int>(std::strlen(text)));
}

void Stream::CopyFrom(Stream& destination, Stream& source, int n) {
  if (n <= 0) return;
  auto* block = static_cast<uint8_t*>(DataAlloc(static_cast<size_t>(n)));
  if (block == nullptr) return;
  // Only what actually arrived is passed on.
  const int got = source.Read(block, n);
  if (got > 0) destination.Write(block, got);
  DataFree(block);
}

// Copies in units of 4, 2 and 1 bytes: n of 7 takes one of each.
void Stream::CopyValues(Stream& destination, Stream& source, int n) {
  while (n >= 4) {
    WriteU32(destination, ReadU32(source));
    n -= 4;
  }
  if (n >= 2) {
    WriteU16(destination, static_cast<uint32_t>(ReadU16(source)));
    n -= 2;
  }
  if (n == 1) WriteU8(destination, ReadU8(source));
}

namespace {

// Missing bytes count as zero after a short read. Bytes 34 12 give 0x1234. n must not exceed 4.
uint32_t ReadLittle(Stream& stream, int n) {
  uint8_t bytes[4] = {};
  stream.Read(bytes, n);
  uint32_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void WriteLittle(Stream& stream, uint32_t value, int n) {
  uint8_t bytes[4];
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  stream.Write(bytes, n);
}

}  // namespace

uint32_t ReadU8(Stream& stream) { return ReadLittle(stream, 1); }
// Sign-extends: bytes FF FF give -1, not 65535.
int32_t ReadU16(Stream& stream) { return static_cast<int16_t>(ReadLittle(stream, 2)); }
uint32_t ReadU32(Stream& stream) { return ReadLittle(stream, 4); }
float ReadF32(Stream& stream) {
  const uint32_t bits = ReadLittle(stream, 4);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void WriteU8(Stream& stream, uint32_t value) { WriteLittle(stream, value, 1); }
void WriteU16(Stream& stream, uint32_t value) { WriteLittle(stream, value, 2); }
void WriteU32(Stream& stream, uint32_t value) { WriteLittle(stream, value, 4); }
// Narrows to single precision before writing.
void WriteF32(Stream& stream, double value) {
  const float single = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &single, sizeof bits);
  WriteLittle(stream, bits, 4);
}
