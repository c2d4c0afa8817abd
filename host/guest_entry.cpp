#include "host/guest_entry.h"

#include "platform/quor/ppc/function_table.h"

namespace host {

// The guest code section holds the translated functions.
__attribute__((section("qguest"))) void GuestEntry(quor::ppc::PPCContext& ctx, uint8_t* base) {
  quor::ppc::Trap(ctx, base);
}

}  // namespace host
