#include "host/guest_entry.h"

#include "game/framework/main.h"
#include "platform/sdk/sys/startup.h"

namespace host {

// The guest code section holds the translated functions.
__attribute__((section("qguest"))) void GuestEntry(quor::ppc::PPCContext& ctx, uint8_t*) {
  ctx.r[3] = static_cast<uint32_t>(SdkStartUp(&GameMain));
}

}  // namespace host
