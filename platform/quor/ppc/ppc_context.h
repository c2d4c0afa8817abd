#pragma once
// The guest processor's per-thread register file, and the shape of a translated function.

#include <cstdint>

namespace quor::ppc {

// One 128-bit vector register. Guest element 0 is the highest 32-bit lane (u32[3]).
struct alignas(16) PPCVector {
  union {
    uint8_t u8[16];
    uint32_t u32[4];
    float f32[4];
    uint64_t u64[2];
  };
};

struct PPCContext {
  uint64_t r[32] = {};      // general registers; r1 is the stack pointer, r3 to r10 arguments
  double f[32] = {};        // floating-point registers; f1 to f13 arguments
  PPCVector v[128] = {};    // vector registers
  uint64_t lr = 0;          // link register: the guest return address
  uint64_t ctr = 0;
  uint64_t xer = 0;
  uint32_t cr = 0;          // condition fields
  uint32_t fpscr = 0;
  uint32_t host_mxcsr = 0x1F80;  // copy of the value last loaded into MXCSR
  bool vscr_non_ieee = false;    // the vector unit's non-IEEE (flush denormals) mode
  uint32_t indirect_target = 0;  // the last indirect-call target that had to be resolved
};

// A translated guest function: arguments and results travel in the context's registers.
using PPCFunc = void(PPCContext& ctx, uint8_t* base);

}  // namespace quor::ppc
