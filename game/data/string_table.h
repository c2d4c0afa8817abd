#pragma once
// The texts of the current language: one archive per language, every file of it a text file, and
// a text addressed by a 16-bit string id (bits 8-15 the file's position in the archive, bits 0-7
// the string in that file).

#include <cstddef>
#include <cstdint>

#include "game/data/resource_cache.h"

class ArchiveManager;

// The text kind of resource record.
struct TextRecord : ResourceRecord {
  ~TextRecord() override;

  int32_t string_count = 0;
  char** strings = nullptr;  // each string_count bytes long + two NULs
};

// Reads a text file; a malformed one ends the title, keeping the strings read before the fault.
void TextFile_Load(TextRecord& record, Stream* stream);
void TextFile_Free(TextRecord& record);
void TextRecord_Destroy(TextRecord* record, int flags);

class StringTable {
 public:
  StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;
  virtual ~StringTable();

  // Makes the texts of `archive` current, from the engine's archive manager.
  void Load(int archive);
  void Load(int archive, ArchiveManager& manager);
  void Unload();

  static TextRecord* AcquireTextFile(ResourceCache& cache, int file_id, const char* source_file, int line);
  static void ReleaseTextFile(ResourceCache& cache, TextRecord* record, uint8_t release);

  // The string's bytes; "" for an id outside the loaded files.
  const char* Get(uint32_t string_id) const;
  int count() const { return count_; }
  int archive() const { return archive_; }

 private:
  TextRecord** files_ = nullptr;
  int32_t count_ = 0;
  int32_t archive_ = -1;
};

// Through the process-wide string table.
const char* GetString(uint32_t string_id);

// A table text (8-bit, or UTF-16 as loaded) to 16-bit characters with a terminator, cut to
// `capacity` characters including it.
void TextToWide(char16_t* destination, size_t capacity, const char* source);
// Groups of three digits with the separator of the group formats.
void FormatIntegerWithSeparators(char* destination, size_t capacity, uint32_t value);
// A count of steps as hours, minutes, seconds and hundredths.
void FormatTime(char* destination, size_t capacity, int32_t value);
