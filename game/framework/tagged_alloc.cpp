#include "game/framework/tagged_alloc.h"

#include <atomic>
#include <cstring>

#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/sys/sys.h"

namespace {

// Opened and closed by one thread at a time; other threads only compare the owner.
struct LinearRegion {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  uint8_t* cursor = nullptr;
  std::atomic<uint32_t> owner{0};
  int skip_count = 0;
  std::atomic<bool> active{false};
  bool reported_full = false;
};

LinearRegion g_region;

bool InBlock(const void* block) {
  const auto* p = static_cast<const uint8_t*>(block);
  return g_region.base != nullptr && p >= g_region.base && p < g_region.base + g_region.size;
}

}  // namespace

void BeginLinearAllocRegion() {
  if (g_region.base == nullptr) {
    g_region.base = static_cast<uint8_t*>(Sys_VirtualAlloc(nullptr, kLinearRegionSize, 0x20801000, kSysPageReadWrite));
    if (g_region.base == nullptr) {
      // Without the block the loads still work: every request goes to the heap.
      DbgPrint("BeginLinearAllocRegion: the 64 MB block cannot be reserved; allocations use the heap");
      g_region.size = 0;
      g_region.active = false;
      return;
    }
  }
  g_region.size = kLinearRegionSize;
  g_region.cursor = g_region.base;
  g_region.owner = Sys_GetCurrentThreadId();
  g_region.skip_count = kLinearRegionSkips;
  g_region.reported_full = false;
  g_region.active = true;
}

void EndLinearAllocRegion() {
  g_region.active = false;
  g_region.owner = 0;
  g_region.cursor = nullptr;
}

void SuspendLinearAllocRegion() { g_region.active = false; }

void ResumeLinearAllocRegion() {
  if (g_region.cursor == nullptr) return;  // no region open (or no block): nothing to resume
  g_region.skip_count = 0;
  g_region.active = true;
}

void* TaggedAlloc(uint32_t size, uint32_t attributes) {
  if (g_region.active && (attributes & kSysAllocPhysical) == 0 && Sys_GetCurrentThreadId() == g_region.owner) {
    if (g_region.skip_count > 0) {
      --g_region.skip_count;
    } else {
      const uintptr_t cursor = reinterpret_cast<uintptr_t>(g_region.cursor);
      const uintptr_t next = ((cursor + size) & ~uintptr_t{15}) + 16;
      if (next <= reinterpret_cast<uintptr_t>(g_region.base) + g_region.size) {
        uint8_t* block = g_region.cursor;
        if ((attributes & kSysAllocZeroFill) != 0) std::memset(block, 0, size);
        g_region.cursor = reinterpret_cast<uint8_t*>(next);
        return block;
      }
      // The block is full: this request is served by the heap, and freed there as usual.
      if (!g_region.reported_full) DbgPrint("TaggedAlloc: linear region full; further requests use the heap");
      g_region.reported_full = true;
    }
  }
  return Sys_MemAllocDefault(size, attributes);
}

void TaggedFree(void* block, uint32_t attributes) {
  if (InBlock(block)) return;
  Sys_MemFreeDefault(block, attributes);
}

LinearRegionInfo GetLinearRegionInfo() {
  return {g_region.base, g_region.cursor, g_region.size, g_region.owner, g_region.skip_count, g_region.active};
}
