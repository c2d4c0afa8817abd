/*
 * Parses the weights file and the preload list in place from a memory stream. Both readers get
 * their words through CountedWords, which checks the count against the bytes left, and then
 * validate every id before writing to the caller's array.
 */
#include "game/services/preload_files.h"

#include <limits>
#include <vector>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"

namespace {

// Assembles the word byte by byte, so the data needs no alignment.
uint32_t WordAt(const uint8_t* bytes, uint64_t index) {
  const uint8_t* p = bytes + index * 4;
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The count word and the `words_per_item` words of each of its items, checked against the stream's bytes;
// null after a fault.
const uint8_t* CountedWords(MemoryStream& stream, const char* what, uint32_t words_per_item, uint32_t* count) {
  const char* file = stream.source_name();
  const int64_t remaining = int64_t{stream.size()} - stream.Tell();
  if (remaining < 4) {
    QuitOnDataFault(file, "the %s is %lld bytes, too short for its count", what, static_cast<long long>(remaining));
    return nullptr;
  }
  *count = ReadU32(stream);
  // Whole items only: a count of 5 with two words per item gives 2 items, or 16 bytes. The 64-bit
  // type keeps a huge count from wrapping in the size check below.
  const uint64_t items = words_per_item == 1 ? *count : *count / words_per_item;
  if (items * words_per_item * 4 > static_cast<uint64_t>(remaining - 4)) {
    QuitOnDataFault(file, "the %s counts %u, more than its %lld bytes hold", what, *count,
                    static_cast<long long>(remaining - 4));
    return nullptr;
  }
  return stream.ReadInPlace(static_cast<int>(items * words_per_item * 4));
}

}  // namespace

int32_t ReadPreloadWeights(MemoryStream& stream, int32_t file_count, uint32_t* weights) {
  const char* file = stream.source_name();
  uint32_t n = 0;
  const uint8_t* words = CountedWords(stream, "weights file", 2, &n);
  if (words == nullptr) return -1;
  const uint32_t pairs = n / 2;
  // Checked whole before anything is written, so a fault leaves the table as it was.
  std::vector<uint32_t> named(static_cast<size_t>(file_count > 0 ? file_count : 0), 0);
  // Tells a file named with weight 0, which is written, from one not named, which keeps its old
  // weight.
  std::vector<bool> seen(named.size(), false);
  for (uint32_t i = 0; i < pairs; ++i) {
    const uint32_t id = WordAt(words, uint64_t{i} * 2);
    if (id == kPreloadNoFile) continue;
    if (id >= named.size()) {
      QuitOnDataFault(file, "pair %u names file %u, at or above the file count %d", i, id, file_count);
      return -1;
    }
    named[id] = WordAt(words, uint64_t{i} * 2 + 1);
    seen[id] = true;
  }
  // Summed from the table, not the pairs, so duplicates count once: pairs {3, 10} and {3, 4} add
  // 4. The limit is the signed maximum because the result is signed and -1 marks a fault.
  int64_t total = 0;
  for (uint32_t w : named) total += w;
  if (total > std::numeric_limits<int32_t>::max()) {
    QuitOnDataFault(file, "the weights add up to %lld, beyond the 32-bit total", static_cast<long long>(total));
    return -1;
  }
  for (size_t id = 0; id < named.size(); ++id)
    if (seen[id]) weights[id] = named[id];
  return static_cast<int32_t>(total);
}

int32_t ReadPreloadList(MemoryStream& stream, int32_t file_count, int32_t capacity, int32_t* ids) {
  const char* file = stream.source_name();
  uint32_t count = 0;
  const uint8_t* words = CountedWords(stream, "preload list", 1, &count);
  if (words == nullptr) return 0;
  // Skipped entries count towards the capacity too.
  if (count > static_cast<uint32_t>(capacity > 0 ? capacity : 0)) {
    QuitOnDataFault(file, "the preload list counts %u files, more than the %d it can hold", count, capacity);
    return 0;
  }
  // A first pass checks every id, so a bad last entry leaves the output untouched.
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = WordAt(words, i);
    if (id != kPreloadNoFile && id >= static_cast<uint32_t>(file_count > 0 ? file_count : 0)) {
      QuitOnDataFault(file, "entry %u names file %u, at or above the file count %d", i, id, file_count);
      return 0;
    }
  }
  // Packs the ids without gaps: 7, 0xFFFFFFFF, 9 becomes 7, 9 and returns 2.
  int32_t listed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t id = WordAt(words, i);
    if (id != kPreloadNoFile) ids[listed++] = static_cast<int32_t>(id);
  }
  return listed;
}
