#pragma once
// Small helpers the element classes share: wrapping sums of file positions, the fixed-size text
// buffers of selectors and value texts, and the clock of their timers.

#include <cstddef>
#include <cstdint>

// Positions and sizes come from screen files: sums of them wrap as 32-bit values instead of overflowing.
inline int32_t WrapToS32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The runtime clock's milliseconds as the elements' timers keep them: 32 bits, whose difference gives the
// time between two readings right across 2^31 ms (24.8 days up) and the reading's wrap.
uint32_t ElementClockMs();

// A text buffer of `capacity` bytes (terminator included) and two more: three zeros end every text in
// it, so that a UTF-16 reader of a text cut at an odd length stops inside the buffer.
char* NewTextBuffer(size_t capacity);
// Appends as much of `text` as fits; returns the new length.
size_t AppendToTextBuffer(char* buffer, size_t length, size_t capacity, const char* text);
