/*
 * Maps guest code addresses to host functions through a table of pointers that lies in guest
 * memory. FillFunctionTable commits and fills the table from an image's mappings, then stores its
 * bounds; ResolveFunction uses those bounds to find a slot. The mutex guards the bounds and the
 * list of recent requests, not the table's own bytes. Calls that cannot go on end in a GuestFault
 * exception.
 */
#include "platform/quor/ppc/function_table.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/quor/ppc/guest_memory.h"
#include "platform/quor/ppc/ppc_control.h"

namespace quor::ppc {
namespace {

constexpr size_t kKeptResolved = 256;

struct TableState {
  std::mutex mutex;
  DispatchBounds bounds;
  std::vector<uint32_t> resolved;
};

TableState& State() {
  static TableState state;
  return state;
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

// What an unbound target resolves to: calling it ends the title instead of jumping anywhere.
void UnboundCall(PPCContext& ctx, uint8_t*) {
  throw GuestFault("Guest call to unbound address " + Hex(ctx.indirect_target) + " (from " + Hex(ctx.lr) + ")");
}

}  // namespace

// Never returns null: an address without a function gives UnboundCall, which throws only when it
// is called.
PPCFunc* ResolveFunction(uint32_t guest_address) {
  DispatchBounds bounds;
  {
    TableState& state = State();
    std::lock_guard lock(state.mutex);
    // Only the latest requests are kept, for tests and diagnostics.
    if (state.resolved.size() >= kKeptResolved) state.resolved.erase(state.resolved.begin());
    state.resolved.push_back(guest_address);
    // Copied so that the table can be read without holding the lock.
    bounds = state.bounds;
  }
  uint8_t* base = GuestBase();
  // An address below code_base wraps to a large offset, 4 below giving 0xFFFFFFFC, so the
  // comparison with the bound has to turn it away.
  const uint32_t offset = uint32_t(uint64_t(guest_address) - bounds.code_base);
  // A table_base of 0 counts as no table, and the bound itself is still a valid offset.
  if (base && bounds.table_base != 0 && offset % 4 == 0 && offset <= bounds.bound) {
    PPCFunc* function = nullptr;
    // Slots of 8 bytes stand for 4 bytes of code, hence the doubling: offset 0x10 has its slot at
    // 0x20.
    std::memcpy(&function, base + bounds.table_base + uint64_t(offset) * 2, sizeof function);
    if (function) return function;
  }
  return &UnboundCall;
}

void Trap(PPCContext& ctx, uint8_t*) {
  throw GuestFault("Guest trap (return address " + Hex(ctx.lr) + ")");
}

Result<void> FillFunctionTable(const PPCImage& image) {
  // Added in 64 bits, as 0x82000000 + 0x80000000 would wrap to 0x02000000 in 32 and pass.
  if (image.code_size == 0 || image.image_size == 0 || uint64_t(image.image_base) + image.image_size > 0xFFFFFFFFull)
    return MakeError("The image descriptor has no valid code or image range.");
  const DispatchBounds bounds = BoundsOf(image);
  const uint64_t table_bytes = TableBytes(bounds);
  if (uint64_t(bounds.table_base) + table_bytes > kGuestAddressSpace)
    return MakeError("The function table does not fit in the guest address space.");
  if (auto committed = CommitGuestRange(image.image_base, image.image_size); !committed) return committed;
  if (auto committed = CommitGuestRange(bounds.table_base, table_bytes); !committed) return committed;
  // Zero marks a slot as unbound, so leftovers of an earlier fill must go before the mappings are
  // written.
  ZeroGuestRange(bounds.table_base, table_bytes);
  uint8_t* base = GuestBase();
  // The list ends at an entry with both addresses 0; one with only a host or only a guest address
  // is still checked.
  for (size_t i = 0; image.mappings && (image.mappings[i].guest != 0 || image.mappings[i].host != 0); ++i) {
    const FunctionMapping& mapping = image.mappings[i];
    const uint64_t offset = mapping.guest - image.code_base;
    if (mapping.guest < image.code_base || offset > bounds.bound || offset % 4 != 0 || mapping.host == 0) {
      // Clears the slots written so far, so a rejected image leaves no half-filled table.
      ZeroGuestRange(bounds.table_base, table_bytes);
      return MakeError("Function mapping " + std::to_string(i) + " (guest " + Hex(mapping.guest) +
                       ") lies outside the code or has no host function.");
    }
    std::memcpy(base + bounds.table_base + offset * 2, &mapping.host, sizeof mapping.host);
  }
  TableState& state = State();
  std::lock_guard lock(state.mutex);
  // Stored last, so a failed fill does not replace the bounds in use.
  state.bounds = bounds;
  return {};
}

DispatchBounds CurrentBounds() {
  TableState& state = State();
  std::lock_guard lock(state.mutex);
  return state.bounds;
}

namespace control {

std::vector<uint32_t> ResolvedAddresses() {
  TableState& state = State();
  std::lock_guard lock(state.mutex);
  return state.resolved;
}

void ClearResolvedAddresses() {
  TableState& state = State();
  std::lock_guard lock(state.mutex);
  state.resolved.clear();
}

}  // namespace control
}  // namespace quor::ppc
