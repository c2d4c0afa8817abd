/*
 * Tests how options and progress records are written to and read from save files, and how
 * ProgressData handles its stats and row blobs in memory. The file cases run in a mounted package:
 * WrittenSample saves a known record, the test alters the host file or injects a fault, and
 * ReadSaveFile must then load the whole file or leave the record's contents alone and, for damage,
 * set corrupt. The write cases check that a failed save leaves the earlier file intact. Kernel
 * faults and the row publisher are shared state, so tests that set them reset them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/services/options_data.h"
#include "game/services/progress_data.h"
#include "game/services/save_file.h"
#include "game/services/storage_support.h"
#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/system_control.h"
#include "tests/support/storage_folder.h"

namespace k = quor::kernel;
using test_support::ReadHostFile;
using test_support::WriteHostFile;

namespace {

uint8_t* Blob(const std::string& bytes) {
  auto* block = static_cast<uint8_t*>(GameOperatorNew(bytes.size()));
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// A row without a blob and a blob of size 0 both come back as an empty string, so tests that need
// to tell them apart look at RowBlob itself.
std::string BlobOf(const ProgressData& record, int row) {
  const uint8_t* blob = record.RowBlob(row);
  return blob != nullptr ? std::string(reinterpret_cast<const char*>(blob), size_t(record.RowBlobSize(row))) : "";
}

// The cast to uint8_t matters where char is signed: a byte of 0x88 would otherwise be extended to
// 0xFFFFFF88 and spoil the bytes already gathered. The loop runs from the last byte down because
// the first one is the lowest.
uint32_t Le32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

uint32_t Be32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | uint8_t(bytes[at + size_t(i)]);
  return v;
}

// Gives every cell its own value, with the row in the top byte and the column in the lower ones:
// row 2, column 3 holds 0x02030304, whose bytes read differently when swapped. The uploaded rows
// 0x88 are bits 3 and 7, the two rows that have blobs.
void FillSample(ProgressData& record) {
  BuildProgressPath(&record, 1);
  record.SetHeaderWord(7);
  for (int row = 0; row < ProgressData::kRows; ++row)
    for (int column = 0; column < ProgressData::kColumns; ++column)
      record.SetStat(row, column, uint32_t(row * 0x01000000 + column * 0x10101 + 1));
  record.SetRowBlob(3, Blob("checkpoint three"), 16, false);
  record.SetRowBlob(7, Blob("seven"), 5, false);
  record.uploaded_rows = 0x88;
}

// Compares the stats alone; blobs, header word and slot need checks of their own.
bool SameTable(const ProgressData& a, const ProgressData& b) {
  return std::memcmp(a.table, b.table, sizeof a.table) == 0;
}

class SaveFileTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.MountPackage(); }
  std::string OptionsFile() const { return folder_.PackageFile("options.dat"); }
  std::string ProgressFile() const { return folder_.PackageFile("progress1.dat"); }
  // Leaves the file in the package as well as returning its bytes, so some tests call it only to
  // have a file to read. The sample is built for slot 1, which is why it lands in progress1.dat.
  std::string WrittenSample() {
    ProgressData record;
    FillSample(record);
    EXPECT_TRUE(WriteSaveFile(&record, kProgressFileCapacity));
    return ReadHostFile(ProgressFile());
  }
  test_support::StorageFolder folder_;
};

TEST_F(SaveFileTest, OptionsFileIsNineteenLittleEndianBytesAndReadsBack) {
  OptionsData options;
  std::snprintf(options.path, sizeof options.path, "save:\\options.dat");
  options.option_word = 0x11223344;
  options.vibration = 0;
  options.hints = 1;
  options.option_byte3 = 0;
  options.slot0_flag_a = 1;
  options.slot1_flag_a = 0;
  options.slot1_flag_b = 1;
  options.slot2_flag_b = 1;
  options.display_value = 1.5f;
  ASSERT_TRUE(WriteSaveFile(&options, kOptionsFileCapacity));
  const std::string bytes = ReadHostFile(OptionsFile());
  // Four bytes of format word, four of option word, seven flags and a four-byte float make 19.
  ASSERT_EQ(bytes.size(), 19u);
  EXPECT_EQ(Le32(bytes, 0), 4u);
  EXPECT_EQ(Le32(bytes, 4), 0x11223344u);
  // The length is passed because the text begins with a zero byte and would otherwise be taken as
  // empty.
  EXPECT_EQ(bytes.substr(8, 7), std::string("\0\1\0\1\0\1\1", 7)) << "slot 1's flag A comes before its flag B";
  EXPECT_EQ(Le32(bytes, 15), 0x3FC00000u);

  std::string twos = bytes;
  for (size_t i = 8; i < 15; ++i) twos[i] = 2;  // any byte that is not 0 reads as 1
  WriteHostFile(OptionsFile(), twos);
  OptionsData read;
  std::snprintf(read.path, sizeof read.path, "save:\\options.dat");
  read.language = 3;
  ReadSaveFile(&read, kOptionsFileCapacity);
  EXPECT_FALSE(read.corrupt);
  EXPECT_EQ(read.option_word, 0x11223344u);
  for (uint8_t byte : {read.vibration, read.hints, read.option_byte3, read.slot0_flag_a, read.slot1_flag_a,
                       read.slot1_flag_b, read.slot2_flag_b})
    EXPECT_EQ(byte, 1);
  EXPECT_EQ(read.display_value, 1.5f);
  // The language is not among the 19 bytes: loaded_language takes the value the record held when
  // it was read.
  EXPECT_EQ(read.loaded_language, 3);
}

TEST_F(SaveFileTest, ProgressFileKeepsTheTableBigEndianAndTheRestLittleEndian) {
  const std::string bytes = WrittenSample();
  // Twelve bytes of header, 23 rows of 14 four-byte stats, 23 size words and the uploaded rows
  // make 1396 fixed bytes. The blobs add 16 and 5, for a file of 1417.
  ASSERT_EQ(bytes.size(), size_t(ProgressData::kFixedBytes + 16 + 5));
  EXPECT_EQ(Le32(bytes, 0), 12u);
  EXPECT_EQ(Le32(bytes, 4), 7u);
  EXPECT_EQ(Le32(bytes, 8), 1u) << "the saved slot";
  EXPECT_EQ(Be32(bytes, 12), 1u);
  // Row 2, column 3 is cell 31, so it lies at 12 + 31 * 4 = 136.
  EXPECT_EQ(Be32(bytes, 12 + (2 * 14 + 3) * 4), uint32_t(2 * 0x01000000 + 3 * 0x10101 + 1));
  // Each row's blob directly follows its size word, so only rows up to the first blob have size
  // words at evenly spaced offsets.
  EXPECT_EQ(Le32(bytes, 1300 + 3 * 4), 16u) << "row 3's size after three empty rows";
  EXPECT_EQ(Le32(bytes, bytes.size() - 4), 0x88u);

  ProgressData read;
  BuildProgressPath(&read, 1);
  ReadSaveFile(&read, kProgressFileCapacity);
  ProgressData expected;
  FillSample(expected);
  EXPECT_FALSE(read.corrupt);
  EXPECT_TRUE(SameTable(read, expected));
  EXPECT_EQ(read.header_word, 7u);
  EXPECT_EQ(read.saved_slot, 1);
  EXPECT_EQ(BlobOf(read, 3), "checkpoint three");
  EXPECT_EQ(BlobOf(read, 7), "seven");
  EXPECT_EQ(read.RowBlob(4), nullptr);
  EXPECT_EQ(read.uploaded_rows, 0x88u);
}

TEST_F(SaveFileTest, WrongFormatWordLeavesTheRecordUnchangedAndCorrupt) {
  std::string progress = WrittenSample();
  // The format word is 12 in a good file; everything after it stays valid, so this word alone
  // causes the refusal.
  progress[0] = 11;
  WriteHostFile(ProgressFile(), progress);
  ProgressData record;
  BuildProgressPath(&record, 1);
  record.SetStat(0, 0, 99);
  ReadSaveFile(&record, kProgressFileCapacity);
  EXPECT_TRUE(record.corrupt);
  EXPECT_EQ(record.GetStat(0, 0), 99u);
  EXPECT_EQ(record.header_word, 0u);

  WriteHostFile(OptionsFile(), std::string("\5\0\0\0\7\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 19));
  OptionsData options;
  std::snprintf(options.path, sizeof options.path, "save:\\options.dat");
  ReadSaveFile(&options, kOptionsFileCapacity);
  EXPECT_TRUE(options.corrupt);
  EXPECT_EQ(options.option_word, 0u);
  // The file holds 0 for this flag, so 1 is the value a new record starts with, kept because
  // nothing was loaded.
  EXPECT_EQ(options.hints, 1);
}

TEST_F(SaveFileTest, OnlyCorruptErrorsMarkTheRecord) {
  WrittenSample();
  struct Case {
    bool on_open;
    uint32_t error;
    bool corrupt;
  };
  const Case cases[] = {{true, 1392, true}, {true, 1393, true}, {false, 1392, true},
                        {false, 1393, true}, {true, 5, false},  {false, 5, false}};
  for (const Case& c : cases) {
    // Clears the fault of the previous case; the package is then mounted again for the next read.
    k::ResetSystem();
    folder_.MountPackage();
    if (c.on_open) k::SetFileOpenFault(ProgressFile(), c.error);
    else k::SetFileReadFault(ProgressFile(), c.error);
    ProgressData record;
    BuildProgressPath(&record, 1);
    // The file holds 0x01010102 in this cell, so a 5 after the read shows that nothing was loaded.
    record.SetStat(1, 1, 5);
    ReadSaveFile(&record, kProgressFileCapacity);
    EXPECT_EQ(record.corrupt != 0, c.corrupt) << c.error << (c.on_open ? " on open" : " on read");
    EXPECT_EQ(record.GetStat(1, 1), 5u) << "a failed read changes nothing";
  }
  ProgressData missing;
  BuildProgressPath(&missing, 2);
  // Set beforehand so the check shows that reading a missing file clears the mark, not just that
  // it leaves it alone.
  missing.corrupt = 1;
  ReadSaveFile(&missing, kProgressFileCapacity);
  EXPECT_FALSE(missing.corrupt) << "a missing file is not damaged";
}

// A save changed outside the game whose bytes still parse (here its stats scrambled) reads as corrupt, as
// on the console, and nothing of it reaches the record; the same bytes in a file written before digests
// were kept read as they stand.
TEST_F(SaveFileTest, AProgressFileChangedOutsideTheGameReadsAsCorrupt) {
  const std::string whole = WrittenSample();
  std::string scrambled = whole;
  std::mt19937 random(57);
  // Covers the slot and the first 47 stats. The format word and the size words stay as they were,
  // so the file still parses and only its digest can give it away.
  for (size_t at = 8; at < 200; ++at) scrambled[at] = static_cast<char>(random());
  {
    // Opening for both input and output changes the existing file in place, without truncating it,
    // so it still counts as the file the game saved with its digest.
    std::fstream file(ProgressFile(), std::ios::binary | std::ios::in | std::ios::out);
    file.write(scrambled.data(), static_cast<std::streamsize>(scrambled.size()));
  }
  ProgressData record;
  BuildProgressPath(&record, 1);
  record.SetStat(0, 1, 5);
  ReadSaveFile(&record, kProgressFileCapacity);
  EXPECT_TRUE(record.corrupt);
  EXPECT_EQ(record.GetStat(0, 1), 5u) << "a corrupt file changes nothing";
  // Written again through the game, it reads back whole.
  FillSample(record);
  ASSERT_TRUE(WriteSaveFile(&record, kProgressFileCapacity));
  ProgressData again;
  BuildProgressPath(&again, 1);
  ReadSaveFile(&again, kProgressFileCapacity);
  EXPECT_FALSE(again.corrupt);
  EXPECT_TRUE(SameTable(again, record));

  // WriteHostFile leaves a file without a digest, so the same scrambled bytes are now accepted.
  WriteHostFile(ProgressFile(), scrambled);
  ProgressData older;
  BuildProgressPath(&older, 1);
  ReadSaveFile(&older, kProgressFileCapacity);
  EXPECT_FALSE(older.corrupt);
  EXPECT_FALSE(SameTable(older, record)) << "read as it stands, scrambled";
}

TEST_F(SaveFileTest, TruncatedOrOversizedProgressFilesLoadAsCorrupt) {
  const std::string whole = WrittenSample();
  std::string huge_row = whole;
  // Makes row 0's size 0x7FFFFFFF, the largest positive 32-bit value; adding an offset to it in
  // signed 32-bit arithmetic would overflow and could slip past an end check.
  huge_row[1300] = '\xFF';
  huge_row[1301] = '\xFF';
  huge_row[1302] = '\xFF';
  huge_row[1303] = '\x7F';
  std::string past_end = whole;
  // Row 7's blob starts at 1348, so a size of 100 would end at 1448, beyond the file's 1417 bytes.
  past_end[1344] = 100;  // row 7's size word (after row 3's blob): its blob would run past the file
  // The cuts fall inside the format word, right after it, one byte before the end of the table,
  // right after the table, inside the last word and inside row 22's size word.
  const std::string cases[] = {whole.substr(0, 3), whole.substr(0, 4),  whole.substr(0, 1299),
                               whole.substr(0, 1300), whole.substr(0, whole.size() - 1),
                               whole.substr(0, whole.size() - 5), huge_row, past_end};
  for (const std::string& bytes : cases) {
    WriteHostFile(ProgressFile(), bytes);
    ProgressData record;
    BuildProgressPath(&record, 1);
    // In the longest cut file row 3's blob is still complete, yet the old one must survive: the
    // whole file has to be checked before any of it is put in the record.
    record.SetRowBlob(3, Blob("old"), 3, false);
    ReadSaveFile(&record, kProgressFileCapacity);
    EXPECT_TRUE(record.corrupt) << bytes.size() << " bytes";
    EXPECT_EQ(BlobOf(record, 3), "old") << "a malformed file changes nothing";
    EXPECT_EQ(record.GetStat(0, 0), 0u);
  }
}

TEST_F(SaveFileTest, BitFlippedProgressFilesNeverReadPastTheFile) {
  const std::string whole = WrittenSample();
  // A fixed seed gives the same flips on each run, so a failure can be repeated.
  std::mt19937 random(19);
  for (int i = 0; i < 300; ++i) {
    std::string bytes = whole;
    const size_t at = random() % bytes.size();
    bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
    WriteHostFile(ProgressFile(), bytes);
    ProgressData record;
    BuildProgressPath(&record, 1);
    ReadSaveFile(&record, kProgressFileCapacity);
    // The size words and the format decide: a file whose parts no longer add up is corrupt.
    const bool structural = at < 4 || (at >= 1300 && at < 1300 + 23 * 4 + 21);
    // Flips in the header word, the slot, the table or the final word change values but not the
    // layout, and the file has no digest, so it must load. The excluded range also takes in the
    // blob bytes, since they lie between the size words; for those flips either outcome is
    // accepted.
    if (!structural) {
      EXPECT_FALSE(record.corrupt) << "flip at " << at;
    }
    if (record.corrupt) {
      EXPECT_EQ(record.GetStat(0, 0), 0u);
    }
  }
}

// Loading replaces a row's blob even with nothing, unlike CopyFrom, which keeps the target's blob
// where the source has none.
TEST_F(SaveFileTest, ARowWithoutABlobInTheFileClearsTheOldOne) {
  WrittenSample();
  ProgressData record;
  BuildProgressPath(&record, 1);
  record.SetRowBlob(5, Blob("stale checkpoint"), 16, false);
  ReadSaveFile(&record, kProgressFileCapacity);
  EXPECT_FALSE(record.corrupt);
  EXPECT_EQ(record.RowBlob(5), nullptr);
  EXPECT_EQ(record.RowBlobSize(5), 0);
}

TEST_F(SaveFileTest, AFailedWriteLeavesTheSavedFileWhole) {
  const std::string before = WrittenSample();
  ProgressData record;
  FillSample(record);
  record.SetStat(0, 0, 1234);
  // The new bytes go to a separate .new file, which takes the saved name only once it is complete,
  // so a write that breaks off never touches the old file.
  k::FailWritesAfter(700);
  EXPECT_FALSE(WriteSaveFile(&record, kProgressFileCapacity));
  // Lifted here so that the next refusal comes from the size of the blobs and not from this fault.
  k::FailWritesAfter(std::nullopt);
  EXPECT_EQ(ReadHostFile(ProgressFile()), before);
  EXPECT_FALSE(std::filesystem::exists(ProgressFile() + ".new")) << "the partial file is removed";

  // Blobs that would not fit the buffer are refused before anything is written.
  record.SetRowBlob(9, static_cast<uint8_t*>(GameOperatorNew(ProgressData::kMaxBlobBytes)), ProgressData::kMaxBlobBytes,
                    false);
  EXPECT_FALSE(WriteSaveFile(&record, kProgressFileCapacity));
  EXPECT_EQ(ReadHostFile(ProgressFile()), before);

  folder_.Unmount();
  EXPECT_FALSE(WriteSaveFile(&record, kProgressFileCapacity)) << "no package mounted";
}

// The file's data must be on disk before the rename, or a crash could leave the saved name on
// incomplete data. The folder is flushed afterwards because the rename itself is a change to the
// folder.
TEST_F(SaveFileTest, TheNewFileAndThenItsFolderReachTheDiskAroundTheRename) {
  namespace fs = std::filesystem;
  // The temporary file has already been renamed when its path is compared; weakly_canonical
  // accepts a path that does not exist, where canonical would fail.
  auto same = [](const std::string& a, const std::string& b) {
    return fs::weakly_canonical(a) == fs::weakly_canonical(b);
  };
  const size_t before = k::DiskSyncs().size();
  ProgressData record;
  FillSample(record);
  ASSERT_TRUE(WriteSaveFile(&record, kProgressFileCapacity));
  const std::vector<std::string> syncs = k::DiskSyncs();
  ASSERT_EQ(syncs.size(), before + 2);
  // rfind with position 0 tests whether the entry starts with the prefix; substr then skips its 5
  // characters, or 7 for a folder.
  ASSERT_EQ(syncs[before].rfind("file ", 0), 0u);
  EXPECT_TRUE(same(syncs[before].substr(5), ProgressFile() + guest_data::kSaveTempSuffix)) << syncs[before];
  ASSERT_EQ(syncs[before + 1].rfind("folder ", 0), 0u);
  EXPECT_TRUE(same(syncs[before + 1].substr(7), fs::path(ProgressFile()).parent_path().string())) << syncs[before + 1];

  // A flush the disk refuses is a failed write: the saved file stays as it was.
  const std::string saved = ReadHostFile(ProgressFile());
  // Makes the record differ from the file, so a save that went through in spite of the refused
  // flush would show.
  record.SetStat(0, 0, 99);
  k::FailDiskSyncs(kXamDiskFull);
  EXPECT_FALSE(WriteSaveFile(&record, kProgressFileCapacity));
  k::FailDiskSyncs(0);
  EXPECT_EQ(ReadHostFile(ProgressFile()), saved);
  EXPECT_FALSE(fs::exists(ProgressFile() + guest_data::kSaveTempSuffix));
}

TEST(ProgressData, TableOperations) {
  ProgressData record;
  EXPECT_EQ(record.CountUsedRows(), 0);
  EXPECT_EQ(record.SumColumn(5, -1), 0u);
  record.SetStat(5, 0, 3);
  // The count runs up to the last used row, so a value in row 5 alone gives 6, empty rows before
  // it included.
  EXPECT_EQ(record.CountUsedRows(), 6);

  ProgressData sums;
  const uint32_t column0[4] = {2, 5, 1, 9};
  for (int row = 0; row < 4; ++row) {
    sums.SetStat(row, 0, column0[row]);
    sums.SetStat(row, 5, uint32_t(10 << row));
  }
  sums.SetStat(6, 5, 1000);  // beyond the used rows
  EXPECT_EQ(sums.SumColumn(5, -1), 10u + 20u + 80u) << "row 2's column 0 is 1";
  // A limit of 2 takes rows 0 and 1, 10 + 20. Only -1 stands for all the used rows; -3 sums
  // nothing.
  EXPECT_EQ(sums.SumColumn(5, 2), 30u);
  EXPECT_EQ(sums.SumColumn(5, 0), 0u);
  EXPECT_EQ(sums.SumColumn(5, -3), 0u);
  // Rows run from 0 to 22 and columns from 0 to 13; a read just past either end gives 0.
  EXPECT_EQ(sums.GetStat(23, 0), 0u);
  EXPECT_EQ(sums.GetStat(0, 14), 0u);

  for (bool include : {false, true}) {
    ProgressData cleared;
    cleared.SetStat(4, 13, 8);
    cleared.SetStat(4, 12, 8);
    // Column 13 is cleared only when the argument is true; column 12 goes either way.
    cleared.ClearStats(include);
    EXPECT_EQ(cleared.GetStat(4, 12), 0u);
    EXPECT_EQ(cleared.GetStat(4, 13), include ? 0u : 8u);
  }
}

TEST(ProgressData, CopyKeepsOwnBlobsWhereTheSourceHasNone) {
  ProgressData source;
  FillSample(source);
  source.load_count = 1;
  ProgressData target;
  target.SetRowBlob(3, Blob("mine"), 4, false);
  target.SetRowBlob(10, Blob("kept"), 4, false);
  // Row 3 has a blob in both records and takes the source's bytes in a block of its own; row 10
  // has one only in the target and keeps it.
  target.CopyFrom(&source);
  EXPECT_TRUE(SameTable(target, source));
  EXPECT_STREQ(target.path, source.path);
  EXPECT_EQ(target.slot, 1);
  EXPECT_EQ(target.load_count, 1);
  EXPECT_EQ(target.uploaded_rows, 0x88u);
  EXPECT_EQ(BlobOf(target, 3), "checkpoint three");
  EXPECT_NE(target.RowBlob(3), source.RowBlob(3)) << "a copy of its own";
  EXPECT_EQ(BlobOf(target, 10), "kept");
  // Copying a record onto itself must leave its blobs as they are.
  target.CopyFrom(&target);
  EXPECT_EQ(BlobOf(target, 10), "kept");
}

TEST(ProgressData, PublishedRowsGoToTheOnlineServices) {
  std::vector<int> published;
  SetRowPublisher([&](ProgressData& record, int row) {
    published.push_back(row);
    EXPECT_EQ(record.RowBlobSize(row), 3) << "the new blob is in place first";
  });
  ProgressData record;
  // Only the first call passes true and reaches the publisher; the second replaces the blob
  // silently, and the third clears a row without publishing.
  record.SetRowBlob(6, Blob("abc"), 3, true);
  record.SetRowBlob(6, Blob("xyz"), 3, false);
  record.SetRowBlob(1, nullptr, 0, false);
  // The publisher holds a reference to the local vector, so it has to be removed before the test
  // returns.
  SetRowPublisher(nullptr);
  EXPECT_EQ(published, std::vector<int>{6});
  EXPECT_EQ(BlobOf(record, 6), "xyz");
}

// BuildProgressPath sets slot and saved_slot along with the path, so the record and its file name
// agree on the slot.
TEST(ProgressData, PathsOfTheSlotsDiffer) {
  ProgressData a, b;
  BuildProgressPath(&a, 0);
  BuildProgressPath(&b, 2);
  EXPECT_STRNE(a.path, b.path);
  EXPECT_EQ(b.slot, 2);
  EXPECT_EQ(b.saved_slot, 2);
}

}  // namespace
