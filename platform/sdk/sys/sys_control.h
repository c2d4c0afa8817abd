#pragma once
// Test control of the SDK's system API: memory faults and counters.

#include <cstdint>

namespace sdk::sys {

// The next `count` calls of Sys_VirtualAlloc fail.
void FailNextVirtualAllocs(int count);
// Physical blocks allocated and not yet freed.
int PhysicalBlocksInUse();
// Debug breaks since the start.
int DebugBreakCount();

}  // namespace sdk::sys
