/*
 * Holds a player's progress: a table of statistics plus one optional data blob per row, with
 * loading, saving, copying and totals. The record owns its blobs, and they are replaced through
 * SetRowBlob, which frees the old one. Read, Write and WrittenSize describe the same layout and
 * have to change together: two words, the big-endian table, a size word and blob for each row,
 * then the mask of uploaded rows.
 */
#include "game/services/progress_data.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "game/data/stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/storage_support.h"

namespace {

struct BlobDeleter {
  // Blobs come from GameOperatorNew, so they must go back through the matching delete.
  void operator()(uint8_t* block) const { GameOperatorDelete(block); }
};
using Blob = std::unique_ptr<uint8_t, BlobDeleter>;

// Returns null when the allocation fails; the caller owns the copy and passes a size above zero.
uint8_t* CopyBlob(const uint8_t* data, int32_t size) {
  auto* copy = static_cast<uint8_t*>(GameOperatorNew(static_cast<size_t>(size)));
  if (copy != nullptr) std::memcpy(copy, data, static_cast<size_t>(size));
  return copy;
}

uint32_t BigEndian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

}  // namespace

ProgressData::ProgressData() : SaveRecord(kFormat) {}

ProgressData::~ProgressData() {
  // Setting a null blob frees the old one; nothing is published from a record being destroyed.
  for (int row = 0; row < kRows; ++row) SetRowBlob(row, nullptr, 0, false);
}

bool ProgressData::Read(Stream& stream) {
  // Everything is read and checked before the record changes: the file is the player's, and a
  // short or malformed one must leave the record as it was.
  const int length = Stream::GetLength(stream);
  int remaining = length - stream.Tell();
  if (remaining < kFixedBytes - 4) return false;
  const uint32_t header = ReadU32(stream);
  const uint32_t saved = ReadU32(stream);
  uint8_t table_bytes[kTableBytes];
  if (stream.Read(table_bytes, kTableBytes) != kTableBytes) return false;
  remaining -= 8 + kTableBytes;
  // Owns the blobs until the whole file has passed, so every early return frees those already
  // read.
  Blob read_blobs[kRows];
  int32_t sizes[kRows] = {};
  for (int row = 0; row < kRows; ++row) {
    // Room for this size word, the ones after it and the mask.
    const int fixed_after = (kRows - row) * 4 + 4;
    if (remaining < fixed_after) return false;
    const uint32_t size = ReadU32(stream);
    remaining -= 4;
    // The blob may not eat into the later size words or the mask. On the last row with 108 bytes
    // left, the size word leaves 104 and the blob may take 100. The check above keeps the
    // difference from going negative before the unsigned compare.
    if (size > static_cast<uint32_t>(remaining - (fixed_after - 4)) || size > static_cast<uint32_t>(kMaxBlobBytes))
      return false;
    if (size == 0) continue;
    read_blobs[row].reset(static_cast<uint8_t*>(GameOperatorNew(size)));
    if (!read_blobs[row] || stream.Read(read_blobs[row].get(), static_cast<int>(size)) != static_cast<int>(size))
      return false;
    sizes[row] = static_cast<int32_t>(size);
    remaining -= static_cast<int>(size);
  }
  if (remaining < 4) return false;
  const uint32_t mask = ReadU32(stream);

  // Nothing below can fail, so the record changes as a whole.
  header_word = header;
  saved_slot = static_cast<int32_t>(saved);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      table[row][column] = BigEndian(table_bytes + (row * kColumns + column) * 4);
  // A row without a blob in the file has none after the read (no stale checkpoint stays behind).
  for (int row = 0; row < kRows; ++row) SetRowBlob(row, read_blobs[row].release(), sizes[row], false);
  uploaded_rows = mask;
  return true;
}

void ProgressData::Write(Stream& stream) {
  WriteU32(stream, header_word);
  WriteU32(stream, static_cast<uint32_t>(saved_slot));
  uint8_t table_bytes[kTableBytes];
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      // Most significant byte first, whatever the host's order: 0x01020304 is stored as 01 02 03
      // 04.
      uint8_t* p = table_bytes + (row * kColumns + column) * 4;
      const uint32_t value = table[row][column];
      p[0] = static_cast<uint8_t>(value >> 24);
      p[1] = static_cast<uint8_t>(value >> 16);
      p[2] = static_cast<uint8_t>(value >> 8);
      p[3] = static_cast<uint8_t>(value);
    }
  }
  stream.Write(table_bytes, kTableBytes);
  for (int row = 0; row < kRows; ++row) {
    // A missing or empty blob is written as size 0 with no bytes, which Read takes as no blob.
    const int32_t size = blobs[row] != nullptr && blob_sizes[row] > 0 ? blob_sizes[row] : 0;
    WriteU32(stream, static_cast<uint32_t>(size));
    if (size > 0) stream.Write(blobs[row], size);
  }
  WriteU32(stream, uploaded_rows);
}

int64_t ProgressData::WrittenSize() const {
  int64_t size = kFixedBytes - 4;
  for (int row = 0; row < kRows; ++row)
    if (blobs[row] != nullptr && blob_sizes[row] > 0) size += blob_sizes[row];
  return size;
}

void ProgressData::CopyFrom(const SaveRecord* other) {
  if (other == nullptr || other == this) return;
  // The base part is copied even when the other record turns out to be of another type.
  SaveRecord::CopyFrom(other);
  const auto* source = dynamic_cast<const ProgressData*>(other);
  if (source == nullptr) return;
  slot = source->slot;
  saved_slot = source->saved_slot;
  header_word = source->header_word;
  uploaded_rows = source->uploaded_rows;
  load_count = source->load_count;
  std::memcpy(table, source->table, sizeof table);
  for (int row = 0; row < kRows; ++row) {
    // A source row without a blob is passed over, so this record's own blob stays there.
    if (source->blobs[row] == nullptr || source->blob_sizes[row] <= 0) continue;
    uint8_t* copy = CopyBlob(source->blobs[row], source->blob_sizes[row]);
    // Out of memory: the row keeps its own blob rather than losing both.
    if (copy != nullptr) SetRowBlob(row, copy, source->blob_sizes[row], false);
  }
}

uint32_t ProgressData::GetStat(int row, int column) const {
  return InRow(row) && column >= 0 && column < kColumns ? table[row][column] : 0;
}

void ProgressData::SetStat(int row, int column, uint32_t value) {
  if (InRow(row) && column >= 0 && column < kColumns) table[row][column] = value;
}

// Column 13 survives unless the caller asks for it to be cleared too.
void ProgressData::ClearStats(bool include_column13) {
  for (auto& row : table)
    for (int column = 0; column < kColumns; ++column)
      if (column != 13 || include_column13) row[column] = 0;
}

// Position of the last row whose column 0 is nonzero, plus one; gaps count, so rows 0 and 4 in use
// give 5.
int ProgressData::CountUsedRows() const {
  for (int row = kRows - 1; row >= 0; --row)
    if (table[row][0] != 0) return row + 1;
  return 0;
}

// A row count of -1 means up to the last used row. Rows with 1 in column 0 are left out: with
// column 0 holding 2, 1, 3 and the summed column 10, 20, 30, the result is 40.
uint32_t ProgressData::SumColumn(int column, int row_count) const {
  if (row_count == -1) row_count = CountUsedRows();
  if (row_count <= 0 || column < 0 || column >= kColumns) return 0;
  if (row_count > kRows) row_count = kRows;
  uint32_t sum = 0;
  for (int row = 0; row < row_count; ++row)
    if (table[row][0] != 1) sum += table[row][column];
  return sum;
}

// Takes ownership of data in every case, even for a bad row, where it is freed at once.
void ProgressData::SetRowBlob(int row, uint8_t* data, int32_t size, bool publish) {
  if (!InRow(row)) {
    GameOperatorDelete(data);
    return;
  }
  // Passing the blob already held only updates its size; freeing it would leave a dangling
  // pointer.
  if (blobs[row] != data) GameOperatorDelete(blobs[row]);
  blobs[row] = data;
  blob_sizes[row] = data != nullptr && size > 0 ? size : 0;
  // Comes last so that the published row already has its new blob and size.
  if (publish) PublishProgressRow(*this, row);
}

// Points the record at a slot's file; snprintf cuts a path that is too long and still terminates
// it.
void BuildProgressPath(ProgressData* record, int slot) {
  if (record == nullptr) return;
  std::snprintf(record->path, sizeof record->path, guest_data::kProgressPathFormat, guest_data::kContentRootName, slot);
  record->slot = slot;
  record->saved_slot = slot;
}
