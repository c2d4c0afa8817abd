#pragma once
// One progress slot (format 12): 23 rows (one per level) of 14 statistics, an optional blob per row
// (the front end's level checkpoint), the uploaded-rows mask and the header word.

#include <cstdint>

#include "game/services/save_record.h"

class ProgressData : public SaveRecord {
 public:
  static constexpr uint32_t kFormat = 12;
  static constexpr int kRows = 23;
  static constexpr int kColumns = 14;
  // The read and write buffer: no progress file is larger.
  static constexpr int kFileCapacity = 460688;
  static constexpr int kTableBytes = kRows * kColumns * 4;
  // Format, header word, saved slot, table, 23 size words and the mask.
  static constexpr int kFixedBytes = 12 + kTableBytes + kRows * 4 + 4;
  static constexpr int kMaxBlobBytes = kFileCapacity - kFixedBytes;

  ProgressData();
  ~ProgressData() override;

  bool Read(Stream& stream) override;
  void Write(Stream& stream) override;
  void CopyFrom(const SaveRecord* other) override;
  int64_t WrittenSize() const override;

  // 0 outside the table.
  uint32_t GetStat(int row, int column) const;
  void SetStat(int row, int column, uint32_t value);
  // Clears the table; column 13 only when asked.
  void ClearStats(bool include_column13);
  // 1 + the last row whose column 0 is not 0; 0 when there is none.
  int CountUsedRows() const;
  // The column over rows 0 to row_count - 1 (-1: the used rows), leaving out rows whose column 0 is 1.
  uint32_t SumColumn(int column, int row_count) const;
  void SetHeaderWord(uint32_t value) { header_word = value; }
  // Takes ownership of `data` (a GameOperatorNew block); null and 0 clear the row. With publish the
  // row goes to the online services.
  void SetRowBlob(int row, uint8_t* data, int32_t size, bool publish);
  const uint8_t* RowBlob(int row) const { return InRow(row) ? blobs[row] : nullptr; }
  int32_t RowBlobSize(int row) const { return InRow(row) ? blob_sizes[row] : 0; }

  int32_t slot = -1;
  // The second word the file keeps, and the run's mode word: 0 the default run, 1 a level played on its
  // own, 2 a run started again (the slot the record was made for). The header word is a row, not a mode.
  int32_t saved_slot = 0;
  uint32_t table[kRows][kColumns] = {};
  uint8_t* blobs[kRows] = {};
  int32_t blob_sizes[kRows] = {};
  uint32_t uploaded_rows = 0;
  uint32_t header_word = 0;
  int32_t load_count = 0;

 private:
  static bool InRow(int row) { return row >= 0 && row < kRows; }
};

// The mode word of a run's record (its saved slot); 0 without a record.
inline int32_t ProgressMode(const ProgressData* record) { return record != nullptr ? record->saved_slot : 0; }

// Formats the slot's file path from the content root name into the record; slot and saved slot
// take the slot number.
void BuildProgressPath(ProgressData* record, int slot);
