/*
 * Turns file ids and names into bytes read out of numbered archives. LoadIndex must run first: it
 * fills the tables and sets the two counts that bound ids and archive numbers, then loads the
 * names. A read goes from ReadFile, under the archive's own lock, to OpenArchive, which loads the
 * whole archive once, and on to LocateBlob, which walks the blob headers and caches the offset in
 * the file's entry. Faults go to QuitOnGameFolderFault, which may return, so the code after such a
 * call returns at once.
 */
#include "game/data/archive_manager.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "game/data/compression.h"
#include "game/data/data_support.h"
#include "game/data/file_stream.h"
#include "game/framework/guest_data.h"

namespace {

// Builds the value byte by byte, lowest first, so it works at unaligned positions and on a host of
// either byte order: 01 02 00 00 gives 0x201, or 513. The caller must already know that four bytes
// are there.
uint32_t LoadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A whole file read into an owned buffer; false (after ending the title) when it could not be.
bool ReadWholeFile(const char* name, MemoryStream& into) {
  FileStream file(name, kFileRead);
  if (!file.IsOpen()) return false;
  const int length = Stream::GetLength(file);
  if (length < 0) {
    QuitOnGameFolderFault(name, "its length cannot be taken");
    return false;
  }
  if (!into.Open(kStreamRead, length, nullptr)) {
    QuitOnGameFolderFault(name, "no memory for its %d bytes", length);
    return false;
  }
  const int got = into.FillFrom(file, length);
  // A partly filled buffer must not pass for a whole index or archive, so a short count is a fault
  // too.
  if (got != length) {
    QuitOnGameFolderFault(name, "read %d of its %d bytes", got, length);
    return false;
  }
  // OpenArchive hands a packed archive straight to the decoder, which starts at the stream's
  // position.
  into.Seek(0, kSeekSet);
  return true;
}

}  // namespace

ArchiveManager::ArchiveManager() = default;

ArchiveManager::~ArchiveManager() {
  // Records still cached are destroyed with the cache.
  for (uint32_t id = 0; id < file_count_; ++id) delete entries_[id].record;
}

void ArchiveManager::LoadIndex() {
  const char* index_name = guest_data::kIndexFileName;
  MemoryStream index;
  if (!ReadWholeFile(index_name, index)) return;
  const uint8_t* bytes = index.buffer();
  const int64_t length = index.size();
  if (length < 5) {
    QuitOnGameFolderFault(index_name, "%d bytes, shorter than its 5-byte header", index.size());
    return;
  }
  // Read as signed, so bytes 128 to 255 turn negative and are refused below. At most 127 archives
  // remain, which the 7-bit archive number in an entry's location can address.
  const int archive_count = static_cast<int8_t>(bytes[0]);
  const uint32_t file_count = LoadU32(bytes + 1);
  if (archive_count < 0) {
    QuitOnGameFolderFault(index_name, "archive count byte 0x%02X is 128 or more", bytes[0]);
    return;
  }
  // The two tables need 4 bytes per file and per archive: 3 files and 2 archives make 5 + 4 * 5 =
  // 25 bytes. The sum is taken in 64 bits because a huge file count would wrap in 32 and let a
  // short index through.
  if (5 + 4 * (static_cast<int64_t>(file_count) + archive_count) > length) {
    QuitOnGameFolderFault(index_name, "%d bytes are too few for %u files and %d archives", index.size(), file_count,
                          archive_count);
    return;
  }
  entries_ = std::make_unique<ArchiveEntry[]>(file_count);
  for (uint32_t id = 0; id < file_count; ++id) entries_[id].location = LoadU32(bytes + 5 + 4 * size_t{id});
  archive_words_ = std::make_unique<uint32_t[]>(static_cast<size_t>(archive_count));
  const uint8_t* words = bytes + 5 + 4 * size_t{file_count};
  for (int a = 0; a < archive_count; ++a) archive_words_[a] = LoadU32(words + 4 * a);
  // The slots start out null, which OpenArchive takes as not loaded yet.
  archive_streams_ = std::make_unique<std::unique_ptr<MemoryStream>[]>(static_cast<size_t>(archive_count));
  archive_locks_ = std::make_unique<std::recursive_mutex[]>(static_cast<size_t>(archive_count));
  // The counts are set once the tables they bound exist. If a first load faults above, both are
  // still 0 and the range checks turn down any id.
  file_count_ = file_count;
  archive_count_ = archive_count;
  LoadNames();
}

void ArchiveManager::LoadNames() {
  const char* names_name = guest_data::kNamesFileName;
  MemoryStream names;
  if (!ReadWholeFile(names_name, names)) return;
  const uint8_t* bytes = names.buffer();
  const int length = names.size();
  // First pass: count, and check every record lies inside the file.
  int count = 0;
  for (int position = 0; position < length; ++count) {
    const int name_length = static_cast<int8_t>(bytes[position]);
    if (name_length < 0) {
      QuitOnGameFolderFault(names_name, "record %d at offset %d has length byte 0x%02X (names are at most 127 bytes)",
                            count, position, bytes[position]);
      return;
    }
    // One byte goes to the length itself: with 10 bytes in the file and a record at offset 6, a
    // name of 3 bytes fits and one of 4 is a fault.
    if (name_length > length - position - 1) {
      QuitOnGameFolderFault(names_name, "record %d at offset %d needs %d bytes, past the end", count, position,
                            name_length);
      return;
    }
    position += 1 + name_length;
  }
  // Nothing is cleared until the whole file has passed the first pass, so a malformed one leaves
  // the names as they were and files can still be read by id.
  names_.clear();
  names_.reserve(static_cast<size_t>(count));
  file_name_map_.clear();
  // A name's id is its place in the file, counted from 0, so an empty name still uses up an id.
  // The bytes 03 61 62 63 hold "abc" and move the position on by 4.
  for (int position = 0, id = 0; position < length; ++id) {
    const int name_length = bytes[position];
    names_.emplace_back(reinterpret_cast<const char*>(bytes + position + 1), static_cast<size_t>(name_length));
    // Among equal names the highest id wins.
    file_name_map_[names_.back()] = id;
    position += 1 + name_length;
  }
}

void ArchiveManager::CheckArchives() {
  // The bound comes from the index, so before LoadIndex has succeeded this checks nothing.
  for (int archive = 0; archive < archive_count_; ++archive) {
    const std::string name = ArchiveFileName(archive);
    // The stream ends the title itself, with the file's path and the reason, when it cannot open or read.
    FileStream file(name.c_str(), kFileRead);
    if (!file.IsOpen()) return;
    // A byte short of the file's end is a read error, already reported: the first one ends the check.
    uint8_t first = 0;
    if (file.Read(&first, 1) != 1 && !file.AtEnd()) return;
  }
}

std::string ArchiveManager::ArchiveFileName(int archive) {
  char name[64];
  std::snprintf(name, sizeof name, guest_data::kArchiveNameFormat, archive);
  return name;
}

// Takes no lock itself: ReadFile holds the archive's lock around the call, which keeps two threads
// from loading one archive at the same time. Another caller must do the same.
void ArchiveManager::OpenArchive(int archive) {
  if (archive < 0 || archive >= archive_count_) {
    QuitOnGameFolderFault(guest_data::kIndexFileName, "archive %d is at or above the archive count %d", archive,
                          archive_count_);
    return;
  }
  if (archive_streams_[archive] != nullptr) return;
  const std::string name = ArchiveFileName(archive);
  // Archive streams are read-only: stored files point into their buffers, which must never move.
  auto body = std::make_unique<MemoryStream>();
  switch (archive_words_[archive] >> 24) {
    case kArchiveStored:
      if (!ReadWholeFile(name.c_str(), *body)) return;
      break;
    case kArchiveLzma: {
      MemoryStream packed;
      if (!ReadWholeFile(name.c_str(), packed)) return;
      if (packed.size() < kLzmaHeaderSize) {
        QuitOnGameFolderFault(name.c_str(), "%d bytes, shorter than the 13-byte LZMA header", packed.size());
        return;
      }
      // The size is taken from the archive's own LZMA header. The call puts the position back, so
      // the decoder below still begins at that header.
      uint32_t unpacked = GetPackedUnpackedSize(kCompressionLzma, packed, static_cast<uint32_t>(packed.size()));
      // Stream sizes are ints, so a size above INT_MAX is refused before the cast could make it
      // negative.
      if (unpacked > INT_MAX || !body->Open(kStreamRead, static_cast<int>(unpacked), nullptr)) {
        QuitOnGameFolderFault(name.c_str(), "no memory for its unpacked size of %u bytes", unpacked);
        return;
      }
      if (DecompressFromStream(kCompressionLzma, packed, static_cast<uint32_t>(packed.size()), body->buffer(),
                               &unpacked) != kCompressOk) {
        QuitOnGameFolderFault(name.c_str(), "the LZMA data does not decode to its %u bytes", unpacked);
        return;
      }
      break;
    }
    default:
      break;  // an unknown kind is an empty archive
  }
  body->set_source_name(nullptr);
  // Published last: a return above leaves the slot null, so ReadFile gives up on this file and the
  // next read tries the load again.
  archive_streams_[archive] = std::move(body);
}

// An entry holds the blob's ordinal, not its offset, so the first read has to step over the blobs
// before it. The result is written to the entry, so the caller must hold the archive's lock.
int64_t ArchiveManager::LocateBlob(ArchiveEntry& entry, const MemoryStream& body, int archive, int file_id) {
  if (entry.blob_offset >= 0) return entry.blob_offset;
  const uint8_t* bytes = body.buffer();
  const int64_t size = body.size();
  const uint32_t ordinal = entry.location & 0xFFFFFF;
  // The body's first 4 bytes are stepped over, so blob 0 has its header at offset 4. The position
  // is 64-bit because adding a size of up to 30 bits could overflow an int.
  int64_t position = 4;
  // Every blob takes at least 4 bytes, so the walk ends within the body.
  for (uint32_t k = 0; k < ordinal; ++k) {
    if (position + 4 > size) {
      QuitOnGameFolderFault(ArchiveFileName(archive).c_str(),
                            "file %d (\"%s\") is blob %u, but the archive ends after %u blobs", file_id,
                            GetFileName(file_id), ordinal, k);
      return -1;
    }
    const uint32_t header = LoadU32(bytes + position);
    // Kinds other than stored carry a second 4-byte word after the header. With a stored blob of
    // 10 bytes and then an LZMA blob of 20, the position goes from 4 to 18 to 46, where blob 2
    // starts.
    position += 4 + (header & kBlobSizeMask) + ((header >> 30) != kBlobStored ? 4 : 0);
  }
  // This proves that the header can be read; whether the data fits is left to ReadFile.
  if (position + 4 > size) {
    QuitOnGameFolderFault(ArchiveFileName(archive).c_str(),
                          "file %d (\"%s\") is blob %u, but the archive ends before it", file_id, GetFileName(file_id),
                          ordinal);
    return -1;
  }
  entry.blob_offset = static_cast<int32_t>(position);
  return position;
}

void ArchiveManager::ReadFile(MemoryStream& destination, int file_id) {
  if (!CheckFileId(file_id)) return;
  // Named first: a reader that finds the stream empty after a failed read still names the file.
  destination.set_source_name(GetFileName(file_id));
  ArchiveEntry& entry = entries_[static_cast<uint32_t>(file_id)];
  // Bit 31 of the location is masked off and has no effect on the lookup.
  const int archive = static_cast<int>((entry.location >> 24) & 0x7F);
  if (archive >= archive_count_) {
    QuitOnGameFolderFault(guest_data::kIndexFileName,
                          "file %d (\"%s\") lies in archive %d, at or above the archive count %d", file_id,
                          GetFileName(file_id), archive, archive_count_);
    return;
  }
  // Held to the end of the read, since both the archive's slot and the entry's cached offset may
  // be written on the way.
  std::lock_guard<std::recursive_mutex> lock(archive_locks_[archive]);
  OpenArchive(archive);
  const MemoryStream* body = archive_streams_[archive].get();
  if (body == nullptr) return;
  const int64_t offset = LocateBlob(entry, *body, archive, file_id);
  if (offset < 0) return;
  const uint8_t* bytes = body->buffer();
  const int64_t size = body->size();
  const uint32_t header = LoadU32(bytes + offset);
  const uint32_t data_size = header & kBlobSizeMask;
  const uint32_t kind = header >> 30;
  const int64_t data_offset = offset + (kind == kBlobStored ? 4 : 8);
  // Checked before either kind touches the data. The sum is 64-bit, so a large size cannot wrap
  // around to a small offset.
  if (data_offset + data_size > size) {
    QuitOnGameFolderFault(ArchiveFileName(archive).c_str(),
                          "file %d (\"%s\"): blob of %u bytes at offset %lld runs past the end", file_id,
                          GetFileName(file_id), data_size, static_cast<long long>(offset));
    return;
  }
  if (kind == kBlobStored) {
    destination.Open(kStreamRead, static_cast<int>(data_size), bytes + data_offset);
  } else if (kind == kBlobLzma) {
    // The blob's second word gives the unpacked size that sets the buffer; the decoder must then
    // fill exactly that many bytes.
    uint32_t unpacked = LoadU32(bytes + offset + 4);
    if (unpacked > INT_MAX || !destination.Open(kStreamReadWrite, static_cast<int>(unpacked), nullptr)) {
      QuitOnGameFolderFault(ArchiveFileName(archive).c_str(),
                            "file %d (\"%s\"): no memory for its unpacked size of %u bytes", file_id,
                            GetFileName(file_id), unpacked);
      return;
    }
    // A view over the packed bytes inside the archive. They begin with their own 13-byte LZMA
    // header, which data_size includes.
    MemoryStream packed(kStreamRead, static_cast<int>(data_size), bytes + data_offset);
    if (DecompressFromStream(kCompressionLzma, packed, data_size, destination.buffer(), &unpacked) != kCompressOk) {
      // Closed before the fault is raised, so that a caller who carries on does not take
      // half-decoded bytes for the file.
      destination.Close();
      QuitOnGameFolderFault(ArchiveFileName(archive).c_str(),
                            "file %d (\"%s\"): the LZMA data does not decode to its %u bytes", file_id,
                            GetFileName(file_id), unpacked);
      return;
    }
  } else {
    return;  // kinds 2 and 3 are empty: the destination stays as it was
  }
}

// Tries the name as given, then turns underscores into dots from the right: "a_b_c" is looked up
// as is, then as "a_b.c", then as "a.b.c", and then gives -1. Each round uses up one underscore,
// so the loop ends.
int ArchiveManager::FindFile(const char* name) const {
  if (name == nullptr) return -1;
  std::string working = name;
  while (true) {
    auto found = file_name_map_.find(working);
    if (found != file_name_map_.end()) return found->second;
    const size_t underscore = working.rfind('_');
    if (underscore == std::string::npos) return -1;
    working[underscore] = '.';
  }
}

// Bounded by the names read rather than by the file count, as the two come from different files
// and may disagree. The pointer is into names_ and dies when the names are loaded again.
const char* ArchiveManager::GetFileName(int file_id) const {
  if (file_id < 0 || static_cast<size_t>(file_id) >= names_.size()) return "";
  return names_[static_cast<size_t>(file_id)].c_str();
}

// The number is given as the index has it, not checked against the archive count; ReadFile makes
// that check itself.
int ArchiveManager::GetFileArchive(int file_id) const {
  if (file_id < 0 || static_cast<uint32_t>(file_id) >= file_count_) return -1;
  return static_cast<int>((entries_[static_cast<uint32_t>(file_id)].location >> 24) & 0x7F);
}

int32_t ArchiveManager::GetBlobOffset(int file_id) const {
  if (file_id < 0 || static_cast<uint32_t>(file_id) >= file_count_) return -1;
  return entries_[static_cast<uint32_t>(file_id)].blob_offset;
}

bool ArchiveManager::CheckFileId(int file_id) {
  if (file_id >= 0 && static_cast<uint32_t>(file_id) < file_count_) return true;
  QuitOnGameFolderFault(guest_data::kIndexFileName, "file id %d is at or above the file count %u", file_id,
                        file_count_);
  return false;
}

// An id without a name is blamed on the index file, so a fault message still names a real file.
const char* ArchiveManager::DescribeFile(int file_id) {
  const char* name = GetFileName(file_id);
  return name[0] != '\0' ? name : guest_data::kIndexFileName;
}

// An id out of range gives null quietly, the same answer as a file with no record yet, where
// CheckFileId would raise a fault.
ResourceRecord* ArchiveManager::FindRecord(int file_id) {
  if (file_id < 0 || static_cast<uint32_t>(file_id) >= file_count_) return nullptr;
  return entries_[static_cast<uint32_t>(file_id)].record;
}

// Null means that the stream could not be allocated. A failed read still gives a stream, so the
// caller must look at its contents, and must hand it back through CloseFile in either case.
Stream* ArchiveManager::OpenFile(int file_id) {
  std::unique_ptr<MemoryStream> stream(new (std::nothrow) MemoryStream());
  if (stream != nullptr) ReadFile(*stream, file_id);
  return stream.release();
}

void ArchiveManager::CloseFile(Stream* stream) { delete stream; }

// The slot's earlier record is overwritten without being deleted, so the caller must have dealt
// with it. Whatever a slot holds at the end is deleted by the destructor.
void ArchiveManager::StoreRecord(int file_id, ResourceRecord* record) {
  if (file_id < 0 || static_cast<uint32_t>(file_id) >= file_count_) return;
  entries_[static_cast<uint32_t>(file_id)].record = record;
}
