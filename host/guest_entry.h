#pragma once
// The title's entry: the guest's start-up, as a translated function.

#include <cstdint>

#include "platform/quor/ppc/ppc_context.h"

namespace host {

// Where the entry stands in the guest code (the title starts at the code base).
constexpr uint32_t kGuestEntryAddress = 0x820A0000;

// Runs the SDK start-up with the game's main; its result is returned in r3.
void GuestEntry(quor::ppc::PPCContext& ctx, uint8_t* base);

}  // namespace host
