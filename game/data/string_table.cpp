/*
 * Reads the text files of one archive into arrays of strings, looks a string up by its 16-bit id,
 * and turns texts, integers and step counts into displayable characters. Loading asks the resource
 * cache for each file, and the cache is given TextFile_Load to parse the file's stream into a
 * record. The table holds only pointers to those records, so releasing one must also clear its
 * slot. The constructor publishes the table in a global that GetString and ReleaseTextFile work
 * through.
 */
#include "game/data/string_table.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"

namespace {

StringTable* g_string_table = nullptr;

// Two zero bytes, so that the empty text is terminated for an 8-bit and a 16-bit reader alike.
char kEmptyText[2] = {0, 0};

const char* StreamName(Stream* stream) {
  auto* memory = dynamic_cast<MemoryStream*>(stream);
  return memory != nullptr ? memory->source_name() : "text file";
}

}  // namespace

TextRecord::~TextRecord() { TextFile_Free(*this); }

// The file is a count byte, then for each string a length and that many bytes. Lengths up to 254
// take one byte; 255 announces a two-byte length, low byte first.
void TextFile_Load(TextRecord& record, Stream* stream) {
  record.string_count = 0;
  record.strings = nullptr;
  if (stream == nullptr) return;
  const char* name = StreamName(stream);
  uint8_t count_byte = 0;
  if (stream->Read(&count_byte, 1) != 1) {
    QuitOnDataFault(name, "text file without its count byte");
    return;
  }
  const int count = static_cast<int8_t>(count_byte);
  if (count < 0) {
    QuitOnDataFault(name, "text count byte 0x%02X is 128 or more", count_byte);
    return;
  }
  record.strings = static_cast<char**>(DataAlloc(sizeof(char*) * static_cast<size_t>(count > 0 ? count : 1)));
  if (record.strings == nullptr) return;
  for (int i = 0; i < count; ++i) {
    uint8_t length_byte = 0;
    // -1 and -2 mark a length byte or an extended length that could not be read.
    int length = -1;
    if (stream->Read(&length_byte, 1) == 1) {
      length = length_byte;
      if (length_byte == 255) {
        uint8_t extended[2];
        // Bytes 2C 01 give 0x012C, 300. Bytes 00 80 give -32768, which the message below turns
        // back into 32768 by adding 65536.
        length = stream->Read(extended, 2) == 2 ? static_cast<int16_t>(extended[0] | extended[1] << 8) : -2;
      }
    }
    if (length < 0) {
      if (length == -1 || length == -2) {
        QuitOnDataFault(name, "string %d of %d: its length runs past the end of the file", i, count);
      } else {
        QuitOnDataFault(name, "string %d of %d: extended length %d is 32768 or more", i, count, length + 65536);
      }
      return;
    }
    // Two NULs end the string; a third keeps a UTF-16 reader of an odd-length string inside the block.
    char* text = static_cast<char*>(DataAlloc(static_cast<size_t>(length) + 3));
    if (text == nullptr) return;
    const int got = length > 0 ? stream->Read(text, length) : 0;
    if (got != length) {
      DataFree(text);
      QuitOnDataFault(name, "string %d of %d: %d bytes run past the end of the file", i, count, length);
      return;
    }
    text[length] = text[length + 1] = text[length + 2] = 0;
    // A UTF-16 string holds no 0 byte before its terminator: high bytes of 0 are kept as 2.
    if (length >= 2 && static_cast<uint8_t>(text[0]) == 0xFF && static_cast<uint8_t>(text[1]) == 0xFE) {
      // With the FF FE mark at 0 and 1, the odd positions are the high bytes: "A", 41 00, is kept
      // as 41 02, and TextToWide undoes this.
      for (int k = 1; k < length; k += 2) {
        if (text[k] == 0) text[k] = 2;
      }
    }
    record.strings[i] = text;
    // Raised only once the slot is filled, so after an early return Get and TextFile_Free touch no
    // unset pointer.
    record.string_count = i + 1;
  }
}

// Leaves the record empty, so a second call does nothing; TextRecord_Destroy relies on this, as
// its delete runs the destructor, which frees again.
void TextFile_Free(TextRecord& record) {
  if (record.strings != nullptr) {
    for (int i = 0; i < record.string_count; ++i) DataFree(record.strings[i]);
    DataFree(record.strings);
  }
  record.strings = nullptr;
  record.string_count = 0;
}

void TextRecord_Destroy(TextRecord* record, int flags) {
  if (record->stream != nullptr) {
    record->stream->Close();
    record->stream = nullptr;
  }
  TextFile_Free(*record);
  if ((flags & 1) != 0) delete record;
}

StringTable::StringTable() { g_string_table = this; }

StringTable::~StringTable() {
  Unload();
  // A table constructed later may have taken the global over; it then stays in place.
  if (g_string_table == this) g_string_table = nullptr;
}

void StringTable::Load(int archive) {
  if (archive == archive_) return;
  if (ArchiveManager* manager = GetArchiveManager()) Load(archive, *manager);
}

void StringTable::Load(int archive, ArchiveManager& manager) {
  if (archive == archive_) return;
  Unload();
  const uint32_t file_count = manager.GetFileCount();
  int count = 0;
  for (uint32_t id = 0; id < file_count; ++id) {
    if (manager.GetFileArchive(static_cast<int>(id)) == archive) ++count;
  }
  files_ = static_cast<TextRecord**>(DataAlloc(sizeof(TextRecord*) * static_cast<size_t>(count > 0 ? count : 1)));
  if (files_ == nullptr) return;
  // Ascending file ids fix each file's position, which string ids depend on: files 12, 15 and 20
  // become 0, 1 and 2. A null record still takes its slot, so the files after it do not shift.
  for (uint32_t id = 0; id < file_count; ++id) {
    if (manager.GetFileArchive(static_cast<int>(id)) != archive) continue;
    files_[count_] = AcquireTextFile(manager, static_cast<int>(id), __FILE__, __LINE__);
    ++count_;
  }
  archive_ = archive;
}

void StringTable::Unload() {
  // The records stay cached with their counts; a later load of the same archive reads nothing.
  DataFree(files_);
  files_ = nullptr;
  count_ = 0;
}

TextRecord* StringTable::AcquireTextFile(ResourceCache& cache, int file_id, const char*, int) {
  return cache.Acquire<TextRecord>(file_id, [](TextRecord& record, Stream* stream) { TextFile_Load(record, stream); });
}

void StringTable::ReleaseTextFile(ResourceCache& cache, TextRecord* record, uint8_t release) {
  if (record == nullptr || release == 0) return;
  // The table forgets the file first, so that no later GetString reads the freed strings.
  if (g_string_table != nullptr)
    for (int32_t i = 0; i < g_string_table->count_; ++i)
      if (g_string_table->files_[i] == record) g_string_table->files_[i] = nullptr;
  cache.StoreRecord(record->file_id, nullptr);
  // Taken out before the record is deleted, and cleared there so that TextRecord_Destroy does not
  // close it; the cache closes it last.
  Stream* stream = record->stream;
  record->stream = nullptr;
  TextRecord_Destroy(record, 1);
  cache.CloseFile(stream);
}

// Id 0x0203 is string 3 of file 2; bits above 15 are ignored. The pointer belongs to the record
// and dies with it.
const char* StringTable::Get(uint32_t string_id) const {
  const uint32_t file = (string_id >> 8) & 0xFF;
  const uint32_t index = string_id & 0xFF;
  if (file >= static_cast<uint32_t>(count_) || files_[file] == nullptr) return kEmptyText;
  const TextRecord& record = *files_[file];
  if (index >= static_cast<uint32_t>(record.string_count)) return kEmptyText;
  return record.strings[index];
}

const char* GetString(uint32_t string_id) {
  return g_string_table != nullptr ? g_string_table->Get(string_id) : kEmptyText;
}

void TextToWide(char16_t* destination, size_t capacity, const char* source) {
  if (capacity == 0) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(source);
  const bool wide = bytes[0] == 0xFF && bytes[1] == 0xFE;
  size_t out = 0;
  // One place is held back for the terminator, so a capacity of 1 gives an empty text.
  for (size_t i = wide ? 2 : 0; out + 1 < capacity;) {
    char16_t c;
    if (wide) {
      const uint8_t high = bytes[i + 1] == 2 ? 0 : bytes[i + 1];
      c = static_cast<char16_t>(bytes[i] | high << 8);
      i += 2;
    } else {
      c = bytes[i++];
    }
    if (c == 0) break;
    destination[out++] = c;
  }
  destination[out] = 0;
}

void FormatIntegerWithSeparators(char* destination, size_t capacity, uint32_t value) {
  if (capacity == 0) return;
  uint32_t group = value % 1000;
  uint32_t rest = value / 1000;
  std::snprintf(destination, capacity, value >= 1000 ? guest_data::kGroupFormatLast : guest_data::kGroupFormatSingle,
                group);
  // Builds the number from the right: 1234567 starts as group 567, then 234 and finally 1 are put
  // in front. The format depends on whether more digits remain to the left.
  while (rest > 0) {
    // snprintf may not read from the buffer it writes, so the text so far is copied first.
    const std::string scratch = destination;
    group = rest % 1000;
    const uint32_t next = rest / 1000;
    std::snprintf(destination, capacity, rest >= 1000 ? guest_data::kGroupFormatInner : guest_data::kGroupFormatLeading,
                  group, scratch.c_str());
    rest = next;
  }
}

// Seconds, minutes and hundredths are computed as running totals and wrapped only when printed:
// 3725 seconds show as 5, their 62 minutes as 2. Hours are not wrapped.
void FormatTime(char* destination, size_t capacity, int32_t value) {
  if (capacity == 0) return;
  const float t = static_cast<float>(value);
  const float s = t * guest_data::kTimeBase60;
  const float m = s * guest_data::kTimeBase60;
  const float h = s * guest_data::kTimeHoursPerSecond;
  // fma rounds once, after the bias is added; a separate multiply and add could give another last
  // digit.
  const double f = std::fma(static_cast<double>(s), guest_data::kTimeHundredthsPerSecond, guest_data::kTimeHundredthsBias);
  const int32_t seconds = SaturateToInt32(s);
  const int32_t minutes = SaturateToInt32(m);
  const int32_t hours = SaturateToInt32(h);
  const int32_t hundredths = SaturateToInt32(f);
  std::snprintf(destination, capacity, guest_data::kTimeFormat, hours, minutes % 60, seconds % 60, hundredths % 100);
}
