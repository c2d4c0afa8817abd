#pragma once
// Kernel objects: threads with queued asynchronous procedure calls, events, semaphores and overlapped
// request blocks, reached through handles. The system API wrappers (Sys_*) are built on these.

#include <cstdint>

namespace quor::kernel {

using Handle = uint32_t;
inline constexpr Handle kNullHandle = 0;
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;
// Names the calling thread to SetThreadProcessor.
inline constexpr Handle kCurrentThread = 0xFFFFFFFE;

inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitIoCompletion = 0xC0;
inline constexpr uint32_t kWaitTimeout = 0x102;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFF;

inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusIoIncomplete = 996;
inline constexpr uint32_t kStatusIoPending = 997;
inline constexpr uint32_t kStatusInvalidHandle = 6;
inline constexpr uint32_t kThreadStillActive = 259;

using ThreadStart = uint32_t (*)(void* parameter);
using ApcRoutine = void (*)(uintptr_t data);

// Starts a real thread running `start(parameter)`; the stack size is accepted and the host's used.
Handle CreateThread(uint32_t stack_size, ThreadStart start, void* parameter, uint32_t* thread_id);
// Ends the calling thread with `exit_code` by unwinding it to its entry.
[[noreturn]] void ExitThread(uint32_t exit_code);
// A non-zero id for every thread that asks, kernel-made or not.
uint32_t CurrentThreadId();
// kThreadStillActive while the thread runs; false for a handle that is not a thread.
bool GetExitCodeThread(Handle thread, uint32_t* exit_code);
// Pins the calling thread when `thread` is the caller's (others are pinned when they ask); returns the
// previous hardware thread, or -1.
int SetThreadProcessor(Handle thread, uint32_t hardware_thread);

// Queues `routine(data)` to `thread`; it runs only inside that thread's alertable wait, in order.
bool QueueApc(ApcRoutine routine, Handle thread, uintptr_t data);

Handle CreateEvent(bool manual_reset, bool initially_set);
bool SetEvent(Handle event);
bool ResetEvent(Handle event);
Handle CreateSemaphore(int32_t initial_count, int32_t maximum_count);
// False (and nothing released) when the count would pass the maximum.
bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t* previous_count);

// Waits on an event, a semaphore or a thread. kWaitObject0, kWaitTimeout, kWaitIoCompletion (an
// alertable wait that ran queued calls) or kWaitFailed (not a waitable handle).
uint32_t WaitForObject(Handle object, uint32_t timeout_ms, bool alertable);
// 0 after the time, or kWaitIoCompletion when queued calls ran during an alertable sleep.
uint32_t SleepFor(uint32_t ms, bool alertable);

bool CloseHandle(Handle object);

// An overlapped request block: the status is kStatusIoPending until the request completes; the
// event, when there is one, is set on completion.
struct Overlapped {
  uint32_t status = 0;
  uint32_t length = 0;
  uint32_t extended_error = 0;
  Handle event = kNullHandle;
};
void BeginOverlapped(Overlapped* overlapped);
void CompleteOverlapped(Overlapped* overlapped, uint32_t status, uint32_t length);
void CompleteOverlapped(Overlapped* overlapped, uint32_t status, uint32_t length, uint32_t extended_error);
uint32_t GetOverlappedExtendedError(const Overlapped* overlapped);
// The request's status (kStatusIoIncomplete while pending and not waiting); its length in *length.
uint32_t GetOverlappedResult(Overlapped* overlapped, uint32_t* length, bool wait);

}  // namespace quor::kernel

// The system API's name for the same block.
struct SysOverlapped : quor::kernel::Overlapped {};
