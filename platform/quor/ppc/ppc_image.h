#pragma once
// The image descriptor a title application hands quor: where the game image lies in the guest
// address space and which host function performs the guest function at each code address.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quor::ppc {

struct FunctionMapping {
  uint64_t guest = 0;  // guest address (upper 32 bits zero)
  uint64_t host = 0;   // the translated host function, as an address
};

struct ArgumentRegisters {
  uint32_t guest = 0;  // guest function
  uint32_t mask = 0;   // bits 0-7: r3-r10; bit 16 upwards: f1, f2, ...
};

using SectionFinder = std::span<const std::byte> (*)();

struct PPCImage {
  uint32_t code_base = 0;
  uint32_t code_size = 0;
  uint32_t image_base = 0;
  uint32_t image_size = 0;
  const FunctionMapping* mappings = nullptr;  // ended by a zero pair
  const void* reserved[3] = {};
  SectionFinder find_code_section = nullptr;
  const ArgumentRegisters* argument_registers = nullptr;  // ended by a zero pair
};

}  // namespace quor::ppc
