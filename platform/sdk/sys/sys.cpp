/*
 * Implements the SDK's system calls, mostly by forwarding to the kernel layer. What it adds itself
 * is a last-error value for each thread, a table of mapped regions so that a free can find its
 * size, and a replaceable allocator pair. Sys_MemAlloc and Sys_MemFree go through that pair, or to
 * the defaults, which choose between counted physical blocks and plain heap blocks by the
 * attribute word. Atomic counters let other code make virtual allocations fail and read how many
 * physical blocks and debug breaks there have been.
 */
#include "platform/sdk/sys/sys.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/file_io.h"
#include "platform/quor/kernel/user_settings.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"
#include "platform/sdk/online/online_user.h"
#include "platform/sdk/sys/sys_control.h"

namespace k = quor::kernel;

namespace {

// Held per thread, so a failure on one thread does not overwrite the error another is about to
// read.
thread_local uint32_t t_last_error = 0;

std::atomic<int> g_failing_virtual_allocs{0};
std::atomic<int> g_physical_blocks{0};
std::atomic<int> g_debug_breaks{0};

// Null means that the default function is used.
std::atomic<SysMemAllocFn> g_alloc{nullptr};
std::atomic<SysMemFreeFn> g_free{nullptr};

// Mapped regions by base, so that a free knows its size.
std::mutex& VirtualMutex() {
  static std::mutex mutex;
  return mutex;
}
std::map<uintptr_t, size_t>& VirtualRegions() {
  static std::map<uintptr_t, size_t> regions;
  return regions;
}

// The exponent is bits 24 to 27: 0x07000000 gives 1 << 7 = 128 bytes, while 0x02000000 gives 4,
// which is raised to 16. The largest, 15, gives 32768.
size_t AlignmentOf(uint32_t attributes) {
  const uint32_t exponent = (attributes >> 24) & 0xF;
  const size_t alignment = size_t{1} << exponent;
  return alignment < 16 ? 16 : alignment;
}

// The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64
// become 128. A size of 0 still takes one alignment unit, so it yields a real block. Only the
// requested bytes are zeroed, not the padding.
void* AlignedBlock(size_t size, size_t alignment, bool zero) {
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  void* block = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
  if (block != nullptr && zero) std::memset(block, 0, size);
  return block;
}

}  // namespace

namespace sdk::sys {
// Sets the count rather than adding to it; 0 cancels failures not yet used.
void FailNextVirtualAllocs(int count) { g_failing_virtual_allocs.store(count); }
int PhysicalBlocksInUse() { return g_physical_blocks.load(); }
int DebugBreakCount() { return g_debug_breaks.load(); }
}  // namespace sdk::sys

SysHandle Sys_CreateThread(uint32_t stack_size, SysThreadStart start, void* parameter, uint32_t* thread_id) {
  return k::CreateThread(stack_size, start, parameter, thread_id);
}
void Sys_ExitThread(uint32_t exit_code) { k::ExitThread(exit_code); }
uint32_t Sys_GetCurrentThreadId() { return k::CurrentThreadId(); }
bool Sys_GetExitCodeThread(SysHandle thread, uint32_t* exit_code) { return k::GetExitCodeThread(thread, exit_code); }
int Sys_SetThreadProcessor(SysHandle thread, uint32_t hardware_thread) {
  return k::SetThreadProcessor(thread, hardware_thread);
}

bool Sys_QueueUserApc(SysApcRoutine routine, SysHandle thread, uintptr_t data) {
  return k::QueueApc(routine, thread, data);
}
uint32_t Sys_SleepEx(uint32_t ms, bool alertable) { return k::SleepFor(ms, alertable); }
void Sys_Sleep(uint32_t ms) { k::SleepFor(ms, false); }

SysHandle Sys_CreateEvent(bool manual_reset, bool initially_set) { return k::CreateEvent(manual_reset, initially_set); }
bool Sys_SetEvent(SysHandle event) { return k::SetEvent(event); }
bool Sys_ResetEvent(SysHandle event) { return k::ResetEvent(event); }
SysHandle Sys_CreateSemaphore(int32_t initial_count, int32_t maximum_count) {
  return k::CreateSemaphore(initial_count, maximum_count);
}
bool Sys_ReleaseSemaphore(SysHandle semaphore, int32_t count, int32_t* previous_count) {
  return k::ReleaseSemaphore(semaphore, count, previous_count);
}
uint32_t Sys_WaitForSingleObject(SysHandle object, uint32_t timeout_ms) {
  return k::WaitForObject(object, timeout_ms, false);
}
uint32_t Sys_WaitForSingleObjectEx(SysHandle object, uint32_t timeout_ms, bool alertable) {
  return k::WaitForObject(object, timeout_ms, alertable);
}
// Handles of several kinds share this one call. Each closer is tried in turn until one accepts the
// handle, with the general kernel objects last.
bool Sys_CloseHandle(SysHandle object) {
  return k::CloseFile(object) || k::CloseEnumerator(object) || Online_CloseHandle(object) || k::CloseHandle(object);
}

// Nothing to do here because the mutex is set up by the structure's own constructor; the section
// must therefore be a constructed object, not raw memory. Deleting likewise leaves the work to the
// destructor.
void Sys_InitializeCriticalSection(SysCriticalSection*) {}
void Sys_EnterCriticalSection(SysCriticalSection* section) { section->mutex.lock(); }
bool Sys_TryEnterCriticalSection(SysCriticalSection* section) { return section->mutex.try_lock(); }
// The mutex is recursive, so the owner must leave as many times as it entered before another
// thread can get in.
void Sys_LeaveCriticalSection(SysCriticalSection* section) { section->mutex.unlock(); }
void Sys_DeleteCriticalSection(SysCriticalSection*) {}

bool Sys_GetOverlappedResult(SysOverlapped* overlapped, uint32_t* length, bool wait) {
  const uint32_t status = k::GetOverlappedResult(overlapped, length, wait);
  if (status == k::kStatusSuccess) return true;
  // Written only on failure; a success leaves the earlier error in place, so read it only after a
  // false result.
  t_last_error = status;
  return false;
}
uint32_t Sys_GetLastError() { return t_last_error; }
void Sys_SetLastError(uint32_t error) { t_last_error = error; }

uint32_t Sys_GetTickCount() { return KeGetTickCount(); }
long Sys_Clock() { return static_cast<long>(KeGetTickCount()); }

// The address, type and protection are ignored: every region is readable and writable, at a place
// the system picks.
void* Sys_VirtualAlloc(void* /*address*/, uint32_t size, uint32_t /*allocation_type*/, uint32_t /*protection*/) {
  if (size == 0) return nullptr;
  // Claims one of the requested failures without a lock. A lost race reloads the count and tries
  // again; a won one leaves the old, positive value in `failing`, which is what the test below
  // relies on. With a count of 2, exactly two calls fail even when several threads compete.
  int failing = g_failing_virtual_allocs.load();
  while (failing > 0 && !g_failing_virtual_allocs.compare_exchange_weak(failing, failing - 1)) {
  }
  if (failing > 0) return nullptr;
  // Anonymous mappings are zero on first touch and cost nothing until used.
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  std::lock_guard lock(VirtualMutex());
  VirtualRegions()[reinterpret_cast<uintptr_t>(base)] = size;
  return base;
}

// Takes only the exact base returned by Sys_VirtualAlloc and releases the whole region; an address
// inside one, or one already freed, gives false.
bool Sys_VirtualFree(void* address) {
  size_t size = 0;
  {
    std::lock_guard lock(VirtualMutex());
    auto it = VirtualRegions().find(reinterpret_cast<uintptr_t>(address));
    if (it == VirtualRegions().end()) return false;
    size = it->second;
    // Forgotten before it is unmapped: once unmapped, the same base could be handed to another
    // thread, whose new entry a later erase would remove.
    VirtualRegions().erase(it);
  }
  return munmap(address, size) == 0;
}

void* Sys_MemAllocDefault(uint32_t size, uint32_t attributes) {
  if ((attributes & kSysAllocPhysical) != 0) {
    void* block = Sys_PhysicalAlloc(size, 0xFFFFFFFF, static_cast<uint32_t>(AlignmentOf(attributes)), kSysPageReadWrite);
    // Sys_PhysicalAlloc does not clear its blocks, so the zero-fill attribute is honoured here.
    if (block != nullptr && (attributes & kSysAllocZeroFill) != 0) std::memset(block, 0, size);
    return block;
  }
  return AlignedBlock(size, AlignmentOf(attributes), (attributes & kSysAllocZeroFill) != 0);
}

// The physical bit must be the same as at allocation, since it alone decides whether the count of
// physical blocks goes down.
void Sys_MemFreeDefault(void* block, uint32_t attributes) {
  if (block == nullptr) return;
  if ((attributes & kSysAllocPhysical) != 0) {
    Sys_PhysicalFree(block);
    return;
  }
  std::free(block);
}

void* Sys_PhysicalAlloc(uint32_t size, uint32_t /*maximum_address*/, uint32_t alignment, uint32_t /*protection*/) {
  size_t align = alignment < 16 ? 16 : alignment;
  // Only powers of two pass: 64 & 63 is 0, but 48 & 47 is 32, so 48 is refused. An alignment below
  // 16, 0 included, has already become 16.
  if ((align & (align - 1)) != 0) return nullptr;
  void* block = AlignedBlock(size, align, false);
  if (block != nullptr) g_physical_blocks.fetch_add(1);
  return block;
}

void Sys_PhysicalFree(void* block) {
  if (block == nullptr) return;
  g_physical_blocks.fetch_sub(1);
  std::free(block);
}

void* Sys_MemAlloc(uint32_t size, uint32_t attributes) {
  // Loaded once, so the function tested for null is the one called even if the pair is replaced
  // meanwhile.
  SysMemAllocFn alloc = g_alloc.load();
  return alloc != nullptr ? alloc(size, attributes) : Sys_MemAllocDefault(size, attributes);
}

void Sys_MemFree(void* block, uint32_t attributes) {
  SysMemFreeFn free = g_free.load();
  if (free != nullptr) free(block, attributes);
  else Sys_MemFreeDefault(block, attributes);
}

// Null arguments bring the defaults back. A block is freed by the function installed at that
// moment, not the one that was paired with its allocation, so blocks still held across a change
// must suit the new free function.
void Sys_SetMemAllocator(SysMemAllocFn alloc, SysMemFreeFn free) {
  g_alloc.store(alloc);
  g_free.store(free);
}

// Returns to the caller, so code after a break must be able to carry on.
void Sys_DebugBreak() {
  g_debug_breaks.fetch_add(1);
  quor::log::Write("kernel", quor::log::kError, "Debug break (no debugger attached; the title goes on).");
}

void Sys_LaunchNewImage(const char* image_name, uint32_t flags) { XamLoaderLaunchTitle(image_name, flags); }
