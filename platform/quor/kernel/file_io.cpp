/*
 * Serves title files as numbered handles over C stdio streams. Title paths are turned into host
 * paths first; CreateFile then puts a stream in the handle table, where the read, write, flush and
 * close calls find it again. The table, the faults set by tests and the record of syncs share one
 * mutex, held for lookups and bookkeeping but not during stream I/O. For a file in a mounted
 * package the digest is checked when it is opened for reading, recorded when a handle that wrote
 * it closes, and carried along by a move.
 */
#include "platform/quor/kernel/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/file_digest.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_internal.h"
#include "platform/quor/kernel/xam.h"

namespace fs = std::filesystem;

namespace quor::kernel {
namespace {

// The object table counts up from 0x1000 in steps of 4, so it would take some 268 million objects
// before the two ranges of handles met.
constexpr Handle kFirstFileHandle = 0x40000000;

struct OpenFile {
  std::FILE* file = nullptr;
  std::string path;
  bool in_package = false;
  bool written = false;  // by this handle: its digest is recorded when it closes
};

struct Files {
  std::mutex mutex;
  std::map<Handle, OpenFile> open;
  Handle next = kFirstFileHandle;
  // Keyed by host path, not title path; an entry applies to every later open until ResetFiles
  // clears it.
  std::map<std::string, uint32_t> open_faults;
  std::map<std::string, uint32_t> read_faults;
  // Empty means no limit. A value is what all handles together may still write, and WriteFile
  // takes each write out of it.
  std::optional<uint64_t> writable_bytes;
  uint32_t sync_fault = 0;
  std::vector<std::string> syncs;
};

Files& F() {
  static Files files;
  return files;
}

// The host path of a title path; nothing for a device that is not there (an unmounted root).
std::optional<std::string> HostPath(const char* path) {
  if (path == nullptr || *path == '\0') return std::nullopt;
  std::string host = XamTranslateTitlePath(path);
  if (host.empty()) return std::nullopt;
  return host;
}

// A file of a mounted package: the storage device keeps its digest.
bool InPackage(const char* path) {
  const std::optional<std::string> mounted = ResolveMountedPath(path != nullptr ? path : "");
  return mounted && !mounted->empty();
}

// Reads errno, so it has to come straight after the failed call, before another library call can
// change it.
uint32_t ErrnoError(uint32_t fallback) {
  return errno == ENOENT ? kXamFileNotFound : errno == ENOSPC ? kXamDiskFull : fallback;
}

// fsync of an open descriptor, recorded; the error of a failure, or the fault a test set.
uint32_t SyncToDisk(int descriptor, const std::string& what) {
  {
    std::lock_guard lock(F().mutex);
    // Returned before the fsync, so a sync that fails this way is not listed in syncs. The lock
    // ends here too, so a slow disk does not hold up other threads' file calls.
    if (F().sync_fault != 0) return F().sync_fault;
  }
  if (::fsync(descriptor) != 0) return ErrnoError(kXamAccessDenied);
  std::lock_guard lock(F().mutex);
  F().syncs.push_back(what);
  return kXamSuccess;
}

// A rename changes the folder's entries, not the file, so the folder itself needs the fsync.
uint32_t SyncFolder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return ErrnoError(kXamAccessDenied);
  const uint32_t result = SyncToDisk(descriptor, "folder " + folder.string());
  ::close(descriptor);
  return result;
}

bool WrittenByAnOpenHandle(const std::string& host) {
  std::lock_guard lock(F().mutex);
  return std::any_of(F().open.begin(), F().open.end(),
                     [&](const auto& entry) { return entry.second.written && entry.second.path == host; });
}

}  // namespace

uint32_t CreateFile(const char* path, uint32_t access, uint32_t /*share_mode*/, uint32_t disposition,
                    uint32_t /*attributes*/, Handle* file) {
  if (file == nullptr) return kXamInvalidParameter;
  *file = kNullHandle;
  const std::optional<std::string> host = HostPath(path);
  if (!host) return kXamPathNotFound;
  {
    // Comes before the file is looked for, so a fault shows even on a path where nothing exists.
    std::lock_guard lock(F().mutex);
    auto fault = F().open_faults.find(*host);
    if (fault != F().open_faults.end()) return fault->second;
  }
  std::error_code ec;
  const bool exists = fs::is_regular_file(*host, ec);
  // Tested apart because fopen reports a missing folder as ENOENT too, which ErrnoError would turn
  // into file not found.
  if (!fs::is_directory(fs::path(*host).parent_path(), ec)) return kXamPathNotFound;
  const bool write = (access & kFileGenericWrite) != 0;
  const char* mode = nullptr;
  switch (disposition) {
    case kFileCreateNew:
      if (exists) return kXamAlreadyExists;
      mode = "w+b";
      break;
    case kFileCreateAlways: mode = "w+b"; break;
    case kFileOpenExisting:
      if (!exists) return kXamFileNotFound;
      mode = write ? "r+b" : "rb";
      break;
    // On a missing file this creates one even with read access alone; on an existing file it keeps
    // the contents and the access picks the mode.
    case kFileOpenAlways: mode = exists ? (write ? "r+b" : "rb") : "w+b"; break;
    default: return kXamInvalidParameter;
  }
  const bool in_package = InPackage(path);
  // Both w modes leave the file empty, so its old digest no longer counts: the check below is
  // skipped and the handle starts as written, which makes CloseFile record a digest even if no
  // write follows.
  const bool replaced = mode[0] == 'w';
  // A content file whose bytes are not the ones last written through the title was changed outside it
  // (while a handle of the title writes it, its digest is not yet its own).
  if (in_package && !replaced && (access & kFileGenericRead) != 0 && !WrittenByAnOpenHandle(*host) &&
      !MatchesDigest(*host))
    return kFileCorrupt;
  std::FILE* opened = std::fopen(host->c_str(), mode);
  if (opened == nullptr) return ErrnoError(kXamAccessDenied);
  std::lock_guard lock(F().mutex);
  // Counting up instead of reusing a closed number keeps a stale handle from naming a newer file.
  const Handle handle = F().next++;
  F().open[handle] = OpenFile{opened, *host, in_package, replaced};
  *file = handle;
  return kXamSuccess;
}

uint32_t ReadFile(Handle file, void* buffer, uint32_t size, uint32_t* read) {
  if (read != nullptr) *read = 0;
  std::FILE* stream = nullptr;
  {
    std::lock_guard lock(F().mutex);
    auto it = F().open.find(file);
    if (it == F().open.end()) return kStatusInvalidHandle;
    // Looked up on each read, so a fault set after the open still takes effect, on every handle of
    // that file.
    auto fault = F().read_faults.find(it->second.path);
    if (fault != F().read_faults.end()) return fault->second;
    stream = it->second.file;
  }
  if (buffer == nullptr && size > 0) return kXamInvalidParameter;
  const size_t got = size > 0 ? std::fread(buffer, 1, size, stream) : 0;
  if (read != nullptr) *read = static_cast<uint32_t>(got);
  // The end of the file is no error: asking for 100 bytes with 40 left succeeds with *read at 40,
  // and the next read succeeds with 0.
  return std::ferror(stream) ? kXamAccessDenied : kXamSuccess;
}

uint32_t WriteFile(Handle file, const void* buffer, uint32_t size, uint32_t* written) {
  if (written != nullptr) *written = 0;
  std::FILE* stream = nullptr;
  uint32_t allowed = size;
  {
    std::lock_guard lock(F().mutex);
    auto it = F().open.find(file);
    if (it == F().open.end()) return kStatusInvalidHandle;
    stream = it->second.file;
    if (size > 0) it->second.written = true;
    if (F().writable_bytes) {
      // With 10 bytes left, a write of 16 is cut to 10: those go to the file, *written becomes 10
      // and the result is kXamDiskFull. The next non-empty write gets 0 bytes.
      allowed = static_cast<uint32_t>(std::min<uint64_t>(size, *F().writable_bytes));
      *F().writable_bytes -= allowed;
    }
  }
  if (buffer == nullptr && size > 0) return kXamInvalidParameter;
  const size_t put = allowed > 0 ? std::fwrite(buffer, 1, allowed, stream) : 0;
  // Buffered bytes the disk refuses (full, or over a size limit) show only when they are flushed:
  // then none of this write is known to have arrived.
  if (std::fflush(stream) != 0) return ErrnoError(kXamAccessDenied);
  if (written != nullptr) *written = static_cast<uint32_t>(put);
  if (put < size) return allowed < size ? kXamDiskFull : ErrnoError(kXamAccessDenied);
  return kXamSuccess;
}

uint32_t FlushFileBuffers(Handle file) {
  std::FILE* stream = nullptr;
  std::string path;
  {
    std::lock_guard lock(F().mutex);
    auto it = F().open.find(file);
    if (it == F().open.end()) return kStatusInvalidHandle;
    stream = it->second.file;
    path = it->second.path;
  }
  // Must precede the fsync, which carries only what the host already has and would miss bytes
  // still in the stream's buffer.
  if (std::fflush(stream) != 0) return ErrnoError(kXamAccessDenied);
  return SyncToDisk(::fileno(stream), "file " + path);
}

uint32_t MoveFile(const char* from, const char* to, uint32_t flags) {
  const std::optional<std::string> source = HostPath(from), target = HostPath(to);
  if (!source || !target) return kXamPathNotFound;
  std::error_code ec;
  if (!fs::is_regular_file(*source, ec)) return kXamFileNotFound;
  // The digest goes with the file; meanwhile the target's accepts both, so a cut leaves either readable.
  const bool digested = InPackage(to);
  const DigestMove digest = digested ? PrepareDigestMove(*source, *target) : DigestMove{};
  fs::rename(*source, *target, ec);
  // Runs after a failed rename as well, since the target's digest file was already changed by the
  // first step.
  if (digested) FinishDigestMove(digest, *source, *target, !ec);
  // The file left the package for a place without digests; one left behind would be held against a
  // later file of the same name.
  if (!ec && !digested && InPackage(from)) ForgetDigest(*source);
  if (ec) return kXamAccessDenied;
  if ((flags & kMoveFileWriteThrough) == 0) return kXamSuccess;
  return SyncFolder(fs::path(*target).parent_path());
}

uint32_t DeleteFile(const char* path) {
  const std::optional<std::string> host = HostPath(path);
  if (!host) return kXamPathNotFound;
  std::error_code ec;
  if (!fs::remove(*host, ec)) return kXamFileNotFound;
  if (InPackage(path)) ForgetDigest(*host);
  return kXamSuccess;
}

bool CloseFile(Handle file) {
  OpenFile closed;
  {
    // Taking the entry out under the lock means that of two closes of one handle only the first
    // gets the stream; the other returns false.
    std::lock_guard lock(F().mutex);
    auto it = F().open.find(file);
    if (it == F().open.end()) return false;
    closed = it->second;
    F().open.erase(it);
  }
  std::fclose(closed.file);
  // Follows fclose, so that the digest is taken from the file's final bytes.
  if (closed.in_package && closed.written) RecordDigest(closed.path);
  return true;
}

void SetFileOpenFault(const std::string& path, uint32_t error) {
  std::lock_guard lock(F().mutex);
  F().open_faults[path] = error;
}

void SetFileReadFault(const std::string& path, uint32_t error) {
  std::lock_guard lock(F().mutex);
  F().read_faults[path] = error;
}

void FailWritesAfter(std::optional<uint64_t> bytes) {
  std::lock_guard lock(F().mutex);
  F().writable_bytes = bytes;
}

void FailDiskSyncs(uint32_t error) {
  std::lock_guard lock(F().mutex);
  F().sync_fault = error;
}

std::vector<std::string> DiskSyncs() {
  std::lock_guard lock(F().mutex);
  return F().syncs;
}

// Clears only what tests set or read: open handles stay valid and numbering goes on.
void ResetFiles() {
  std::lock_guard lock(F().mutex);
  F().open_faults.clear();
  F().read_faults.clear();
  F().writable_bytes.reset();
  F().sync_fault = 0;
  F().syncs.clear();
}

}  // namespace quor::kernel
