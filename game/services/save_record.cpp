#include "game/services/save_record.h"

#include <cstring>

#include "game/data/memory_stream.h"

void SaveRecord::CopyFrom(const SaveRecord* other) {
  if (other == nullptr || other == this) return;
  format = other->format;
  corrupt = other->corrupt;
  std::memcpy(path, other->path, sizeof path);
  path[sizeof path - 1] = '\0';
}

void ParseSaveBytes(SaveRecord& record, const uint8_t* bytes, int size) {
  // The stream covers the bytes of the file only, so no read goes beyond them.
  if (bytes == nullptr || size < 4) {
    record.corrupt = 1;
    return;
  }
  MemoryStream stream(kStreamRead, size, bytes);
  if (ReadU32(stream) != record.format || !record.Read(stream)) record.corrupt = 1;
}
