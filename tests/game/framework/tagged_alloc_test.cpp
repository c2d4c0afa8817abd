#include "game/framework/tagged_alloc.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sdk/sys/sys.h"
#include "platform/sdk/sys/sys_control.h"

namespace {

void* Captured() { return TaggedAlloc(1, 0); }

void SkipAll() {
  for (int i = 0; i < kLinearRegionSkips; ++i) TaggedFree(TaggedAlloc(8, 0), 0);
}

TEST(LinearRegion, SkipsThenBumpsInSteps) {
  BeginLinearAllocRegion();
  const LinearRegionInfo info = GetLinearRegionInfo();
  ASSERT_NE(info.base, nullptr);
  EXPECT_EQ(info.size, kLinearRegionSize);
  // The owner's first 512 requests still go to the heap.
  for (int i = 0; i < 512; ++i) {
    void* heap = TaggedAlloc(8, 0);
    ASSERT_FALSE(heap >= info.base && heap < info.base + info.size) << "request " << i;
    TaggedFree(heap, 0);
  }
  struct Case {
    uint32_t size;
    ptrdiff_t advance;
  };
  const Case cases[] = {{1, 16}, {16, 32}, {17, 32}, {0, 16}, {32, 48}};
  uint8_t* expected = info.base;
  for (const Case& c : cases) {
    auto* block = static_cast<uint8_t*>(TaggedAlloc(c.size, 0));
    EXPECT_EQ(block, expected) << c.size;
    expected += c.advance;
    EXPECT_EQ(GetLinearRegionInfo().cursor, expected) << c.size;
  }
  // Physical requests are never captured; a free inside the block does nothing.
  void* physical = TaggedAlloc(64, kSysAllocPhysical);
  EXPECT_FALSE(physical >= info.base && physical < info.base + info.size);
  TaggedFree(physical, kSysAllocPhysical);
  auto* zeroed = static_cast<uint8_t*>(TaggedAlloc(64, 0));
  std::fill(zeroed, zeroed + 64, 0xAB);
  TaggedFree(zeroed, 0);
  EndLinearAllocRegion();
  TaggedFree(zeroed, 0);  // also after the region ended
  // The next region rewinds to the base; zero-fill clears the reused bytes.
  BeginLinearAllocRegion();
  EXPECT_EQ(GetLinearRegionInfo().base, info.base);
  SkipAll();
  auto* again = static_cast<uint8_t*>(TaggedAlloc(64 + 5 * 16, kSysAllocZeroFill));
  EXPECT_EQ(again, info.base);
  for (int i = 0; i < 64 + 80; ++i) ASSERT_EQ(again[i], 0) << i;
  EndLinearAllocRegion();
}

TEST(LinearRegion, SuspendAndResumeAndOtherThreads) {
  BeginLinearAllocRegion();
  const LinearRegionInfo info = GetLinearRegionInfo();
  SuspendLinearAllocRegion();
  void* heap = TaggedAlloc(8, 0);
  EXPECT_FALSE(heap >= info.base && heap < info.base + info.size);
  TaggedFree(heap, 0);
  ResumeLinearAllocRegion();  // drops the remaining skips
  EXPECT_EQ(Captured(), info.base);
  struct Result {
    void* block = nullptr;
  } result;
  SysHandle other = Sys_CreateThread(
      0,
      [](void* p) -> uint32_t {
        static_cast<Result*>(p)->block = TaggedAlloc(8, 0);
        return 0;
      },
      &result, nullptr);
  Sys_WaitForSingleObject(other, kSysInfinite);
  Sys_CloseHandle(other);
  EXPECT_FALSE(result.block >= info.base && result.block < info.base + info.size) << "only the owner is captured";
  TaggedFree(result.block, 0);
  EndLinearAllocRegion();
}

TEST(LinearRegion, AFullBlockHandsRequestsToTheHeap) {
  BeginLinearAllocRegion();
  const LinearRegionInfo info = GetLinearRegionInfo();
  ResumeLinearAllocRegion();
  void* big = TaggedAlloc(kLinearRegionSize - 32, 0);
  EXPECT_EQ(big, info.base);
  EXPECT_EQ(GetLinearRegionInfo().cursor, info.base + kLinearRegionSize - 16);
  auto* over = static_cast<uint8_t*>(TaggedAlloc(64, 0));  // would pass the end
  ASSERT_NE(over, nullptr);
  EXPECT_FALSE(over >= info.base && over < info.base + info.size);
  over[63] = 1;
  TaggedFree(over, 0);
  EXPECT_EQ(TaggedAlloc(1, 0), info.base + kLinearRegionSize - 16) << "a block that still fits";
  EndLinearAllocRegion();
}

}  // namespace

namespace {

// Runs in a process of its own (ctest runs each suite in one, and this suite has only this test), so the
// block does not exist yet.
TEST(LinearRegionUnreserved, WithoutTheBlockEveryRequestUsesTheHeap) {
  if (GetLinearRegionInfo().base != nullptr) GTEST_SKIP() << "the block was reserved by an earlier test";
  sdk::sys::FailNextVirtualAllocs(1);
  BeginLinearAllocRegion();
  EXPECT_FALSE(GetLinearRegionInfo().active);
  ResumeLinearAllocRegion();
  EXPECT_FALSE(GetLinearRegionInfo().active);
  void* block = TaggedAlloc(16, 0);
  ASSERT_NE(block, nullptr);
  TaggedFree(block, 0);
  EndLinearAllocRegion();
  BeginLinearAllocRegion();  // the next load tries again
  EXPECT_NE(GetLinearRegionInfo().base, nullptr);
  EndLinearAllocRegion();
}

}  // namespace
