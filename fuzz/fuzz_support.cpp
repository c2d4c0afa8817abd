// The framework's part of the data-file code, for fuzzing: plain allocation, no engine lock, one
// private search root, and a quit that only returns.
#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"

// Backs the data code's hooks with the C library and gives the process one temporary folder, which
// WriteFolderFile fills and FileSearchRoots reports. Targets write their files before a manager
// loads its index from them.
void* DataAlloc(size_t n) { return std::malloc(n); }
void DataFree(void* block) { std::free(block); }
void LockEngineForFile() {}
void UnlockEngineForFile() {}
std::vector<const char*> FileSearchRoots() { return {fuzz::Folder().c_str()}; }
namespace {
// Borrowed, not owned: a target that sets a manager must clear it before that manager is
// destroyed.
ArchiveManager* archive_manager = nullptr;
}  // namespace
ArchiveManager* GetArchiveManager() { return archive_manager; }
std::FILE* OpenRuntimeFile(const char* path, const char* mode) { return std::fopen(path, mode); }
void DataLog(const char*, ...) {}
std::string GameFolderPath(const char* name) { return name; }
void QuitOnDataFault(const char*, const char*, ...) {}
void QuitOnGameFolderFault(const char*, const char*, ...) {}

namespace fuzz {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvandel-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  // Registered once folder is built, so at exit this handler runs before folder's destructor and
  // can still read the path.
  static const bool cleaned = [] {
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    });
    return true;
  }();
  (void)cleaned;
  return folder;
}

void SetArchiveManager(ArchiveManager* manager) { archive_manager = manager; }

void WriteFolderFile(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Folder() + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  // Empty input skips the write, but the open has already created or truncated the file, so
  // nothing from an earlier run remains.
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

}  // namespace fuzz
