#include "host/allocation_operators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "platform/quor/memory/memory.h"
#include "platform/quor/memory/memory_control.h"

namespace host {
namespace {

using quor::memory::control::BlockCounts;
using quor::memory::control::GetBlockCounts;

struct alignas(256) Wide {
  char bytes[256];
};

// An optimiser may drop a new and delete pair it can see through; a pointer that escapes here must
// really be allocated and freed.
template <typename T>
T* Escape(T* pointer) {
  asm volatile("" : : "r"(pointer) : "memory");
  return pointer;
}

TEST(AllocationOperators, EveryFormForwardsToMemoryBlocksByKind) {
  ASSERT_TRUE(AllocationOperatorsLinked());
  const BlockCounts before = GetBlockCounts();
  int* one = Escape(new int(4));
  int* many = Escape(new int[8]);
  Wide* wide = Escape(new Wide);
  Wide* wides = Escape(new Wide[2]);
  int* quiet = Escape(new (std::nothrow) int);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wides) % 256, 0u);
  const BlockCounts allocated = GetBlockCounts();
  delete Escape(one);
  delete[] Escape(many);
  delete Escape(wide);
  delete[] Escape(wides);
  delete Escape(quiet);
  const BlockCounts after = GetBlockCounts();
  // Other threads may allocate too, so the counts are at least what this test did.
  EXPECT_GE(allocated.new_blocks[0] - before.new_blocks[0], 3u);
  EXPECT_GE(allocated.new_blocks[1] - before.new_blocks[1], 2u);
  EXPECT_GE(allocated.aligned_blocks - before.aligned_blocks, 2u);
  EXPECT_GE(after.delete_blocks[0] - allocated.delete_blocks[0], 3u);
  EXPECT_GE(after.delete_blocks[1] - allocated.delete_blocks[1], 2u);
}

TEST(MemoryBlocks, ExhaustionThrowsOrReturnsNullAsAsked) {
  using quor::memory::detail::NewBlock;
  const size_t huge = SIZE_MAX - 16;
  EXPECT_EQ(NewBlock(huge, 0, 0, false), nullptr);
  EXPECT_THROW(NewBlock(huge, 0, 1, true), std::bad_alloc);
  EXPECT_EQ(NewBlock(huge, 64 * 1024, 0, false), nullptr);
  void* empty = NewBlock(0, 0, 0, true);  // a zero-byte request still gives a distinct block
  EXPECT_NE(empty, nullptr);
  quor::memory::detail::DeleteBlock(empty, 0, 0);
}

}  // namespace
}  // namespace host
