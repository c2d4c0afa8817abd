#pragma once
// Reads an element class's own words after the base record; a record cut short is noticed rather than
// read as zeros, so the element can refuse it.

#include <cstdint>

class MemoryStream;

class RecordTail {
 public:
  explicit RecordTail(MemoryStream& stream) : stream_(stream) {}

  uint32_t U32();
  int32_t S32() { return static_cast<int32_t>(U32()); }
  uint8_t U8();
  void Bytes(void* destination, int n);
  bool cut_short() const { return cut_short_; }

 private:
  MemoryStream& stream_;
  bool cut_short_ = false;
};
