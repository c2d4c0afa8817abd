// The level runner's input file: held commands by step. What it accepts rises step by step and holds only
// command bits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/run_level_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto input = ParseInput(std::string(reinterpret_cast<const char*>(data), size), &error);
  if (!input) {
    if (error.rfind("input line ", 0) != 0) __builtin_trap();
    return 0;
  }
  int64_t last = 0;
  for (const HeldCommands& held : *input) {
    if (held.step <= last || held.line < 1) __builtin_trap();
    last = held.step;
    for (uint32_t command : held.commands)
      if (command > 31) __builtin_trap();
  }
  return 0;
}
