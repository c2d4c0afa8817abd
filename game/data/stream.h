#pragma once
// Byte streams and the little-endian readers and writers every data file is read with.

#include <cstdint>

// Seek origins.
enum : int { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

class Stream {
 public:
  Stream() = default;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual ~Stream() = default;

  virtual void Close() { open_ = false; }
  // Bytes actually read.
  virtual int Read(void* destination, int n) = 0;
  // Memory streams append n bytes read from `source`; returns the bytes that arrived.
  virtual int FillFrom(Stream& source, int n);
  virtual int Write(const void* source, int n) = 0;
  virtual void Seek(int offset, int origin) = 0;
  virtual int Tell() = 0;

  bool IsOpen() const { return open_; }

  static int GetLength(Stream& stream);
  static void WriteCString(Stream& stream, const char* text);
  static void CopyFrom(Stream& destination, Stream& source, int n);
  static void CopyValues(Stream& destination, Stream& source, int n);

 protected:
  bool open_ = false;
};

// A short read leaves the missing bytes zero.
uint32_t ReadU8(Stream& stream);
// Signed: 0x8000 and above come back negative; callers that need 0..65535 mask it.
int32_t ReadU16(Stream& stream);
uint32_t ReadU32(Stream& stream);
float ReadF32(Stream& stream);

void WriteU8(Stream& stream, uint32_t value);
void WriteU16(Stream& stream, uint32_t value);
void WriteU32(Stream& stream, uint32_t value);
void WriteF32(Stream& stream, double value);
