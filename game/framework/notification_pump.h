#pragma once
// What the engine's frame reads and sets of the system notification pump. The pump itself and the
// sign-in screen belong to the online services, which install their pump here; until then a pump
// reports no change.

#include <cstdint>

// The index of the active controller and user.
extern uint32_t ActiveControllerIndex;

struct NotificationPumpState {
  uint32_t signed_in_mask = 0;        // bit n: user n is signed in
  uint32_t signed_in_user_count = 0;
  bool system_ui_showing = false;
  bool sign_in_requested = false;     // set by the frame; the pump shows the sign-in screen
  bool storage_check_pending = false; // devices changed or a new active user: the storage manager re-checks
  // The values given when the listener was created: the range of signed-in users with which the
  // controller is read, a third value and the panes of the sign-in screen.
  uint32_t min_users = 1;
  uint32_t max_users = 4;
  uint32_t third_value = 0;
  uint32_t sign_in_panes = 1;
};

// The pump's globals (main thread only).
NotificationPumpState& GetNotificationPumpState();

// The pump: once per frame; bit 0 sign-in changed, bit 1 system UI shown or hidden, bit 2 connection.
using NotificationPump = uint32_t (*)();
void SetNotificationPump(NotificationPump pump);
uint32_t PumpNotifications();

// Creates the notification listener with the four values the engine passes (1, 4, 0, 1).
void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t third_value, uint32_t panes);
