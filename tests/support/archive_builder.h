#pragma once
// Writes a game folder's index, names file and archives from a list of files, so that each test (and
// the sample game) makes exactly the files it needs.

#include <cstdint>
#include <string>
#include <vector>

namespace archive_builder {

using Bytes = std::vector<uint8_t>;

// Blob kinds: 0 stored, 1 LZMA, 2 and 3 empty (their bytes are skipped, never read).
enum BlobKind : uint32_t { kStored = 0, kLzma = 1, kEmpty2 = 2, kEmpty3 = 3 };
// Archive storage kinds: 0 stored, 1 LZMA as a whole; any other is an empty archive.
enum StorageKind : uint32_t { kStoredArchive = 0, kLzmaArchive = 1 };

// The game's LZMA stream: 5 property bytes, 8-byte little-endian unpacked size, then the data.
Bytes LzmaCompress(const Bytes& data, uint32_t preset = 6);

// A text file of the string table: count byte, then each string with its length (255 and a u16
// length for strings of 255 bytes or more).
Bytes TextFileBytes(const std::vector<Bytes>& strings);
Bytes TextFileBytes(const std::vector<std::string>& strings);

class ArchiveBuilder {
 public:
  // `archive_count` archives, all stored.
  explicit ArchiveBuilder(int archive_count = 1);

  void SetStorageKind(int archive, uint32_t kind);
  // The LZMA preset of compressed blobs and archives (0 fastest to 9).
  void SetLzmaPreset(uint32_t preset) { lzma_preset_ = preset; }
  // Appends a file to `archive` as its next blob; returns its file id.
  int Add(const std::string& name, const Bytes& bytes, uint32_t blob_kind = kStored, int archive = 0);
  int Add(const std::string& name, const std::string& text, uint32_t blob_kind = kStored, int archive = 0);
  // Gives the first file of that name (which must be added already) these bytes; its id, archive and place
  // stay.
  void Replace(const std::string& name, const Bytes& bytes);

  Bytes IndexBytes() const;
  Bytes NamesBytes() const;
  // The unpacked archive body, and the file as written (LZMA-packed for kind 1).
  Bytes ArchiveBody(int archive) const;
  Bytes ArchiveFile(int archive) const;

  // Writes "info.bar", the names file and every archive into `directory` (created when missing).
  bool Write(const std::string& directory) const;

  int file_count() const { return static_cast<int>(files_.size()); }
  // The files added to `archive` so far: the next one's position in it.
  int file_count(int archive) const { return static_cast<int>(blob_counts_.at(static_cast<size_t>(archive))); }
  // The bytes given for the file of that id.
  const Bytes& file_bytes(int id) const { return files_.at(static_cast<size_t>(id)).bytes; }
  // The id of the first file of that name added so far; -1 for none.
  int FindFile(const std::string& name) const;

 private:
  struct File {
    std::string name;
    Bytes bytes;
    uint32_t blob_kind;
    int archive;
    uint32_t ordinal;
  };
  std::vector<File> files_;
  std::vector<uint32_t> storage_kinds_;
  std::vector<uint32_t> blob_counts_;
  uint32_t lzma_preset_ = 6;
};

bool WriteFile(const std::string& path, const Bytes& bytes);
Bytes ReadFile(const std::string& path);

}  // namespace archive_builder
