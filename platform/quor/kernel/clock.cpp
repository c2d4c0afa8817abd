#include "platform/quor/kernel/clock.h"

#include <atomic>
#include <chrono>

#include "platform/quor/kernel/kernel_control.h"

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
  clock.virtual_ms.store(start_ms, std::memory_order_release);
  clock.is_virtual.store(true, std::memory_order_release);
}

void AdvanceVirtualClock(uint32_t ms) { TheClock().virtual_ms.fetch_add(ms, std::memory_order_acq_rel); }

void UseRealClock() { TheClock().is_virtual.store(false, std::memory_order_release); }

bool IsVirtualClock() { return TheClock().is_virtual.load(std::memory_order_acquire); }

}  // namespace quor::kernel
