#pragma once
// Test control of the framework: allocation faults.

namespace framework_control {

// After `skip` more allocations succeed, the next `count` calls of GameOperatorNew return null.
void FailGameAllocations(int skip, int count);
// Whether failures asked for are still to come (fewer allocations were made than skipped and failed).
bool GameAllocationsFailing();

}  // namespace framework_control
