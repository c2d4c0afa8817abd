#pragma once
// The system notification pump's sign-in bookkeeping, which the engine's frame, the storage manager
// and the online services share (main thread), and the engine's two calls into the pump. The pump
// itself is the online services' (game/services/live_services.h); tests may put another in its place.

#include <cstdint>

// The index of the active controller and user; the online services set it with the active user.
extern uint32_t ActiveControllerIndex;

// Named as the sign-in globals they are (the online services' gActiveUser and gOnlineBits are atomics
// of their own).
struct NotificationPumpState {
  uint32_t gSignedInBits = 0;         // bit n: user slot n is counted as signed in
  uint32_t gSignedInCount = 0;
  bool gSystemUiShowing = false;      // a system screen (guide, sign-in, message box) is open
  bool gSigninUiRequested = false;    // set by the frame; the pump shows the sign-in screen
  bool gStorageCheckPending = false;  // devices changed or a new active user: the storage manager re-checks
  // The values given when the listener was created: the range of signed-in users with which the
  // controller is read, whether only users signed in online count, and the sign-in screen's panes.
  uint32_t gMinSignedInUsers = 1;
  uint32_t gMaxSignedInUsers = 4;
  uint32_t gOnlineOnly = 0;           // only users signed in online count; the sign-in screen asks for online
  uint32_t gSigninPanes = 1;
  // The pump's own state.
  int32_t gFirstSignedInUser = -1;    // the first counted slot of the last change, or the slot made active
  bool gSigninStateKnown = false;     // the first sign-in change has been handled
  bool gSigninCheckPending = false;   // the sign-in screen was opened; check the count once it closed
  bool gSigninBoxInFlight = false;    // the game's sign-in message box is open
  bool gPadDisconnected = false;      // the active user's controller was gone at the last controller change
};

// The pump's globals (main thread only).
NotificationPumpState& GetNotificationPumpState();

// The pump: once per frame; bit 0 sign-in changed, bit 1 system UI shown or hidden, bit 2 connection.
using NotificationPump = uint32_t (*)();
// Null puts the online services' pump back.
void SetNotificationPump(NotificationPump pump);
uint32_t PumpNotifications();

// Creates the notification listener with the four values the engine passes (1, 4, 0, 1).
void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t online_only, uint32_t panes);
