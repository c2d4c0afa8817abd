/*
 * Tracks which user slots are signed in, picks the active user and opens a message box when the
 * number of users is outside the configured limits. CreateNotificationListener has to run first,
 * because PumpNotifications returns at once without a listener. A pump advances the game's own
 * box, then the system sign-in screen, and last takes one platform notification. Its handling
 * updates the shared pump state that later pumps act on.
 */
#include <cstring>
#include <string>

#include "game/data/string_table.h"
#include "game/framework/engine.h"
#include "game/framework/notification_pump.h"
#include "game/services/live_services_internal.h"
#include "game/services/storage_support.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/sys/sys_storage.h"

namespace LiveServices {
namespace {

constexpr uint32_t kUserSlots = 4;
constexpr uint32_t kNotifyAreas = 3;  // the system and online areas
constexpr size_t kBoxTextChars = 64;
constexpr size_t kButtonChars = 32;

// The sign-in box's block, result word and texts: the box runs in the platform after the pump
// returns, so nothing it was given lives on this thread's stack.
struct SigninBox {
  AsyncBlock block;
  // Index of the chosen button, read by FinishSigninBox once the block has completed.
  uint32_t result = 0;
  char16_t title[kBoxTextChars] = {};
  char16_t message[kBoxTextChars] = {};
  char16_t buttons[2][kButtonChars] = {};
};
SigninBox gSigninBox;

NotificationPumpState& Pump() { return GetNotificationPumpState(); }

// Both limits are inclusive: with a minimum of 1 and a maximum of 2, counts 0 and 3 are outside.
bool CountOutsideRange() {
  const NotificationPumpState& pump = Pump();
  return pump.gSignedInCount < pump.gMinSignedInUsers || pump.gSignedInCount > pump.gMaxSignedInUsers;
}

// The front end's token expansion, then widened and cut to the buffer.
void WideText(char16_t* destination, size_t capacity, uint32_t string_id) {
  const char* text = GetString(string_id);
  const std::string expanded = ExpandStorageText(text != nullptr ? text : "");
  TextToWide(destination, capacity, expanded.c_str());
}

void OpenSigninBox() {
  ClearBlock(&gSigninBox.block);
  WideText(gSigninBox.title, kBoxTextChars, kSigninTitleText);
  WideText(gSigninBox.message, kBoxTextChars, kSigninMessageText);
  WideText(gSigninBox.buttons[0], kButtonChars, kSigninFirstButtonText);
  WideText(gSigninBox.buttons[1], kButtonChars, kSigninSecondButtonText);
  const char16_t* buttons[2] = {gSigninBox.buttons[0], gSigninBox.buttons[1]};
  // A box the system refused leaves its block cleared: the next pump finds it closed.
  Sys_ShowMessageBoxUI(kXamAnyUser, gSigninBox.title, gSigninBox.message, 2, buttons, 0, 1, &gSigninBox.result,
                       &gSigninBox.block);
  Pump().gSigninBoxInFlight = true;
}

// Polls without waiting, so the pump never stalls on an open box; while the box is incomplete the
// in-flight flag stays set and the next pump asks again.
void FinishSigninBox() {
  uint32_t length = 0;
  if (!Sys_GetOverlappedResult(&gSigninBox.block, &length, false) && Sys_GetLastError() == kSysErrorIoIncomplete)
    return;
  Pump().gSigninBoxInFlight = false;
  // A box that ended in failure leaves the check pending, so a later pump can open it again while
  // the count is still outside the limits.
  if (!Sys_GetOverlappedResult(&gSigninBox.block, &length, true)) return;
  if (gSigninBox.result == 0) {
    // The first button accepts the present count; here the check is armed again only when the
    // system sign-in screen opens.
    Pump().gSigninCheckPending = false;
  } else if (gSigninBox.result == 1) {
    Engine::Quit();
  }
}

// Rebuilds the sign-in state from all slots. With slot 0 signed in locally and slot 2 online, the
// signed-in bits are 5 and the count 2; in online-only mode they are 4 and 1. The online bits are
// 4 either way.
uint32_t Recount() {
  NotificationPumpState& pump = Pump();
  pump.gSignedInCount = 0;
  pump.gSignedInBits = 0;
  pump.gFirstSignedInUser = -1;
  uint32_t online = 0;
  for (uint32_t slot = 0; slot < kUserSlots; ++slot) {
    const uint32_t state = Sys_UserGetSigninState(slot);
    if (state == kXamUserNotSignedIn) continue;
    if (state == kXamUserSignedInOnline) online |= 1u << slot;
    if (pump.gOnlineOnly == 0 || state == kXamUserSignedInOnline) {
      pump.gSignedInBits |= 1u << slot;
      if (pump.gFirstSignedInUser == -1) pump.gFirstSignedInUser = static_cast<int32_t>(slot);
      ++pump.gSignedInCount;
    }
  }
  gOnlineBits.store(online);
  // Runs after the loop because TrySetActiveUser checks the slot against the fresh bits; with
  // nobody counted, first is -1 and is refused.
  if (gActiveUser.load() == -1) {
    const int32_t first = pump.gFirstSignedInUser;
    TrySetActiveUser(&first);
  }
  pump.gSigninStateKnown = true;
  return 1;
}

}  // namespace

void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t online_only, uint32_t panes) {
  NotificationPumpState& pump = Pump();
  pump.gMinSignedInUsers = min_users;
  pump.gMaxSignedInUsers = max_users;
  pump.gOnlineOnly = online_only;
  pump.gSigninPanes = panes;
  gNotifyListener = Sys_NotifyCreateListener(kNotifyAreas);
}

int TrySetActiveUser(const int32_t* slot) {
  // The range test comes before the shift, which is undefined for a negative count or one of 32
  // and above.
  if (slot == nullptr || *slot < 0 || *slot >= 32 || (Pump().gSignedInBits & (1u << *slot)) == 0) return 0;
  Pump().gFirstSignedInUser = *slot;
  gActiveUser.store(*slot);
  ActiveControllerIndex = static_cast<uint32_t>(*slot);
  // A new active user means storage has to be looked at again.
  Pump().gStorageCheckPending = true;
  return 1;
}

uint32_t PumpNotifications() {
  if (gNotifyListener == 0) return 0;
  NotificationPumpState& pump = Pump();

  // The game's own sign-in box.
  const bool box_was_open = pump.gSigninBoxInFlight;
  if (!box_was_open && !pump.gSystemUiShowing && pump.gSigninCheckPending && CountOutsideRange()) OpenSigninBox();
  if (box_was_open || pump.gSigninBoxInFlight) FinishSigninBox();

  // The system sign-in screen.
  if (!pump.gSigninBoxInFlight && pump.gSigninUiRequested && !pump.gSystemUiShowing && pump.gSigninStateKnown) {
    // Cleared before the call, so a screen that fails to open is not retried until it is requested
    // again.
    pump.gSigninUiRequested = false;
    if (Sys_ShowSigninUI(pump.gSigninPanes, pump.gOnlineOnly != 0 ? 2 : 0) == kStatusSuccess) {
      // Set here rather than on the notification, so that no pump in between opens a second screen
      // or the box.
      pump.gSystemUiShowing = true;
      pump.gSigninCheckPending = true;
    }
  }

  uint32_t id = 0;
  uint32_t parameter = 0;
  // Takes one notification per call, so others in the queue wait for later pumps. The result tells
  // the caller what came: 1 sign-in change, 2 system screen opened or closed, 4 connection change,
  // 0 nothing to report.
  if (!XNotifyGetNext(gNotifyListener, 0, &id, &parameter)) return 0;
  switch (id) {
    case kXamNotifySystemUi:
      pump.gSystemUiShowing = parameter != 0;
      return 2;
    case kXamNotifySigninChanged:
      return Recount();
    case kXamNotifyStorageDevicesChanged:
      pump.gStorageCheckPending = true;
      return 0;
    case kXamNotifyInputDevicesChanged: {
      // Without an active user there is no controller to look at.
      const int32_t user = gActiveUser.load();
      XamPadState state;
      pump.gPadDisconnected =
          user >= 0 && Sys_InputGetState(static_cast<uint32_t>(user), 0, &state) == kStatusNotConnected;
      return 0;
    }
    case kXamNotifyConnectionChanged:
      return 4;
    default:
      return 0;
  }
}

void ResetSigninState() {
  GetNotificationPumpState() = NotificationPumpState{};
  gSigninBox = SigninBox{};
}

}  // namespace LiveServices
