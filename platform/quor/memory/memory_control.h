#pragma once
// Test control of the memory blocks: counts of what was allocated and freed, by kind.

#include <cstdint>

namespace quor::memory::control {

struct BlockCounts {
  uint64_t new_blocks[2] = {};     // by kind: 0 object, 1 array
  uint64_t delete_blocks[2] = {};
  uint64_t aligned_blocks = 0;     // NewBlock calls with an explicit alignment
};

BlockCounts GetBlockCounts();

}  // namespace quor::memory::control
