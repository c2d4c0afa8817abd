#pragma once
// Reading the rival's downloaded checkpoint item: another player's data, so every size in it is checked
// before anything is allocated or read, and the checkpoint it yields is held to what a saved one may be.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/services/progress_data.h"
#include "game/services/row_upload_packet.h"

// The largest item two checkpoints can make: the header and two parts of the largest checkpoint at
// zlib's worst expansion.
constexpr uint32_t MaxCompressedBytes(uint32_t n) { return n + (n >> 12) + (n >> 14) + (n >> 25) + 13; }
inline constexpr uint32_t kMaxRivalItemBytes =
    kRowPacketHeaderBytes + 2 * (kRowPartHeaderBytes + MaxCompressedBytes(ProgressData::kMaxBlobBytes));

struct RivalCheckpoint {
  std::vector<uint8_t> data;  // empty when refused
  const char* fault = nullptr;
};

// The checkpoint of the pair's lower row (or its higher row) in the item: refused with the fault when
// the item is malformed, holds no part for that row, or its part does not inflate to a checkpoint of
// 1 to ProgressData::kMaxBlobBytes bytes.
RivalCheckpoint ReadRivalCheckpoint(const uint8_t* item, size_t size, bool higher);
