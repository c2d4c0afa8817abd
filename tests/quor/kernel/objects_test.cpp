/*
 * Checks the kernel layer's threads, queued calls, events, semaphores and overlapped requests by
 * running real worker threads against short sleeps. The usual pattern is to start a worker, hand
 * it data through the void pointer, wait on its handle and then read what it left behind. Workers
 * borrow objects on the test's stack or carry a plain number in the pointer, so a test has to wait
 * for its worker before it returns.
 */
#include "platform/quor/kernel/objects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/title_state.h"

namespace k = quor::kernel;

namespace {

// Guards g_order, which the queued calls append to on the worker thread and the worker itself
// reads.
std::mutex g_order_mutex;
std::vector<int> g_order;

void RecordApc(uintptr_t value) {
  std::lock_guard lock(g_order_mutex);
  g_order.push_back(static_cast<int>(value));
}

// Shared between the test and its worker, hence the atomics. The -1 in seen_before_wait means the
// worker has not got as far as counting, so it cannot pass for a count of 0.
struct ApcWorker {
  std::atomic<bool> go{false};
  std::atomic<int> seen_before_wait{-1};
  std::atomic<uint32_t> wait_result{0};
};

uint32_t ApcWorkerMain(void* parameter) {
  auto* worker = static_cast<ApcWorker*>(parameter);
  while (!worker->go.load()) k::SleepFor(1, false);  // not alertable: queued calls must wait
  {
    std::lock_guard lock(g_order_mutex);
    worker->seen_before_wait = static_cast<int>(g_order.size());
  }
  // The sleep has no time limit, so the queued calls have to end it; kWaitIoCompletion says that
  // they did.
  worker->wait_result = k::SleepFor(k::kInfinite, true);
  return 7;
}

// There is no return statement because ExitThread does not come back.
uint32_t ExitWithCode(void* parameter) {
  k::ExitThread(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parameter)));
}

TEST(KernelThreads, ApcsRunInOrderOnlyInsideTheAlertableWait) {
  g_order.clear();
  ApcWorker worker;
  k::Handle thread = k::CreateThread(0x10000, &ApcWorkerMain, &worker, nullptr);
  ASSERT_NE(thread, k::kNullHandle);
  // Queued while go is still false, when the worker cannot have reached its alertable sleep.
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(k::QueueApc(&RecordApc, thread, static_cast<uintptr_t>(i)));
  // Leaves time for several of the worker's 1 ms plain sleeps, in which a call run too early would
  // show up in g_order.
  k::SleepFor(20, false);
  worker.go = true;
  ASSERT_EQ(k::WaitForObject(thread, 5000, false), k::kWaitObject0);
  EXPECT_EQ(worker.seen_before_wait.load(), 0);
  EXPECT_EQ(worker.wait_result.load(), k::kWaitIoCompletion);
  EXPECT_EQ(g_order, (std::vector<int>{1, 2, 3}));
  uint32_t code = 0;
  ASSERT_TRUE(k::GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(k::QueueApc(&RecordApc, thread, 4)) << "a finished thread takes no calls";
  EXPECT_TRUE(k::CloseHandle(thread));
}

// An alertable sleep that no queued call wakes ends as a plain one.
TEST(KernelThreads, AnAlertableSleepWithoutCallsReturnsZero) {
  EXPECT_EQ(k::SleepFor(0, true), 0u);
  EXPECT_EQ(k::SleepFor(1, true), 0u);
}

// A thread's processor is set and the one before it returned; a handle that names no thread gives -1.
TEST(KernelThreads, AThreadsProcessorIsSetAndTheLastOneReturned) {
  const int first = k::SetThreadProcessor(k::kCurrentThread, 1);
  EXPECT_EQ(k::SetThreadProcessor(k::kCurrentThread, 2), 1);
  // Puts the first processor back; a negative answer cannot be passed on as unsigned, so 0 is used
  // for it.
  EXPECT_EQ(k::SetThreadProcessor(k::kCurrentThread, first < 0 ? 0 : static_cast<uint32_t>(first)), 2);
  EXPECT_EQ(k::SetThreadProcessor(0x7FFFFFF0u, 1), -1);
}

TEST(KernelThreads, ExitThreadEndsWithItsCodeAndIsJoinedByAWait) {
  uint32_t id = 0;
  // The pointer carries the number 42 itself, so there is no object to keep alive.
  k::Handle thread = k::CreateThread(0, &ExitWithCode, reinterpret_cast<void*>(uintptr_t{42}), &id);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, k::CurrentThreadId());
  ASSERT_EQ(k::WaitForObject(thread, k::kInfinite, false), k::kWaitObject0);
  uint32_t code = 0;
  ASSERT_TRUE(k::GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  k::CloseHandle(thread);
  EXPECT_FALSE(k::GetExitCodeThread(thread, &code));
  EXPECT_EQ(k::WaitForObject(thread, 0, false), k::kWaitFailed);
}

TEST(KernelSync, EventsAutoAndManualReset) {
  k::Handle automatic = k::CreateEvent(false, true);
  EXPECT_EQ(k::WaitForObject(automatic, 0, false), k::kWaitObject0);
  EXPECT_EQ(k::WaitForObject(automatic, 0, false), k::kWaitTimeout) << "an auto-reset event is taken by a wait";
  k::Handle manual = k::CreateEvent(true, false);
  EXPECT_EQ(k::WaitForObject(manual, 10, false), k::kWaitTimeout);
  k::SetEvent(manual);
  EXPECT_EQ(k::WaitForObject(manual, 0, false), k::kWaitObject0);
  EXPECT_EQ(k::WaitForObject(manual, 0, false), k::kWaitObject0) << "a manual event stays set";
  k::ResetEvent(manual);
  EXPECT_EQ(k::WaitForObject(manual, 0, false), k::kWaitTimeout);
  k::CloseHandle(automatic);
  k::CloseHandle(manual);
}

uint32_t ReleaseLater(void* parameter) {
  k::SleepFor(30, false);
  k::ReleaseSemaphore(static_cast<k::Handle>(reinterpret_cast<uintptr_t>(parameter)), 1, nullptr);
  return 0;
}

TEST(KernelSync, SemaphoreCountsTimeOutsAndWakesAWaiter) {
  // Starts at 1 of at most 2. The first wait takes it to 0, a release of 2 reports the previous 0,
  // and a further release would make 3 and is refused without changing the count; the two waits
  // after that use it up.
  k::Handle semaphore = k::CreateSemaphore(1, 2);
  EXPECT_EQ(k::WaitForObject(semaphore, 0, false), k::kWaitObject0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(k::WaitForObject(semaphore, 40, false), k::kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  int32_t previous = -1;
  EXPECT_TRUE(k::ReleaseSemaphore(semaphore, 2, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(k::ReleaseSemaphore(semaphore, 1, nullptr)) << "the maximum is 2";
  EXPECT_FALSE(k::ReleaseSemaphore(semaphore, 0, nullptr)) << "a release of nothing";
  EXPECT_EQ(k::WaitForObject(semaphore, 0, false), k::kWaitObject0);
  EXPECT_EQ(k::WaitForObject(semaphore, 0, false), k::kWaitObject0);
  // The count is 0 again, so the wait without limit has to be ended by this worker's release.
  k::Handle releaser = k::CreateThread(0, &ReleaseLater, reinterpret_cast<void*>(uintptr_t{semaphore}), nullptr);
  EXPECT_EQ(k::WaitForObject(semaphore, k::kInfinite, false), k::kWaitObject0);
  k::WaitForObject(releaser, k::kInfinite, false);
  k::CloseHandle(releaser);
  k::CloseHandle(semaphore);
  EXPECT_EQ(k::CreateSemaphore(3, 2), k::kNullHandle);
}


uint32_t CompleteLater(void* parameter) {
  k::SleepFor(20, false);
  k::CompleteOverlapped(static_cast<SysOverlapped*>(parameter), k::kStatusSuccess, 512);
  return 0;
}

TEST(KernelSync, OverlappedPendingThenCompleted) {
  SysOverlapped overlapped;
  overlapped.event = k::CreateEvent(true, false);
  k::BeginOverlapped(&overlapped);
  uint32_t length = 99;
  EXPECT_EQ(k::GetOverlappedResult(&overlapped, &length, false), k::kStatusIoIncomplete);
  k::Handle worker = k::CreateThread(0, &CompleteLater, &overlapped, nullptr);
  EXPECT_EQ(k::GetOverlappedResult(&overlapped, &length, true), k::kStatusSuccess);
  EXPECT_EQ(length, 512u);
  // The event is manual-reset, so finding it set does not depend on whether an earlier wait took
  // it.
  EXPECT_EQ(k::WaitForObject(overlapped.event, 0, false), k::kWaitObject0);
  k::WaitForObject(worker, k::kInfinite, false);
  k::CloseHandle(worker);
  k::CloseHandle(overlapped.event);
}

}  // namespace

namespace {

uint32_t LaunchFromWorker(void*) { XamLoaderLaunchTitle("other.xex", 0); }

TEST(KernelThreads, ATitleLaunchFromAWorkerEndsOnlyThatThread) {
  k::Handle thread = k::CreateThread(0, &LaunchFromWorker, nullptr, nullptr);
  ASSERT_EQ(k::WaitForObject(thread, 5000, false), k::kWaitObject0);
  // Starts as 1 so that the 0 must have come from the thread.
  uint32_t code = 1;
  k::GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(quor::app::TitleExitRequested());
  k::CloseHandle(thread);
  // The exit request is process-wide and would otherwise still stand in later tests.
  quor::app::ResetTitleState();
}

}  // namespace
