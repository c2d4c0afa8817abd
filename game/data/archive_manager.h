#pragma once
// The game's read-only file system: the index, the names file and the numbered archives, each
// loaded whole on first use; and, as its base, the resource cache keyed by the same file ids.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/data/resource_cache.h"

struct ArchiveEntry {
  ResourceRecord* record = nullptr;
  uint32_t location = 0;     // bits 0-23 blob ordinal, bits 24-30 archive number
  int32_t blob_offset = -1;  // found by the first read
};

// Blob header: bits 0-29 data size, bits 30-31 kind.
enum : uint32_t { kBlobStored = 0, kBlobLzma = 1 };
inline constexpr uint32_t kBlobSizeMask = 0x3FFFFFFF;
// Archive word: the storage kind in bits 24-31.
enum : uint32_t { kArchiveStored = 0, kArchiveLzma = 1 };

// Name to file id, ordered as strcmp orders names; among equal names the highest id is kept.
using FileNameMap = std::map<std::string, int32_t, std::less<>>;

class ArchiveManager : public ResourceCache {
 public:
  ArchiveManager();
  ~ArchiveManager() override;

  void LoadIndex();
  // Each archive the index names is there and can be read (its first byte): a game folder without one
  // ends the title now, naming the file, rather than when a file of it is first read. The archives still
  // load on first use.
  void CheckArchives();
  void OpenArchive(int archive);
  // Makes `destination` hold the file's bytes: a stored file as a view into the loaded archive (valid
  // while the manager lives), an LZMA file decoded into an owned buffer.
  void ReadFile(MemoryStream& destination, int file_id);

  // -1 when there is none; a missing name is retried with its last '_' made '.', and so on.
  int FindFile(const char* name) const;
  // "" for an id without a name.
  const char* GetFileName(int file_id) const;
  uint32_t GetFileCount() const { return file_count_; }
  int GetFileArchive(int file_id) const;
  int GetArchiveCount() const { return archive_count_; }
  // "data000.bar" and so on: the archive's file in the game folder.
  static std::string ArchiveFileName(int archive);
  // The cached offset of the file's blob in its archive body; -1 before its first read.
  int32_t GetBlobOffset(int file_id) const;

  ResourceRecord* FindRecord(int file_id) override;
  Stream* OpenFile(int file_id) override;
  void CloseFile(Stream* stream) override;
  void StoreRecord(int file_id, ResourceRecord* record) override;

 protected:
  bool CheckFileId(int file_id) override;
  const char* DescribeFile(int file_id) override;

 private:
  void LoadNames();
  // The byte offset of the file's blob in its archive body, or -1 after a fault.
  int64_t LocateBlob(ArchiveEntry& entry, const MemoryStream& body, int archive, int file_id);

  uint32_t file_count_ = 0;
  std::unique_ptr<ArchiveEntry[]> entries_;
  int archive_count_ = 0;
  std::unique_ptr<uint32_t[]> archive_words_;
  std::unique_ptr<std::unique_ptr<MemoryStream>[]> archive_streams_;
  std::unique_ptr<std::recursive_mutex[]> archive_locks_;  // re-entrant, as critical sections are
  std::vector<std::string> names_;
  FileNameMap file_name_map_;
};

// The engine's archive manager.
ArchiveManager* GetArchiveManager();
