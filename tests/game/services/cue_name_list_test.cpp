/*
 * Checks ReadCueNameList, which turns a stream into a counted array of C strings. The bytes hold a
 * 32-bit little-endian count, then for each name a signed length byte and its characters. Good
 * lists are released with FreeCueNameList; a malformed one comes back with count 0 and null names,
 * plus a fault naming the stream.
 */
#include "game/services/cue_name_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/sound_files.h"

namespace {

class CueNameListTest : public data_test::GameFolderTest {
 protected:
  CueNameList Read(const archive_builder::Bytes& bytes) {
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    stream.set_source_name("cues.lst");
    return ReadCueNameList(stream);
  }
};

TEST_F(CueNameListTest, NamesAreReadInOrderWithTheirTerminators) {
  // 127 is the largest length a signed byte can hold, and the empty name has length 0.
  CueNameList list = Read(sound_files::CueNameListBytes({"click", "", std::string(127, 'x')}));
  ASSERT_EQ(list.count, 3);
  EXPECT_STREQ(list.names[0], "click");
  EXPECT_STREQ(list.names[1], "");
  EXPECT_EQ(std::string(list.names[2]), std::string(127, 'x'));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
  FreeCueNameList(list);
  list = Read(sound_files::CueNameListBytes({}));
  EXPECT_EQ(list.count, 0);
  // An empty list still has a names array, which tells it from a malformed one.
  EXPECT_NE(list.names, nullptr);
  FreeCueNameList(list);
}

TEST_F(CueNameListTest, MalformedListsAreDataFaultsNamingTheFile) {
  // Dropping the last byte of this list leaves "cde" announced as 3 bytes with only 2 present.
  const archive_builder::Bytes good = sound_files::CueNameListBytes({"ab", "cde"});
  struct Case {
    const char* what;
    archive_builder::Bytes bytes;
    const char* fault;
  } cases[] = {
      {"no count", {1, 0}, "too short for its count"},
      {"count beyond the file", {200, 0, 0, 0, 1, 'a'}, "counts 200 names"},
      {"huge count", {0xFF, 0xFF, 0xFF, 0xFF, 0}, "counts 4294967295 names"},
      {"negative length", {2, 0, 0, 0, 1, 'a', 0x80}, "cue name 1 has the negative length -128"},
      {"name past the end", archive_builder::Bytes(good.begin(), good.end() - 1), "cue name 1 of 3 bytes runs past the end"},
      {"longest name past the end", {2, 0, 0, 0, 0, 0x7F}, "cue name 1 of 127 bytes runs past the end"},
      {"length missing", {2, 0, 0, 0, 1, 'a'}, "cue name 1 is cut off before its length"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's fault so that it cannot satisfy this one.
    data_fault_control::ResetFaults();
    CueNameList list = Read(c.bytes);
    EXPECT_EQ(list.count, 0) << c.what;
    EXPECT_EQ(list.names, nullptr) << c.what;
    ExpectFault("cues.lst", c.fault);
  }
}

}  // namespace
