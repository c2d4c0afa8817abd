#pragma once
// A stream over a runtime-library file: the archive index and archives, and save data.

#include <cstdio>
#include <string>

#include "game/data/stream.h"

// Open flags; the game reads every file with kFileRead.
enum : int { kFileRead = 1, kFileWrite = 2, kFileReadWrite = 3, kFileCreateReadWrite = 8, kFileAppend = 10 };

class FileStream : public Stream {
 public:
  FileStream() = default;
  FileStream(const char* path, int flags) { Open(path, flags); }
  ~FileStream() override;

  // A path with ':' is a device path (save data) and is opened as given; its failure is the caller's to
  // test. Any other path is opened under the file search roots, and a failure there ends the title.
  void Open(const char* path, int flags);
  void Close() override;
  int Read(void* destination, int n) override;
  int Write(const void* source, int n) override;
  void Seek(int offset, int origin) override;
  int Tell() override;

  const std::string& path() const { return path_; }
  // Whether a read stopped at the file's end (and not on an error).
  bool AtEnd() const { return file_ != nullptr && std::feof(file_) != 0; }

 private:
  void QuitOnError(const char* operation);

  std::FILE* file_ = nullptr;
  bool quit_on_error_ = false;
  std::string path_;
};

bool FileExists(const char* path);
