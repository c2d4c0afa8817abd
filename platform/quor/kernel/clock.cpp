/*
 * Serves the tick count and both waits from one shared clock that is either real or virtual. Real
 * ticks count from the steady clock's reading at first use, and UseRealClock returns to that same
 * start. Virtual ticks move only when told to, and the waits then return at once.
 */
#include "platform/quor/kernel/clock.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/video_mode.h"

namespace {

using Steady = std::chrono::steady_clock;

struct Clock {
  std::atomic<bool> is_virtual{false};
  std::atomic<uint32_t> virtual_ms{0};
  Steady::time_point start = Steady::now();
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

}  // namespace

uint32_t KeGetTickCount() {
  Clock& clock = TheClock();
  if (clock.is_virtual.load(std::memory_order_acquire)) return clock.virtual_ms.load(std::memory_order_acquire);
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - clock.start);
  return static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count()));
}

namespace quor::kernel {

void UseVirtualClock(uint32_t start_ms) {
  Clock& clock = TheClock();
  // The time is stored before the flag, so a reader that sees the virtual clock on also sees its
  // start value.
  clock.virtual_ms.store(start_ms, std::memory_order_release);
  clock.is_virtual.store(true, std::memory_order_release);
}

void AdvanceVirtualClock(uint32_t ms) { TheClock().virtual_ms.fetch_add(ms, std::memory_order_acq_rel); }

void UseRealClock() { TheClock().is_virtual.store(false, std::memory_order_release); }

bool IsVirtualClock() { return TheClock().is_virtual.load(std::memory_order_acquire); }

void WaitUntilTick(uint32_t tick) {
  Clock& clock = TheClock();
  if (clock.is_virtual.load(std::memory_order_acquire)) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - clock.start);
  // The signed difference stays right across the wrap: tick 5 seen from 0xFFFFFFFB is 10 ms ahead,
  // not long past. It holds for waits below 2^31 ms, about 24 days.
  const int32_t ahead = static_cast<int32_t>(tick - static_cast<uint32_t>(static_cast<uint64_t>(elapsed.count())));
  if (ahead <= 0) return;
  std::this_thread::sleep_until(clock.start + elapsed + std::chrono::milliseconds(ahead));
}

void WaitForVerticalBlank() {
  Clock& clock = TheClock();
  if (clock.is_virtual.load(std::memory_order_acquire)) return;
  XVideoMode mode{};
  XGetVideoMode(&mode);
  const double hz = std::isfinite(mode.refresh_rate) && mode.refresh_rate > 0.0f ? mode.refresh_rate : 60.0;
  const auto period = std::chrono::duration<double>(1.0 / hz);
  const auto elapsed = std::chrono::duration<double>(Steady::now() - clock.start);
  // The first blank strictly after now: a present right on a blank waits for the next one.
  const double next = std::floor(elapsed / period) + 1.0;
  // At 60 Hz the period is about 16.67 ms; 40 ms after the start, floor(2.4) + 1 gives blank 3, at
  // 50 ms. Sleeping to a point counted from the start keeps lateness from adding up over frames.
  std::this_thread::sleep_until(clock.start + std::chrono::duration_cast<Steady::duration>(period * next));
}

}  // namespace quor::kernel
