#pragma once
// A stream over a memory block: every data file inside an archive, and the save buffers.

#include <cstdint>

#include "game/data/stream.h"

// Mode bits; only the write bit changes behaviour (a seek past the end may then grow an owned buffer).
enum : uint32_t { kStreamRead = 1, kStreamWrite = 2, kStreamReadWrite = 3 };

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  // Open (mode, size, data) on a new stream.
  MemoryStream(uint32_t mode, int size, const void* data);
  ~MemoryStream() override;

  // A new stream holding the bytes of the archive file `file_id` (ArchiveManager::ReadFile).
  static MemoryStream OpenArchiveFile(int file_id);

  // With data: wraps it without owning it. Without: owns a buffer of `size` bytes (contents undefined).
  // False when that buffer could not be allocated; the stream is then open and empty.
  bool Open(uint32_t mode, int size, const void* data);
  void Close() override;
  // Grows an owned buffer to round-up(n, 1024) bytes; never shrinks. False when it could not.
  bool Reserve(int n);

  int Read(void* destination, int n) override;
  int FillFrom(Stream& source, int n) override;
  int Write(const void* source, int n) override;
  void Seek(int offset, int origin) override;
  int Tell() override { return position_; }

  // The n bytes at the position, skipped without a copy; null when fewer than n remain.
  const uint8_t* ReadInPlace(int n);
  // The caller owns the buffer from now on.
  uint8_t* ReleaseBuffer();
  // A one-byte-length string (0 to 127 bytes), allocated with GameOperatorNew; the caller frees it.
  // A malformed one ends the title and yields an empty string.
  void ReadShortString(char** out);

  uint32_t mode() const { return mode_; }
  uint8_t* buffer() const { return buffer_; }
  int size() const { return size_; }
  int capacity() const { return capacity_; }
  bool owns_buffer() const { return owns_buffer_; }

  // The file the bytes came from, for fault reports; an archive file's name when opened from one.
  const char* source_name() const { return source_name_ != nullptr ? source_name_ : "memory stream"; }
  void set_source_name(const char* name) { source_name_ = name; }

 private:
  struct ArchiveFileTag {};
  MemoryStream(ArchiveFileTag, int file_id);
  // Makes room for `end` bytes; returns how many bytes from the position may be written.
  int64_t RoomFor(int64_t end);

  uint32_t mode_ = 0;
  uint8_t* buffer_ = nullptr;
  int size_ = 0;
  int capacity_ = 0;
  int position_ = 0;
  bool owns_buffer_ = false;
  const char* source_name_ = nullptr;
};
