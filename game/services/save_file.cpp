/*
 * Reads a save file into its record and writes a record back, each through one heap buffer of the
 * caller's capacity. Reading passes the bytes to ParseSaveBytes, which checks the format word and
 * may mark the record corrupt. Writing serialises in memory first, puts the result in a temporary
 * file and moves that to the record's path as the last step, so an earlier failure leaves the old
 * file untouched.
 */
#include "game/services/save_file.h"

#include <string>

#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/sys/sys_storage.h"

namespace {

constexpr uint32_t kShareRead = 1;
constexpr uint32_t kNormalAttributes = 0x80;

// Other errors, a missing file among them, leave the flag at 0.
void MarkCorruptOn(SaveRecord* record, uint32_t error) {
  if (error == quor::kernel::kFileCorrupt || error == quor::kernel::kDiskCorrupt) record->corrupt = 1;
}

// The allocation may give null, so both users test bytes before they use it.
struct Buffer {
  explicit Buffer(int size) : bytes(static_cast<uint8_t*>(GameOperatorNew(static_cast<size_t>(size)))) {}
  ~Buffer() { GameOperatorDelete(bytes); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  uint8_t* bytes;
};

}  // namespace

void ReadSaveFile(SaveRecord* record, int capacity) {
  if (record == nullptr || capacity <= 0) return;
  // Cleared first, so that the flag tells of this read alone.
  record->corrupt = 0;
  const SysHandle file = Sys_CreateFile(record->path, quor::kernel::kFileGenericRead, kShareRead, nullptr,
                                        quor::kernel::kFileOpenExisting, kNormalAttributes, kSysNullHandle);
  if (file == kSysInvalidFileHandle) {
    MarkCorruptOn(record, Sys_GetLastError());
    return;
  }
  Buffer buffer(capacity);
  uint32_t read = 0;
  if (buffer.bytes == nullptr) {
    DbgPrint("Storage: out of memory reading \"%s\"", record->path);
  } else if (!Sys_ReadFile(file, buffer.bytes, static_cast<uint32_t>(capacity), &read, nullptr)) {
    MarkCorruptOn(record, Sys_GetLastError());
  } else {
    // Only the bytes the file held are parsed.
    ParseSaveBytes(*record, buffer.bytes, static_cast<int>(read));
  }
  Sys_CloseHandle(file);
}

bool WriteSaveFile(SaveRecord* record, int capacity) {
  if (record == nullptr || capacity <= 0) return false;
  record->corrupt = 0;
  // The whole file must fit the buffer before anything is filled in.
  const int64_t size = 4 + record->WrittenSize();
  // The 4 counts the format word. By the progress constants, 1396 fixed bytes leave 459292 for the
  // blobs.
  if (size > capacity) {
    DbgPrint("Storage: \"%s\" would take %lld bytes, more than %d; it is not written", record->path,
             static_cast<long long>(size), capacity);
    return false;
  }
  Buffer buffer(capacity);
  if (buffer.bytes == nullptr) {
    DbgPrint("Storage: out of memory writing \"%s\"", record->path);
    return false;
  }
  MemoryStream stream(kStreamWrite, capacity, buffer.bytes);
  WriteU32(stream, record->format);
  record->Write(stream);
  // Only the bytes produced go to the file, not the whole buffer.
  const uint32_t produced = static_cast<uint32_t>(stream.Tell());

  // The suffix is added to the full path, so the temporary file lies in the same folder as the
  // save.
  const std::string temporary = std::string(record->path) + guest_data::kSaveTempSuffix;
  const SysHandle file = Sys_CreateFile(temporary.c_str(), quor::kernel::kFileGenericWrite, 0, nullptr,
                                        quor::kernel::kFileCreateAlways, kNormalAttributes, kSysNullHandle);
  if (file == kSysInvalidFileHandle) {
    DbgPrint("Storage: \"%s\" cannot be created (error %u)", temporary.c_str(), Sys_GetLastError());
    return false;
  }
  uint32_t written = 0;
  // The new file is on the disk before it replaces the old one, so a power cut cannot leave a short save.
  const bool whole = Sys_WriteFile(file, buffer.bytes, produced, &written, nullptr) && written == produced &&
                     Sys_FlushFileBuffers(file);
  // Fetched before the handle is closed, since that call may change the last error.
  const uint32_t error = whole ? 0 : Sys_GetLastError();
  // The file was opened without sharing, so the handle must be closed before the file is deleted
  // or moved.
  Sys_CloseHandle(file);
  if (!whole) {
    DbgPrint("Storage: \"%s\" could not be written (error %u); the saved file is kept", record->path, error);
    Sys_DeleteFile(temporary.c_str());
    return false;
  }
  // Written through: the rename itself is on the disk when the call returns.
  if (!Sys_MoveFileEx(temporary.c_str(), record->path, kSysMoveFileWriteThrough)) {
    DbgPrint("Storage: \"%s\" could not replace the saved file (error %u)", temporary.c_str(), Sys_GetLastError());
    Sys_DeleteFile(temporary.c_str());
    return false;
  }
  return true;
}
