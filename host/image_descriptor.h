#pragma once
// The image descriptor of the translated guest code: where the game image lies in the guest
// address space, the mapping from guest functions to their host functions, and the
// indirect-call path the translated code takes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/quor/ppc/function_table.h"
#include "platform/quor/ppc/ppc_context.h"
#include "platform/quor/ppc/ppc_image.h"

namespace host {

constexpr uint32_t kCodeBase = 0x820A0000;
constexpr uint32_t kCodeSize = 0x4D5C1C;
constexpr uint32_t kImageBase = 0x82000000;
constexpr uint32_t kImageSize = 0x5E0000;
constexpr uint32_t kFunctionTableBase = kImageBase + kImageSize;  // 0x825E0000
// Indirect targets are looked up up to this offset from the code base (0x10000 past the code).
constexpr uint32_t kIndirectCallBound = 0x4E5C1B;
// The host section holding the translated code (at most 8 characters).
constexpr const char* kGuestCodeSectionName = "qguest";

constexpr quor::ppc::DispatchBounds kDispatchBounds{kCodeBase, kIndirectCallBound, kFunctionTableBase};
static_assert(quor::ppc::BoundsOf(quor::ppc::PPCImage{kCodeBase, kCodeSize, kImageBase, kImageSize}).bound ==
              kIndirectCallBound);

// Ended by a zero pair.
extern const quor::ppc::FunctionMapping kFunctionMappings[];
extern const quor::ppc::ArgumentRegisters ArgumentRegisterTable[];
extern const quor::ppc::PPCImage kImageDescriptor;

// The bytes of the guest code section of this program.
std::span<const std::byte> FindGuestCodeSection();

// The function-table slot of a guest code address, in guest memory at `base`.
inline uint64_t FunctionTableSlot(uint32_t guest_address) {
  return kFunctionTableBase + uint64_t(guest_address - kCodeBase) * 2;
}

// What every translated indirect or virtual call does.
inline void CallIndirect(quor::ppc::PPCContext& ctx, uint8_t* base, uint32_t target) {
  quor::ppc::CallIndirect(ctx, base, target, kDispatchBounds);
}

}  // namespace host
