// Program entry of the host.

#include "host/allocation_operators.h"
#include "host/host_main.h"

// Hybrid-graphics drivers run a program exporting these on the discrete graphics processor.
extern "C" {
__attribute__((visibility("default"), used)) int NvOptimusEnablement = 1;
__attribute__((visibility("default"), used)) int AmdPowerXpressRequestHighPerformance = 1;
}

int main() {
  // The host's allocation operators live in the host library; this keeps them in the program.
  if (!host::AllocationOperatorsLinked()) return 1;
  return host::HostMain();
}
