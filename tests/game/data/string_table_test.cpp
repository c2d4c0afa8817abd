/*
 * Loads text files from a set of three archives and reads them back by string id, then tests the
 * text storage and the number and time formatting by themselves. StringTable::Load takes an
 * archive number, and GetString, a free function, reads what was loaded last, so the two share
 * state. The text files stay in the archive manager as counted records. LoadedText skips table and
 * manager and feeds raw bytes straight to TextFile_Load, which is how the malformed files are
 * tried.
 */
#include "game/data/string_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/data/game_folder.h"

namespace {

using archive_builder::ArchiveBuilder;
using archive_builder::Bytes;
using data_test::GameFolderTest;

using archive_builder::TextFileBytes;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class StringTableTest : public GameFolderTest {
 protected:
  // Archive 0 and archive 2 hold texts, interleaved by id; archive 1 holds something else.
  ArchiveManager& LoadLanguages() {
    ArchiveBuilder builder(3);
    // Each round adds one file to archives 0, 2 and 1 between them, so the ids run en0 = 0, other0
    // = 1, fr0 = 2, en1 = 3, and archive 0 holds ids 0, 3 and 6.
    for (int file = 0; file < 3; ++file) {
      std::vector<Bytes> strings;
      for (int i = 0; i < 4; ++i) strings.push_back(Text("en" + std::to_string(file) + "." + std::to_string(i)));
      builder.Add("en" + std::to_string(file), TextFileBytes(strings), archive_builder::kStored, 0);
      builder.Add("other" + std::to_string(file), "x", archive_builder::kStored, 1);
      builder.Add("fr" + std::to_string(file), TextFileBytes({Text("fr" + std::to_string(file))}), archive_builder::kLzma, 2);
    }
    return Load(builder);
  }
};

TEST_F(StringTableTest, StringIdsAddressFilesInIdOrder) {
  ArchiveManager& manager = LoadLanguages();
  StringTable table;
  table.Load(0, manager);
  EXPECT_EQ(table.archive(), 0);
  EXPECT_EQ(table.count(), 3);
  // The high byte picks the file within the loaded archive and the low byte the string: 0x0203 is
  // string 3 of file 2. With 3 files of 4 strings, 0x0204 and 0x0300 are just past the end.
  EXPECT_STREQ(GetString(0x0203), "en2.3");
  EXPECT_STREQ(GetString(0x0000), "en0.0");
  EXPECT_STREQ(GetString(0x0102), "en1.2");
  // Outside the loaded files: an empty text, not a stray read.
  EXPECT_STREQ(GetString(0x0204), "");
  EXPECT_STREQ(GetString(0x0300), "");
  table.Load(2, manager);
  EXPECT_STREQ(GetString(0x0200), "fr2");
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(StringTableTest, ReloadingReadsFromTheCache) {
  ArchiveManager& manager = LoadLanguages();
  StringTable table;
  table.Load(0, manager);
  const ResourceRecord* first = manager.FindRecord(0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->reference_count, 1);
  table.Load(0, manager);  // current: nothing changes
  EXPECT_EQ(first->reference_count, 1);
  table.Load(2, manager);
  table.Load(0, manager);
  EXPECT_EQ(manager.FindRecord(0), first);
  // Switching to archive 2 did not give back the first reference, so loading archive 0 again
  // raises the count from 1 to 2 on the same record.
  EXPECT_EQ(first->reference_count, 2);
  EXPECT_STREQ(GetString(0x0203), "en2.3");
}

TEST_F(StringTableTest, ReleaseRemovesTheRecord) {
  ArchiveManager& manager = LoadLanguages();
  TextRecord* record = StringTable::AcquireTextFile(manager, 0, __FILE__, __LINE__);
  ASSERT_NE(record, nullptr);
  // The last argument decides: 0 leaves the record in the manager, 1 removes it.
  StringTable::ReleaseTextFile(manager, record, 0);
  EXPECT_EQ(manager.FindRecord(0), record);
  StringTable::ReleaseTextFile(manager, record, 1);
  EXPECT_EQ(manager.FindRecord(0), nullptr);
}

TEST_F(StringTableTest, ReleasingALoadedTextFileEmptiesItsStrings) {
  ArchiveManager& manager = LoadLanguages();
  StringTable table;
  table.Load(0, manager);
  auto* second = static_cast<TextRecord*>(manager.FindRecord(3));  // "en1"
  ASSERT_NE(second, nullptr);
  ASSERT_STREQ(GetString(0x0101), "en1.1");
  StringTable::ReleaseTextFile(manager, second, 1);
  EXPECT_STREQ(GetString(0x0101), "");
  EXPECT_STREQ(GetString(0x0001), "en0.1");
}

struct LoadedText {
  TextRecord record;
  explicit LoadedText(const Bytes& file, const char* name = "text.bin") {
    MemoryStream stream(kStreamRead, static_cast<int>(file.size()), file.data());
    stream.set_source_name(name);
    TextFile_Load(record, &stream);
  }
  // Returns n bytes as stored, reading on through zero bytes, so n may not exceed the length of
  // the string plus its two closing zeros.
  Bytes Held(int i, size_t n) const {
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.strings[i]);
    return Bytes(bytes, bytes + n);
  }
};

TEST_F(StringTableTest, TextFileStorage) {
  const Bytes long_text(300, 'L');
  const LoadedText text(TextFileBytes({long_text, {0xFF, 0xFE, 0x41, 0x00}, {0xFF, 0xFE, 0x00, 0x02, 0x42, 0x00}, {}, {0xE9}}));
  ASSERT_EQ(text.record.string_count, 5);
  Bytes expected_long(302, 'L');
  expected_long[300] = expected_long[301] = 0;
  EXPECT_EQ(text.Held(0, 302), expected_long);
  // After the FF FE mark, the zero high byte of 'A' is held as 02, so a bytewise scan does not end
  // the string there; TextToWide below turns it back and gives "A".
  EXPECT_EQ(text.Held(1, 6), (Bytes{0xFF, 0xFE, 0x41, 0x02, 0x00, 0x00}));

  char16_t wide[8];
  TextToWide(wide, 8, text.record.strings[1]);
  EXPECT_EQ(std::u16string(wide), u"A");
  // U+0200 is held as 00 02 and reads back as the terminator.
  TextToWide(wide, 8, text.record.strings[2]);
  EXPECT_EQ(std::u16string(wide), u"");
  TextToWide(wide, 8, text.record.strings[3]);
  EXPECT_EQ(std::u16string(wide), u"");
  TextToWide(wide, 8, text.record.strings[4]);
  EXPECT_EQ(std::u16string(wide), u"\u00E9");
  // Cut to the destination, terminator included.
  TextToWide(wide, 3, "abcdef");
  EXPECT_EQ(std::u16string(wide), u"ab");
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(StringTableTest, MalformedTextFilesEndTheTitle) {
  struct Case {
    const char* what;
    Bytes file;
    const char* fault;
    int kept;  // strings read before the fault
  };
  // A length byte of 255 announces a 16-bit length, low byte first: 00 80 is 32768 and refused,
  // and a lone 10 is cut short. Strings are numbered from 0, so "string 2 of 3" fails after two
  // were kept.
  const std::vector<Case> cases = {
      {"count byte 128", {0x80, 1, 'a'}, "text count byte 0x80 is 128 or more", 0},
      {"empty file", {}, "without its count byte", 0},
      {"count past the end", {3, 1, 'a', 1, 'b'}, "string 2 of 3: its length runs past the end", 2},
      {"length past the end", {2, 1, 'a', 9, 'b', 'c'}, "string 1 of 2: 9 bytes run past the end", 1},
      {"extended length 32768", {1, 255, 0x00, 0x80, 'x'}, "extended length 32768 is 32768 or more", 0},
      {"extended length cut", {1, 255, 0x10}, "its length runs past the end", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_fault_control::ResetFaults();
    const LoadedText text(c.file, "menu.txt");
    ExpectFault("menu.txt", c.fault);
    EXPECT_EQ(text.record.string_count, c.kept);
  }
}

TEST(TextFormatTest, IntegerGroups) {
  struct Case {
    uint32_t value;
    const char* text;
  };
  for (const Case& c : {Case{0, "0"}, Case{999, "999"}, Case{1000, "1,000"}, Case{1234567, "1,234,567"},
                        Case{1000001, "1,000,001"}, Case{4294967295u, "4,294,967,295"}}) {
    char out[32];
    FormatIntegerWithSeparators(out, sizeof out, c.value);
    EXPECT_STREQ(out, c.text) << c.value;
  }
  // Four bytes leave room for three characters and the terminator.
  char small[4];
  FormatIntegerWithSeparators(small, sizeof small, 4294967295u);
  EXPECT_EQ(std::string(small).size(), 3u);
}

// The hundredths are cut, not rounded: 59 steps are 98.33 hundredths and show as 98. For -90 steps
// the seconds, -1, and the hundredths, -50, each carry the sign.
TEST(TextFormatTest, Time) {
  struct Case {
    int32_t steps;
    const char* text;
  };
  // Steps of 1/60 s: 1 h 1 min 1.5 s is 219690 steps.
  for (const Case& c : {Case{0, "0:00:00.00"}, Case{219690, "1:01:01.50"}, Case{59, "0:00:00.98"}, Case{-90, "0:00:-1.-50"}}) {
    char out[32];
    FormatTime(out, sizeof out, c.steps);
    EXPECT_STREQ(out, c.text) << c.steps;
  }
}

}  // namespace
