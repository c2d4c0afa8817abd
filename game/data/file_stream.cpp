/*
 * Wraps a C runtime file so that callers can read, write, seek and tell without checking for
 * errors themselves. Open turns the flags into an fopen mode, then tries a device path as given
 * and joins any other path to the first search root. That choice sets quit_on_error_, which later
 * decides whether QuitOnError ends the title when a read, write or seek has failed.
 */
#include "game/data/file_stream.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include "game/data/data_support.h"
#include "game/framework/guest_data.h"

namespace {

const char* FopenMode(int flags) {
  switch (flags) {
    case 0:
    case kFileRead: return guest_data::kFopenModeRead;
    case kFileWrite: return guest_data::kFopenModeWrite;
    case kFileReadWrite: return guest_data::kFopenModeReadWrite;
    case kFileAppend: return guest_data::kFopenModeAppend;
    default:
      // Values from 4 up with bit 0x10 set also create: 0x12 does, while 4 and 0x20 give no mode
      // and the open fails.
      if (flags == kFileCreateReadWrite || (flags >= 4 && (flags & 0x10) != 0)) {
        return guest_data::kFopenModeCreateReadWrite;
      }
      return nullptr;
  }
}

// Engine lock around a single runtime call.
struct EngineLockScope {
  EngineLockScope() { LockEngineForFile(); }
  ~EngineLockScope() { UnlockEngineForFile(); }
  EngineLockScope(const EngineLockScope&) = delete;
  EngineLockScope& operator=(const EngineLockScope&) = delete;
};

}  // namespace

FileStream::~FileStream() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  open_ = false;
}

void FileStream::Open(const char* path, int flags) {
  // A stream can be opened again: the earlier file is closed first, so its handle is not lost.
  Close();
  path_ = path;
  const char* mode = FopenMode(flags);
  if (std::strchr(path, ':') != nullptr) {
    quit_on_error_ = false;
    if (mode != nullptr) file_ = OpenRuntimeFile(path, mode);
  } else {
    quit_on_error_ = true;
    for (const char* root : FileSearchRoots()) {
      std::string full = root;
      if (!full.empty() && full.back() != '\\' && full.back() != '/') full += guest_data::kSearchRootSeparator;
      full += path;
      // Stands when the flags gave no mode and nothing was tried.
      int error = EINVAL;
      if (mode != nullptr) {
        EngineLockScope lock;
        // Cleared so that a stale code is not reported; if the open fails without setting one, the
        // message falls back to ENOENT.
        errno = 0;
        file_ = OpenRuntimeFile(full.c_str(), mode);
        error = errno;
      }
      if (file_ != nullptr) {
        path_ = full;
        break;
      }
      // The first root decides: a failed open ends the title.
      QuitOnGameFolderFault(full.c_str(), "cannot be opened (%s)", std::strerror(error != 0 ? error : ENOENT));
      break;
    }
    if (file_ == nullptr && FileSearchRoots().empty())
      QuitOnGameFolderFault(path, "no file search root to open it under");
  }
  open_ = file_ != nullptr;
}

void FileStream::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  open_ = false;
}

void FileStream::QuitOnError(const char* operation) {
  // A short read at the end of the file does not set ferror, so it passes here and a real error
  // does not.
  if (quit_on_error_ && file_ != nullptr && std::ferror(file_))
    QuitOnGameFolderFault(path_.c_str(), "%s error", operation);
}

int FileStream::Read(void* destination, int n) {
  if (file_ == nullptr || n <= 0) return 0;
  size_t got;
  {
    EngineLockScope lock;
    got = std::fread(destination, 1, static_cast<size_t>(n), file_);
  }
  // Called after the scope has ended, so the lock is already released if the title quits.
  QuitOnError("read");
  return static_cast<int>(got);
}

int FileStream::Write(const void* source, int n) {
  if (file_ == nullptr || n <= 0) return 0;
  size_t put;
  {
    EngineLockScope lock;
    put = std::fwrite(source, 1, static_cast<size_t>(n), file_);
  }
  QuitOnError("write");
  return static_cast<int>(put);
}

void FileStream::Seek(int offset, int origin) {
  if (file_ == nullptr) return;
  // An unknown origin becomes -1 and the seek is dropped, leaving the position as it was.
  const int whence = origin == kSeekSet ? SEEK_SET : origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : -1;
  if (whence < 0) return;
  {
    EngineLockScope lock;
    std::fseek(file_, offset, whence);
  }
  QuitOnError("seek");
}

int FileStream::Tell() {
  if (file_ == nullptr) return 0;
  const long position = std::ftell(file_);
  // Files of 2 GiB or more are outside the format.
  return position < 0 || position > INT_MAX ? -1 : static_cast<int>(position);
}

bool FileExists(const char* path) {
  FileStream stream(path, kFileRead);
  if (!stream.IsOpen()) return false;
  stream.Close();
  return true;
}
