/*
 * Holds the shared sign-in state and forwards the engine's pump and listener calls to the online
 * services, unless SetNotificationPump has put another pump in place.
 */
#include "game/framework/notification_pump.h"

#include "game/services/live_services.h"

uint32_t ActiveControllerIndex = 0;

namespace {
NotificationPump g_pump = nullptr;
}  // namespace

NotificationPumpState& GetNotificationPumpState() {
  // Built on the first call, so it is ready even for callers in static initialisers.
  static NotificationPumpState state;
  return state;
}

void SetNotificationPump(NotificationPump pump) { g_pump = pump; }

uint32_t PumpNotifications() { return g_pump != nullptr ? g_pump() : LiveServices::PumpNotifications(); }

void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t online_only, uint32_t panes) {
  LiveServices::CreateNotificationListener(min_users, max_users, online_only, panes);
}
