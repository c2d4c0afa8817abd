#pragma once
// The game's replacement of the SDK's allocate/free pair, and the linear region that captures one
// thread's library allocations into a 64 MB block rewound by the next load.

#include <cstdint>

inline constexpr uint32_t kLinearRegionSize = 0x4000000;
inline constexpr int kLinearRegionSkips = 512;

void* TaggedAlloc(uint32_t size, uint32_t attributes);
void TaggedFree(void* block, uint32_t attributes);

void BeginLinearAllocRegion();
void EndLinearAllocRegion();
void SuspendLinearAllocRegion();
void ResumeLinearAllocRegion();

// Keeps the game's own records out of the linear region while it is in scope: the region captures only
// the utility library's allocations.
struct RegionSuspended {
  RegionSuspended() { SuspendLinearAllocRegion(); }
  ~RegionSuspended() { ResumeLinearAllocRegion(); }
  RegionSuspended(const RegionSuspended&) = delete;
  RegionSuspended& operator=(const RegionSuspended&) = delete;
};

// For tests and diagnostics.
struct LinearRegionInfo {
  uint8_t* base;
  uint8_t* cursor;
  uint32_t size;
  uint32_t owner;
  int skip_count;
  bool active;
};
LinearRegionInfo GetLinearRegionInfo();
