/*
 * Builds threads, events, semaphores and overlapped requests on host threads, one mutex and one
 * condition variable. A handle leads through a shared table to a variant holding the object's
 * state. Whatever may let a waiter go on, such as a set event, a finished thread, a queued call or
 * a closed handle, changes that state under the mutex and wakes all waiters, and each tests its
 * own condition again. Queued calls run on their own thread inside its alertable waits, with the
 * mutex released. A thread that exits early throws, and the entry made by CreateThread catches it
 * and records the exit code.
 */
#include "platform/quor/kernel/objects.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/log.h"

namespace quor::kernel {
namespace {

using Steady = std::chrono::steady_clock;

// Shared by the handle table and the running thread, so closing the handle does not disturb the
// thread, and an open handle can still give the exit code after the thread has ended.
struct ThreadRecord {
  uint32_t id = 0;
  // Filled by other threads and emptied by the owner, both under the kernel mutex.
  std::deque<std::pair<ApcRoutine, uintptr_t>> apcs;
  bool finished = false;
  uint32_t exit_code = kThreadStillActive;
  int processor = -1;
  std::thread thread;
};

// With manual_reset, a set event lets every waiter through until ResetEvent; without it, the first
// waiter to take it clears it.
struct EventObject {
  bool manual_reset = false;
  bool set = false;
};

// Creation, release and acquire all keep 0 <= count <= maximum.
struct SemaphoreObject {
  int32_t count = 0;
  int32_t maximum = 0;
};

using Object = std::variant<std::shared_ptr<ThreadRecord>, EventObject, SemaphoreObject>;

// One lock and one condition for every object: few threads wait at once here, and a single lock
// keeps waits, signals and queued calls consistent.
struct Kernel {
  std::mutex mutex;
  std::condition_variable changed;
  std::unordered_map<Handle, Object> objects;
  Handle next_handle = 0x1000;
  uint32_t next_thread_id = 1;
};

Kernel& K() {
  static Kernel* kernel = new Kernel;  // outlives threads still running at exit
  return *kernel;
}

// Set by CreateThread's entry or by Self, and touched only by its own thread, so reading the
// pointer needs no lock.
thread_local std::shared_ptr<ThreadRecord> t_self;

// The calling thread's record, made on first use for threads the kernel did not start.
std::shared_ptr<ThreadRecord> Self(std::unique_lock<std::mutex>&) {
  if (!t_self) {
    t_self = std::make_shared<ThreadRecord>();
    t_self->id = K().next_thread_id++;
  }
  return t_self;
}

// Ends a thread by unwinding to its entry; not a std::exception, so game code does not catch it.
struct ThreadExitUnwind {
  uint32_t exit_code;
};

// The unnamed lock is there to make callers show that they hold the mutex, which the table and the
// handle counter need.
Handle AddObject(std::unique_lock<std::mutex>&, Object object) {
  Kernel& k = K();
  Handle handle = k.next_handle;
  k.next_handle += 4;
  k.objects.emplace(handle, std::move(object));
  return handle;
}

// Call with the mutex held, and drop the pointer before releasing it: CloseHandle may erase the
// entry at any time after that.
Object* Find(Handle handle) {
  auto it = K().objects.find(handle);
  return it == K().objects.end() ? nullptr : &it->second;
}

void FinishThread(const std::shared_ptr<ThreadRecord>& record, uint32_t exit_code) {
  std::lock_guard lock(K().mutex);
  record->finished = true;
  record->exit_code = exit_code;
  K().changed.notify_all();
}

// Runs every queued call of the caller, in order; the lock is dropped around each call.
bool RunApcs(std::unique_lock<std::mutex>& lock, ThreadRecord& self) {
  bool ran = false;
  while (!self.apcs.empty()) {
    auto [routine, data] = self.apcs.front();
    // Removed before it runs, so a routine that itself enters an alertable wait does not run
    // again. The mutex is not recursive, so it must be free for the routine's own kernel calls.
    // What the routine queues to this thread runs in the same loop.
    self.apcs.pop_front();
    lock.unlock();
    routine(data);
    lock.lock();
    ran = true;
  }
  return ran;
}

// True when the object is signalled; takes it (auto-reset event, semaphore count) when it is.
bool TryAcquire(Object& object) {
  if (auto* event = std::get_if<EventObject>(&object)) {
    if (!event->set) return false;
    if (!event->manual_reset) event->set = false;
    return true;
  }
  if (auto* semaphore = std::get_if<SemaphoreObject>(&object)) {
    if (semaphore->count <= 0) return false;
    --semaphore->count;
    return true;
  }
  // Nothing is taken here: a finished thread satisfies every wait on it from then on.
  return std::get<std::shared_ptr<ThreadRecord>>(object)->finished;
}

// Waits until `ready` holds, the time is up, or (alertable) a call was queued to the caller.
template <typename Ready>
uint32_t WaitUntil(std::unique_lock<std::mutex>& lock, uint32_t timeout_ms, bool alertable, Ready ready) {
  auto self = Self(lock);
  const bool infinite = timeout_ms == kInfinite;
  // Fixed once, so wakes meant for other objects do not stretch the wait: one of 100 ms woken
  // after 60 waits at most 40 more.
  const auto deadline = Steady::now() + std::chrono::milliseconds(infinite ? 0 : timeout_ms);
  for (;;) {
    // Queued calls go before the object: if both are ready, the wait ends with kWaitIoCompletion
    // and the object is not taken.
    if (alertable && RunApcs(lock, *self)) return kWaitIoCompletion;
    uint32_t result = ready();
    // From `ready`, kWaitTimeout means not yet; any other value, kWaitFailed included, ends the
    // wait.
    if (result != kWaitTimeout) return result;
    if (infinite) {
      K().changed.wait(lock);
    } else if (K().changed.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (alertable && RunApcs(lock, *self)) return kWaitIoCompletion;
      // One last try, for a signal that came just as the time ran out. If there was none, this
      // returns kWaitTimeout.
      return ready();
    }
  }
}

void PinCurrentThread(uint32_t hardware_thread) {
  const long count = sysconf(_SC_NPROCESSORS_ONLN);
  if (count <= 0) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  // Wraps onto the processors the host has: with 4 of them, hardware thread 5 goes to processor 1.
  CPU_SET(hardware_thread % static_cast<uint32_t>(count), &set);
  // Pinning is a hint: where the host refuses it the thread runs unpinned.
  pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

}  // namespace

Handle CreateThread(uint32_t /*stack_size*/, ThreadStart start, void* parameter, uint32_t* thread_id) {
  if (start == nullptr) return kNullHandle;
  // Held until return. The new thread may run at once, but its first call that needs the mutex,
  // FinishThread at the latest, waits until its record is complete and its std::thread detached.
  std::unique_lock lock(K().mutex);
  auto record = std::make_shared<ThreadRecord>();
  record->id = K().next_thread_id++;
  const Handle handle = AddObject(lock, record);
  if (thread_id != nullptr) *thread_id = record->id;
  // The record holds its own thread; it is detached so that closing handles never blocks.
  record->thread = std::thread([record, start, parameter] {
    // Must come before `start`, or the first call to ask for the caller's record would make a
    // second one with another id.
    t_self = record;
    uint32_t code = 0;
    try {
      code = start(parameter);
    } catch (const ThreadExitUnwind& exit) {
      code = exit.exit_code;
    } catch (const TitleExitUnwind&) {
      code = 0;  // the title was ended from this thread; the exit request is recorded
    }
    FinishThread(record, code);
    t_self.reset();
  });
  record->thread.detach();
  return handle;
}

// Unwinding runs the destructors on the stack. The catch is in CreateThread's entry, so this is
// for threads started there.
void ExitThread(uint32_t exit_code) { throw ThreadExitUnwind{exit_code}; }

uint32_t CurrentThreadId() {
  if (t_self) return t_self->id;
  std::unique_lock lock(K().mutex);
  return Self(lock)->id;
}

bool GetExitCodeThread(Handle thread, uint32_t* exit_code) {
  std::lock_guard lock(K().mutex);
  Object* object = Find(thread);
  auto* record = object ? std::get_if<std::shared_ptr<ThreadRecord>>(object) : nullptr;
  if (record == nullptr) return false;
  if (exit_code != nullptr) *exit_code = (*record)->finished ? (*record)->exit_code : kThreadStillActive;
  return true;
}

int SetThreadProcessor(Handle thread, uint32_t hardware_thread) {
  std::unique_lock lock(K().mutex);
  std::shared_ptr<ThreadRecord> self = Self(lock);
  Object* object = thread == kCurrentThread ? nullptr : Find(thread);
  auto* found = object ? std::get_if<std::shared_ptr<ThreadRecord>>(object) : nullptr;
  const std::shared_ptr<ThreadRecord>* record = thread == kCurrentThread ? &self : found;
  if (record == nullptr) return -1;
  // A thread whose processor was not yet set gives -1 here, the same value as for a bad handle.
  const int previous = (*record)->processor;
  (*record)->processor = static_cast<int>(hardware_thread);
  // Compares records, not handles, so a thread that passes its own real handle is pinned just as
  // with kCurrentThread.
  const bool is_self = (*record) == self;
  lock.unlock();
  if (is_self) PinCurrentThread(hardware_thread);
  return previous;
}

bool QueueApc(ApcRoutine routine, Handle thread, uintptr_t data) {
  if (routine == nullptr) return false;
  std::lock_guard lock(K().mutex);
  // kCurrentThread is not in the table, so here it fails like an unknown handle.
  Object* object = Find(thread);
  auto* record = object ? std::get_if<std::shared_ptr<ThreadRecord>>(object) : nullptr;
  if (record == nullptr || (*record)->finished) return false;
  (*record)->apcs.emplace_back(routine, data);
  K().changed.notify_all();
  return true;
}

Handle CreateEvent(bool manual_reset, bool initially_set) {
  std::unique_lock lock(K().mutex);
  return AddObject(lock, EventObject{manual_reset, initially_set});
}

bool SetEvent(Handle event) {
  std::lock_guard lock(K().mutex);
  Object* object = Find(event);
  auto* e = object ? std::get_if<EventObject>(object) : nullptr;
  if (e == nullptr) return false;
  e->set = true;
  // One condition serves all objects, so waking a single thread might pick one that waits for
  // something else. For an auto-reset event all wake, but only the first to get the mutex takes
  // it.
  K().changed.notify_all();
  return true;
}

bool ResetEvent(Handle event) {
  std::lock_guard lock(K().mutex);
  Object* object = Find(event);
  auto* e = object ? std::get_if<EventObject>(object) : nullptr;
  if (e == nullptr) return false;
  e->set = false;
  return true;
}

Handle CreateSemaphore(int32_t initial_count, int32_t maximum_count) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) return kNullHandle;
  std::unique_lock lock(K().mutex);
  return AddObject(lock, SemaphoreObject{initial_count, maximum_count});
}

bool ReleaseSemaphore(Handle semaphore, int32_t count, int32_t* previous_count) {
  std::lock_guard lock(K().mutex);
  Object* object = Find(semaphore);
  auto* s = object ? std::get_if<SemaphoreObject>(object) : nullptr;
  // Subtracting avoids overflow: with count 5 and both maximum and release at 2147483647, a sum
  // would overflow, while the room left is 2147483642 and the release is refused.
  if (s == nullptr || count <= 0 || count > s->maximum - s->count) return false;
  if (previous_count != nullptr) *previous_count = s->count;
  s->count += count;
  K().changed.notify_all();
  return true;
}

uint32_t WaitForObject(Handle handle, uint32_t timeout_ms, bool alertable) {
  std::unique_lock lock(K().mutex);
  // Fails a bad handle at once; inside WaitUntil an alertable caller's queued calls would run
  // first.
  if (Find(handle) == nullptr) return kWaitFailed;
  return WaitUntil(lock, timeout_ms, alertable, [handle]() -> uint32_t {
    Object* object = Find(handle);  // looked up again: the handle may be closed meanwhile
    if (object == nullptr) return kWaitFailed;
    return TryAcquire(*object) ? kWaitObject0 : kWaitTimeout;
  });
}

uint32_t SleepFor(uint32_t ms, bool alertable) {
  if (!alertable) {
    if (ms == kInfinite) {
      log::Write("kernel", log::kWarning, "A thread sleeps forever without being alertable.");
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return 0;
  }
  std::unique_lock lock(K().mutex);
  // The condition never holds, so only the time or a queued call ends this wait.
  const uint32_t result = WaitUntil(lock, ms, true, [] { return kWaitTimeout; });
  return result == kWaitIoCompletion ? kWaitIoCompletion : 0;
}

bool CloseHandle(Handle handle) {
  std::lock_guard lock(K().mutex);
  const bool closed = K().objects.erase(handle) > 0;
  // Threads waiting on this handle look it up again, find nothing and return kWaitFailed instead
  // of waiting on.
  if (closed) K().changed.notify_all();
  return closed;
}

void BeginOverlapped(Overlapped* overlapped) {
  if (overlapped == nullptr) return;
  Handle event = kNullHandle;
  {
    std::lock_guard lock(K().mutex);
    overlapped->status = kStatusIoPending;
    overlapped->length = 0;
    event = overlapped->event;
  }
  // Called after the lock is released because ResetEvent takes the same mutex. It clears the
  // signal of an earlier request, which would otherwise pass for this one's completion.
  if (event != kNullHandle) ResetEvent(event);
}

void CompleteOverlapped(Overlapped* overlapped, uint32_t status, uint32_t length) {
  CompleteOverlapped(overlapped, status, length, status);
}

void CompleteOverlapped(Overlapped* overlapped, uint32_t status, uint32_t length, uint32_t extended_error) {
  if (overlapped == nullptr) return;
  std::lock_guard lock(K().mutex);
  overlapped->extended_error = extended_error;
  overlapped->length = length;
  overlapped->status = status;
  // Sets the event directly because SetEvent would lock the mutex again. A block without an event
  // has kNullHandle, which is not in the table.
  if (Object* object = Find(overlapped->event)) {
    if (auto* e = std::get_if<EventObject>(object)) e->set = true;
  }
  K().changed.notify_all();
}

uint32_t GetOverlappedExtendedError(const Overlapped* overlapped) {
  if (overlapped == nullptr) return kStatusInvalidHandle;
  std::lock_guard lock(K().mutex);
  return overlapped->extended_error;
}

uint32_t GetOverlappedResult(Overlapped* overlapped, uint32_t* length, bool wait) {
  if (overlapped == nullptr) return kStatusInvalidHandle;
  std::unique_lock lock(K().mutex);
  if (overlapped->status == kStatusIoPending) {
    if (!wait) return kStatusIoIncomplete;
    // Not an alertable wait: calls queued to this thread stay queued until a later one.
    K().changed.wait(lock, [overlapped] { return overlapped->status != kStatusIoPending; });
  }
  if (length != nullptr) *length = overlapped->length;
  return overlapped->status;
}

}  // namespace quor::kernel
