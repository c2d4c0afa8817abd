#include "game/framework/notification_pump.h"

uint32_t ActiveControllerIndex = 0;

namespace {
NotificationPump g_pump = nullptr;
}  // namespace

NotificationPumpState& GetNotificationPumpState() {
  static NotificationPumpState state;
  return state;
}

void SetNotificationPump(NotificationPump pump) { g_pump = pump; }

uint32_t PumpNotifications() { return g_pump != nullptr ? g_pump() : 0; }

void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t third_value, uint32_t panes) {
  NotificationPumpState& state = GetNotificationPumpState();
  state.min_users = min_users;
  state.max_users = max_users;
  state.third_value = third_value;
  state.sign_in_panes = panes;
}
