/*
 * Checks the readers of the preload weights file and the preload lists, both a count word followed
 * by that many words. Tables of small files built in memory go through a named stream, and the
 * result, the output array and the reported fault are compared. The two readers signal a bad file
 * differently: the weights reader returns -1, the list reader 0.
 */
#include "game/services/preload_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "tests/game/data/game_folder.h"
#include "tests/game/services/loader_test_fixture.h"

namespace {

using archive_builder::Bytes;
using loader_test::CountedWords;
using loader_test::Words;

// Stands for no file; both readers skip an entry with this id instead of reporting it as out of
// range.
constexpr uint32_t kNone = 0xFFFFFFFF;
// Valid file ids are therefore 0 to 3, and 4 is the first one refused.
constexpr int32_t kFiles = 4;

// A file's bytes read as the game reads them, under the file's name.
struct NamedStream {
  NamedStream(const Bytes& bytes, const char* name) : stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data()) {
    // Faults are reported under this name, which ExpectFault looks for.
    stream.set_source_name(name);
  }
  MemoryStream stream;
};

class PreloadFilesTest : public data_test::GameFolderTest {};

TEST_F(PreloadFilesTest, WeightsNameFilesAndAddUp) {
  struct Case {
    const char* what;
    Bytes file;
    int32_t total;
    std::vector<uint32_t> weights;
  };
  // The count is in words, not pairs, so 3 means one pair and a leftover word that may even be
  // absent. The total follows the final weights: file 1 given 5 and then 3 adds up to 3, not 8.
  const Case cases[] = {
      {"pairs", Words({1, 5, 2, 7}), 12, {0, 5, 7, 0}},
      {"odd count: the last word is not read", CountedWords(3, {1, 5, 2}), 5, {0, 5, 0, 0}},
      {"odd count without its last word", CountedWords(3, {3, 6}), 6, {0, 0, 0, 6}},
      {"no file", Words({kNone, 9, 1, 4}), 4, {0, 4, 0, 0}},
      {"a file named twice keeps its last weight", Words({1, 5, 1, 3}), 3, {0, 3, 0, 0}},
      {"empty", Words({}), 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data_fault_control::ResetFaults();
    std::vector<uint32_t> weights(kFiles, 0);
    NamedStream file(c.file, "preload.wgt");
    EXPECT_EQ(ReadPreloadWeights(file.stream, kFiles, weights.data()), c.total);
    EXPECT_EQ(weights, c.weights);
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  }
}

TEST_F(PreloadFilesTest, AWeightsFileTheDataCannotHoldIsAFaultAndChangesNothing) {
  struct Case {
    Bytes file;
    const char* fault;
  };
  // In the last row two weights of 2^31 add up to 2^32, which would wrap to 0 in 32 bits.
  const Case cases[] = {
      {Bytes{1, 0}, "too short for its count"},
      {CountedWords(4, {1, 5}), "counts 4, more than its 8 bytes hold"},
      {Words({1, 5, 4, 1}), "names file 4, at or above the file count 4"},
      {Words({0, 0x80000000u, 1, 0x80000000u}), "beyond the 32-bit total"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    data_fault_control::ResetFaults();
    // The 99s show that nothing is written on a fault, even when a valid pair, such as file 1 with
    // weight 5, precedes the bad one.
    std::vector<uint32_t> weights(kFiles, 99);
    NamedStream file(c.file, "preload.wgt");
    EXPECT_EQ(ReadPreloadWeights(file.stream, kFiles, weights.data()), -1);
    EXPECT_EQ(weights, std::vector<uint32_t>(kFiles, 99));
    ExpectFault("preload.wgt", c.fault);
  }
}

TEST_F(PreloadFilesTest, PreloadListsHoldFileIdsOfTheArchive) {
  std::vector<int32_t> ids(6, -7);
  const Bytes list = Words({2, 0, kNone, 3});
  NamedStream file(list, "level1.pre");
  ASSERT_EQ(ReadPreloadList(file.stream, kFiles, 6, ids.data()), 3);
  // The skipped entry leaves no gap: four words give three ids, packed at the front.
  EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.begin() + 3), (std::vector<int32_t>{2, 0, 3}));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);

  struct Case {
    Bytes file;
    const char* fault;
  };
  const Case faults[] = {
      {Bytes{}, "too short for its count"},
      {CountedWords(3, {1, 2}), "counts 3, more than its 8 bytes hold"},
      {Words({1, 2, 3, 0, 1, 2, 3}), "counts 7 files, more than the 6 it can hold"},
      {Words({1, 9}), "entry 1 names file 9, at or above the file count 4"},
  };
  for (const Case& c : faults) {
    SCOPED_TRACE(c.fault);
    data_fault_control::ResetFaults();
    NamedStream bad(c.file, "level1.pre");
    EXPECT_EQ(ReadPreloadList(bad.stream, kFiles, 6, ids.data()), 0);
    ExpectFault("level1.pre", c.fault);
  }
}

}  // namespace
