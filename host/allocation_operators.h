#pragma once
// The host's global allocation operators forward to quor's memory blocks.

namespace host {

// Referenced by the program entry so that the linker takes the operators into the program.
bool AllocationOperatorsLinked();

}  // namespace host
