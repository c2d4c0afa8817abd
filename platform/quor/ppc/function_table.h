#pragma once
// The function table: guest memory right after the image holding, for each 4-byte guest code
// address, the host function that starts there (8 bytes per slot). Indirect and virtual guest
// calls look their target up in it.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/quor/error.h"
#include "platform/quor/ppc/ppc_context.h"
#include "platform/quor/ppc/ppc_image.h"

namespace quor::ppc {

// Indirect calls accept offsets up to code size + this - 1 past the code base.
constexpr uint32_t kIndirectCallSlack = 0x10000;

struct DispatchBounds {
  uint32_t code_base = 0;
  uint32_t bound = 0;       // largest offset from the code base that is looked up
  uint32_t table_base = 0;  // guest address of the slot of the code base
};

constexpr DispatchBounds BoundsOf(const PPCImage& image) {
  return {image.code_base, image.code_size + kIndirectCallSlack - 1, image.image_base + image.image_size};
}
// Bytes of table covering every offset up to the bound, so that no looked-up slot lies outside it.
constexpr uint64_t TableBytes(const DispatchBounds& bounds) { return (uint64_t(bounds.bound / 4) + 1) * 8; }

// Thrown on the guest thread when guest code cannot go on (a trap, a call to an unbound
// address). It unwinds the title thread; the title then ends with an error.
class GuestFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The host function for a guest address: its table slot when filled, else a function that
// raises a GuestFault naming the address when called.
PPCFunc* ResolveFunction(uint32_t guest_address);
// A guest trap instruction: ends the title.
[[noreturn]] void Trap(PPCContext& ctx, uint8_t* base);

// Zero-fills the table for `image` and stores each mapping's host function in its slot.
// Entries outside the code bound, misaligned or without a host function are an error.
Result<void> FillFunctionTable(const PPCImage& image);
// The filled table's bounds (all zero before FillFunctionTable).
DispatchBounds CurrentBounds();

// The indirect-call path every translated indirect or virtual call takes.
inline void CallIndirect(PPCContext& ctx, uint8_t* base, uint32_t target, const DispatchBounds& bounds) {
  const uint64_t offset = uint64_t(target) - bounds.code_base;
  const uint32_t slot = uint32_t(offset) & ~3u;
  PPCFunc* function = nullptr;
  if (slot <= bounds.bound) std::memcpy(&function, base + bounds.table_base + uint64_t(slot) * 2, sizeof function);
  if (!function) {
    ctx.indirect_target = target;
    function = ResolveFunction(target);
  }
  function(ctx, base);
}

}  // namespace quor::ppc
