#pragma once
// A started local online service over a fresh user data root, with user slot 0 signed in online
// and chosen as the active user through the game's own notification pump.

#include <gtest/gtest.h>

#include <thread>

#include "game/framework/notification_pump.h"
#include "game/services/live_services.h"
#include "platform/quor/kernel/clock.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/sdk/online/online_control.h"
#include "tests/support/storage_folder.h"

namespace test_support {

inline constexpr uint64_t kPlayerXuid = 0x0009000000000A01ull;

class OnlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    quor::kernel::ResetUsers();
    sdk::online::ResetOnline();
    LiveServices::ResetLiveServices();
    ASSERT_EQ(Online_Startup(), 0u);
    quor::kernel::SetUserSignin(0, kXamUserSignedInOnline, "Ayla", kPlayerXuid);
    LiveServices::CreateNotificationListener(1, 4, 0, 1);
    ASSERT_EQ(LiveServices::PumpNotifications(), 1u);
    ASSERT_EQ(LiveServices::gActiveUser.load(), 0);
  }
  void TearDown() override {
    LiveServices::ResetLiveServices();
    sdk::online::ResetOnline();
    quor::kernel::ResetUsers();
    quor::kernel::UseRealClock();
  }
  // Drains the pump's queue.
  void PumpAll() {
    for (int i = 0; i < 64 && quor::kernel::QueuedNotificationCount() > 0; ++i) LiveServices::PumpNotifications();
  }

  StorageFolder folder_;
};

// Runs `call` while another thread moves the virtual clock on from `start_ms`, so that a wait on a stalled
// service reaches its deadline; returns the virtual milliseconds the call took.
template <typename Call>
uint32_t WithClockRunning(Call call, uint32_t start_ms = 1000) {
  quor::kernel::UseVirtualClock(start_ms);
  std::atomic<bool> done{false};
  std::thread ticker([&done] {
    while (!done.load()) {
      quor::kernel::AdvanceVirtualClock(50);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const uint32_t start = KeGetTickCount();
  call();
  const uint32_t took = KeGetTickCount() - start;
  done.store(true);
  ticker.join();
  quor::kernel::UseRealClock();
  return took;
}

}  // namespace test_support
