#pragma once
// The guest address space: 4 GiB reserved once per process; ranges are committed (readable,
// writable, zero-filled) before use. Guest address a lives at GuestBase() + a.

#include <cstdint>

#include "platform/quor/error.h"

namespace quor::ppc {

constexpr uint64_t kGuestAddressSpace = 0x1'0000'0000ull;
// The title thread's stack (1 MiB below 0x80000000, under the image).
constexpr uint32_t kTitleStackBase = 0x7FF00000;
constexpr uint32_t kTitleStackSize = 0x00100000;

// Reserves the address space on first use; later calls return the same base.
Result<uint8_t*> ReserveGuestMemory();
// Null until reserved.
uint8_t* GuestBase();
// Makes [address, address + size) usable; already committed pages keep their contents.
Result<void> CommitGuestRange(uint32_t address, uint64_t size);
// Zero-fills a committed range.
void ZeroGuestRange(uint32_t address, uint64_t size);

}  // namespace quor::ppc
