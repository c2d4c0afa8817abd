#pragma once
// A saved file's record: the file's first word is the record's format number, the rest is what its
// Write produces and its Read consumes.

#include <cstdint>

class Stream;

class SaveRecord {
 public:
  explicit SaveRecord(uint32_t format_number) : format(format_number) {}
  SaveRecord(const SaveRecord&) = delete;
  SaveRecord& operator=(const SaveRecord&) = delete;
  virtual ~SaveRecord() = default;

  // The fields after the format word. False when the bytes do not hold a whole record; the record
  // is then unchanged.
  virtual bool Read(Stream& stream) = 0;
  virtual void Write(Stream& stream) = 0;
  // Copies format, corrupt flag and path.
  virtual void CopyFrom(const SaveRecord* other);
  // The bytes Write produces after the format word.
  virtual int64_t WrittenSize() const = 0;

  uint32_t format;
  char path[256] = {};
  uint8_t corrupt = 0;
};

// Parses a whole file's bytes into the record: the format word must be the record's and the rest a
// whole record, else the record is left unchanged and marked corrupt.
void ParseSaveBytes(SaveRecord& record, const uint8_t* bytes, int size);
