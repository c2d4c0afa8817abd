#pragma once
// The SDK's system API wrappers: threads and queued calls, waits, synchronisation objects, overlapped
// results, time, memory and the title launch. Built on the kernel's exports.

#include <cstdint>
#include <mutex>

#include "platform/quor/kernel/objects.h"

using SysHandle = quor::kernel::Handle;
inline constexpr SysHandle kSysNullHandle = quor::kernel::kNullHandle;
inline constexpr uint32_t kSysInfinite = quor::kernel::kInfinite;
inline constexpr uint32_t kSysWaitObject0 = quor::kernel::kWaitObject0;
inline constexpr uint32_t kSysWaitIoCompletion = quor::kernel::kWaitIoCompletion;
inline constexpr uint32_t kSysWaitTimeout = quor::kernel::kWaitTimeout;
inline constexpr uint32_t kSysWaitFailed = quor::kernel::kWaitFailed;
inline constexpr uint32_t kSysErrorIoIncomplete = quor::kernel::kStatusIoIncomplete;
inline constexpr uint32_t kSysErrorIoPending = quor::kernel::kStatusIoPending;
inline constexpr uint32_t kSysStillActive = quor::kernel::kThreadStillActive;
inline constexpr SysHandle kSysCurrentThread = quor::kernel::kCurrentThread;

// Threads. The start routine's result is the thread's exit code.
using SysThreadStart = uint32_t (*)(void* parameter);
SysHandle Sys_CreateThread(uint32_t stack_size, SysThreadStart start, void* parameter, uint32_t* thread_id);
[[noreturn]] void Sys_ExitThread(uint32_t exit_code);
uint32_t Sys_GetCurrentThreadId();
bool Sys_GetExitCodeThread(SysHandle thread, uint32_t* exit_code);
// Pins the thread to one hardware thread; the previous one, or -1.
int Sys_SetThreadProcessor(SysHandle thread, uint32_t hardware_thread);

using SysApcRoutine = void (*)(uintptr_t data);
bool Sys_QueueUserApc(SysApcRoutine routine, SysHandle thread, uintptr_t data);
// 0, or kSysWaitIoCompletion when queued calls ran during an alertable sleep.
uint32_t Sys_SleepEx(uint32_t ms, bool alertable);
void Sys_Sleep(uint32_t ms);

// Events, semaphores and waits.
SysHandle Sys_CreateEvent(bool manual_reset, bool initially_set);
bool Sys_SetEvent(SysHandle event);
bool Sys_ResetEvent(SysHandle event);
SysHandle Sys_CreateSemaphore(int32_t initial_count, int32_t maximum_count);
bool Sys_ReleaseSemaphore(SysHandle semaphore, int32_t count, int32_t* previous_count);
uint32_t Sys_WaitForSingleObject(SysHandle object, uint32_t timeout_ms);
uint32_t Sys_WaitForSingleObjectEx(SysHandle object, uint32_t timeout_ms, bool alertable);
bool Sys_CloseHandle(SysHandle object);

// Critical sections: re-entrant for their owner thread.
struct SysCriticalSection {
  std::recursive_mutex mutex;
};
void Sys_InitializeCriticalSection(SysCriticalSection* section);
void Sys_EnterCriticalSection(SysCriticalSection* section);
bool Sys_TryEnterCriticalSection(SysCriticalSection* section);
void Sys_LeaveCriticalSection(SysCriticalSection* section);
void Sys_DeleteCriticalSection(SysCriticalSection* section);

// Overlapped results: true when the request completed with success; otherwise false with the status
// (kSysErrorIoIncomplete while it is still pending and `wait` is false) in Sys_GetLastError.
bool Sys_GetOverlappedResult(SysOverlapped* overlapped, uint32_t* length, bool wait);
uint32_t Sys_GetLastError();
void Sys_SetLastError(uint32_t error);

// Time: the kernel's millisecond tick, and the runtime's clock() in milliseconds from the same clock.
uint32_t Sys_GetTickCount();
long Sys_Clock();

// Memory. The allocation attribute word: bit 31 physical memory, bit 30 zero-filled, bits 24 to 27
// the alignment (1 << value bytes, at least 16), bits 16 to 23 the requesting library.
inline constexpr uint32_t kSysAllocPhysical = 0x80000000u;
inline constexpr uint32_t kSysAllocZeroFill = 0x40000000u;
inline constexpr uint32_t kSysMemCommit = 0x1000u;
inline constexpr uint32_t kSysPageReadWrite = 4u;
void* Sys_VirtualAlloc(void* address, uint32_t size, uint32_t allocation_type, uint32_t protection);
bool Sys_VirtualFree(void* address);
void* Sys_MemAllocDefault(uint32_t size, uint32_t attributes);
void Sys_MemFreeDefault(void* block, uint32_t attributes);
void* Sys_PhysicalAlloc(uint32_t size, uint32_t maximum_address, uint32_t alignment, uint32_t protection);
void Sys_PhysicalFree(void* block);

// Every SDK library allocates through this pair; the title may replace it (the defaults above serve
// until it does).
using SysMemAllocFn = void* (*)(uint32_t size, uint32_t attributes);
using SysMemFreeFn = void (*)(void* block, uint32_t attributes);
void* Sys_MemAlloc(uint32_t size, uint32_t attributes);
void Sys_MemFree(void* block, uint32_t attributes);
void Sys_SetMemAllocator(SysMemAllocFn alloc, SysMemFreeFn free);

// A debug break: logged (there is no debugger to stop in).
void Sys_DebugBreak();

// Hands the console to another title image; does not return.
[[noreturn]] void Sys_LaunchNewImage(const char* image_name, uint32_t flags);
