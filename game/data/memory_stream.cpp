/*
 * Reads and writes through one position over a block that is either owned, and can grow, or
 * wrapped, and cannot. Open decides which; Write and FillFrom both ask RoomFor how much they may
 * copy, and RoomFor calls Reserve to replace an owned block by a larger one. Reads stop at the
 * size, writes at the capacity, and a write that ends past the size moves the size along.
 */
#include "game/data/memory_stream.h"

#include <climits>
#include <cstring>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"

MemoryStream::MemoryStream(uint32_t mode, int size, const void* data) { Open(mode, size, data); }

// The manager fills the stream itself; without a manager it stays in its default state, empty and
// owning nothing.
MemoryStream::MemoryStream(ArchiveFileTag, int file_id) {
  if (ArchiveManager* manager = GetArchiveManager()) manager->ReadFile(*this, file_id);
}

// The result is built directly in the caller's object, so no second stream ever holds the same
// owned pointer and frees it again.
MemoryStream MemoryStream::OpenArchiveFile(int file_id) { return MemoryStream(ArchiveFileTag{}, file_id); }

MemoryStream::~MemoryStream() {
  if (owns_buffer_) DataFree(buffer_);
  buffer_ = nullptr;
  size_ = capacity_ = 0;
  open_ = false;
}

bool MemoryStream::Open(uint32_t mode, int size, const void* data) {
  Close();
  mode_ = mode;
  position_ = 0;
  if (size < 0) size = 0;
  bool ok = true;
  if (data != nullptr) {
    // Wrapped blocks are never written through (the game only writes to owning streams).
    buffer_ = static_cast<uint8_t*>(const_cast<void*>(data));
    size_ = capacity_ = size;
    owns_buffer_ = false;
  } else {
    // A block wrapped or released before is not this stream's to grow or free.
    if (!owns_buffer_) {
      buffer_ = nullptr;
      capacity_ = 0;
    }
    size_ = 0;
    owns_buffer_ = true;
    // The size is 0 at this point, so Reserve copies nothing. A request for 0 bytes succeeds
    // without allocating and leaves the buffer null until a write needs room.
    ok = Reserve(size);
    size_ = ok ? size : 0;
  }
  open_ = true;
  return ok;
}

// A wrapped or released block keeps its pointer and sizes here; only an owned one is freed and
// forgotten.
void MemoryStream::Close() {
  if (owns_buffer_) {
    DataFree(buffer_);
    buffer_ = nullptr;
    size_ = capacity_ = 0;
  }
  open_ = false;
}

bool MemoryStream::Reserve(int n) {
  if (n <= capacity_) return true;
  if (!owns_buffer_) return false;
  // Rounded in 64 bits so that a request near INT_MAX cannot overflow before the next check turns
  // it down: 1 gives 1024, 1025 gives 2048.
  const int64_t rounded = n <= 0 ? 1024 : (static_cast<int64_t>(n) + 1023) / 1024 * 1024;
  if (rounded > INT_MAX) return false;
  auto* grown = static_cast<uint8_t*>(DataAlloc(static_cast<size_t>(rounded)));
  if (grown == nullptr) return false;
  if (size_ > 0) std::memcpy(grown, buffer_, static_cast<size_t>(size_));
  DataFree(buffer_);
  buffer_ = grown;
  capacity_ = static_cast<int>(rounded);
  return true;
}

int MemoryStream::Read(void* destination, int n) {
  if (n <= 0 || position_ >= size_) return 0;
  if (n > size_ - position_) n = size_ - position_;
  std::memcpy(destination, buffer_ + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

// For a wrapped block of 100 bytes at position 90 with 20 more wanted, end is 110, Reserve refuses
// and 10 is returned.
int64_t MemoryStream::RoomFor(int64_t end) {
  if (end > capacity_ && (end > INT_MAX || !Reserve(static_cast<int>(end)))) {
    // A wrapped block, or no memory: only what fits is taken.
    return capacity_ - position_;
  }
  return end - position_;
}

int MemoryStream::Write(const void* source, int n) {
  if (n <= 0 || position_ > capacity_) return 0;
  const int count = static_cast<int>(RoomFor(static_cast<int64_t>(position_) + n));
  if (count <= 0) return 0;
  std::memcpy(buffer_ + position_, source, static_cast<size_t>(count));
  position_ += count;
  if (position_ > size_) size_ = position_;
  return count;
}

int MemoryStream::FillFrom(Stream& source, int n) {
  if (n <= 0 || position_ > capacity_) return 0;
  const int room = static_cast<int>(RoomFor(static_cast<int64_t>(position_) + n));
  if (room <= 0) return 0;
  // Only the bytes that arrived count: a short source never leaves undefined bytes inside the size.
  const int got = source.Read(buffer_ + position_, room);
  if (got <= 0) return 0;
  position_ += got;
  if (position_ > size_) size_ = position_;
  return got;
}

void MemoryStream::Seek(int offset, int origin) {
  int64_t target;
  switch (origin) {
    case kSeekSet: target = offset; break;
    case kSeekCurrent: target = static_cast<int64_t>(position_) + offset; break;
    case kSeekEnd: target = static_cast<int64_t>(size_) + offset; break;
    default: return;
  }
  if (target < 0) {
    position_ = 0;
  } else if (target <= size_) {
    position_ = static_cast<int>(target);
  } else if (owns_buffer_ && (mode_ & kStreamWrite) != 0) {
    // Only the capacity grows; the position stops at the size, so no unwritten gap comes to lie
    // inside the stream.
    if (target <= INT_MAX) Reserve(static_cast<int>(target));
    position_ = size_;
  }
}

// The pointer aims into the stream's block, so with an owned block it is valid only until the
// stream grows, closes or is destroyed.
const uint8_t* MemoryStream::ReadInPlace(int n) {
  if (n < 0 || n > size_ - position_) return nullptr;
  position_ += n;
  return buffer_ + position_ - n;
}

// The stream keeps the pointer and sizes and can still read the block, but no longer grows or
// frees it.
uint8_t* MemoryStream::ReleaseBuffer() {
  owns_buffer_ = false;
  return buffer_;
}

void MemoryStream::ReadShortString(char** out) {
  const int left = size_ - position_;
  // The byte is taken as signed, so 128 to 255 come out negative and are refused. With 5 bytes
  // left the longest valid string has 4.
  const int length = left > 0 ? static_cast<int8_t>(buffer_[position_]) : -1;
  if (left <= 0 || length < 0 || length > left - 1) {
    if (left <= 0) {
      QuitOnDataFault(source_name(), "short string past the end of the file at offset %d", position_);
    } else if (length < 0) {
      QuitOnDataFault(source_name(), "short string length %u at offset %d (at most 127)",
                      static_cast<unsigned>(buffer_[position_]), position_);
    } else {
      QuitOnDataFault(source_name(), "short string of %d bytes at offset %d runs past the end", length, position_);
    }
    // Nothing further is read from a malformed stream.
    position_ = size_;
    // The caller frees the result, so the fallback is an allocated block and not a literal.
    char* empty = static_cast<char*>(DataAlloc(1));
    if (empty != nullptr) empty[0] = '\0';
    *out = empty;
    return;
  }
  char* text = static_cast<char*>(DataAlloc(static_cast<size_t>(length) + 1));
  if (text != nullptr) {
    std::memcpy(text, buffer_ + position_ + 1, static_cast<size_t>(length));
    text[length] = '\0';
  }
  *out = text;
  // Steps over the string even when its copy could not be allocated, so the next field is read
  // from the right place.
  position_ += length + 1;
}
