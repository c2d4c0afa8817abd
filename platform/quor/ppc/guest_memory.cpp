/*
 * Backs the guest's 4 GiB with one host mapping whose pages start out inaccessible and are opened
 * range by range. The base pointer is set once under the mutex, and committing reserves first, so
 * a commit needs no earlier reserve. Zeroing does not commit: its range must already be writable.
 */
#include "platform/quor/ppc/guest_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quor::ppc {
namespace {

std::mutex& Mutex() {
  static std::mutex mutex;
  return mutex;
}

uint8_t* g_base = nullptr;

}  // namespace

Result<uint8_t*> ReserveGuestMemory() {
  std::lock_guard lock(Mutex());
  if (g_base) return g_base;
  void* base = mmap(nullptr, kGuestAddressSpace, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED)
    return MakeError(std::string("Could not reserve the guest address space: ") + std::strerror(errno));
  g_base = static_cast<uint8_t*>(base);
  return g_base;
}

uint8_t* GuestBase() {
  std::lock_guard lock(Mutex());
  return g_base;
}

Result<void> CommitGuestRange(uint32_t address, uint64_t size) {
  auto reserved = ReserveGuestMemory();
  if (!reserved) return std::unexpected(reserved.error());
  if (size == 0) return {};
  if (address + size > kGuestAddressSpace) return MakeError("Guest range lies outside the address space.");
  const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
  // Protection works on whole pages, so the start rounds down and the end up: with 4096-byte
  // pages, address 0x1800 and size 0x1000 open 0x1000 to 0x3000.
  const uint64_t begin = address / page * page;
  const uint64_t end = (address + size + page - 1) / page * page;
  if (mprotect(*reserved + begin, end - begin, PROT_READ | PROT_WRITE) != 0)
    return MakeError(std::string("Could not commit guest memory: ") + std::strerror(errno));
  return {};
}

void ZeroGuestRange(uint32_t address, uint64_t size) {
  if (uint8_t* base = GuestBase(); base && address + size <= kGuestAddressSpace) std::memset(base + address, 0, size);
}

}  // namespace quor::ppc
