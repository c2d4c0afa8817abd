#pragma once
// The background loader's two files, read from a memory stream's position (little-endian):
// - the weights file: u32 word count n, then n/2 pairs {u32 file id, u32 weight}; a pair whose id is
//   0xFFFFFFFF is skipped and an odd n leaves its last word unread;
// - a preload-list file: u32 count, then that many u32 file ids (0xFFFFFFFF, a file not found when the list
//   was made, is skipped).
// A count beyond the file, an id at or above the file count or a weight total beyond 32 bits is a data
// fault naming the stream's file; the result is then empty and nothing is written.

#include <cstdint>

class MemoryStream;

inline constexpr uint32_t kPreloadNoFile = 0xFFFFFFFF;

// Sets weights[id] for every pair (a later pair of the same id replaces the earlier one) and returns the
// sum of the table's named weights; `weights` has `file_count` elements. -1 after a fault (the table is
// left as it was).
int32_t ReadPreloadWeights(MemoryStream& stream, int32_t file_count, uint32_t* weights);

// Writes the listed ids into `ids` (room for `capacity`) and returns how many; 0 after a fault.
int32_t ReadPreloadList(MemoryStream& stream, int32_t file_count, int32_t capacity, int32_t* ids);
