#include "platform/sdk/gfxutil/gfxutil_alloc.h"

#include <limits>

#include "platform/sdk/sys/sys.h"

namespace gfxutil {

void* Allocate(size_t size) noexcept {
  if (size > std::numeric_limits<uint32_t>::max()) return nullptr;
  // A zero-byte request still gets a block of its own, as operator new would.
  return Sys_MemAlloc(size == 0 ? 1u : static_cast<uint32_t>(size), kAllocAttributes);
}

void Free(void* block) noexcept {
  if (block) Sys_MemFree(block, kAllocAttributes);
}

}  // namespace gfxutil
