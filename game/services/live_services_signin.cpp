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
constexpr uint32_t kSigninTitleText = 0x0405;
constexpr uint32_t kSigninMessageText = 0x0406;
constexpr uint32_t kSigninFirstButtonText = 0x040D;
constexpr uint32_t kSigninSecondButtonText = 0x040E;
constexpr size_t kBoxTextChars = 64;
constexpr size_t kButtonChars = 32;

// The sign-in box's block, result word and texts: the box runs in the platform after the pump
// returns, so nothing it was given lives on this thread's stack.
struct SigninBox {
  AsyncBlock block;
  uint32_t result = 0;
  char16_t title[kBoxTextChars] = {};
  char16_t message[kBoxTextChars] = {};
  char16_t buttons[2][kButtonChars] = {};
};
SigninBox gSigninBox;

NotificationPumpState& Pump() { return GetNotificationPumpState(); }

bool CountOutsideRange() {
  const NotificationPumpState& pump = Pump();
  return pump.signed_in_user_count < pump.min_users || pump.signed_in_user_count > pump.max_users;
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
  Pump().sign_in_box_in_flight = true;
}

void FinishSigninBox() {
  uint32_t length = 0;
  if (!Sys_GetOverlappedResult(&gSigninBox.block, &length, false) && Sys_GetLastError() == kSysErrorIoIncomplete)
    return;
  Pump().sign_in_box_in_flight = false;
  if (!Sys_GetOverlappedResult(&gSigninBox.block, &length, true)) return;
  if (gSigninBox.result == 0) {
    Pump().sign_in_check_pending = false;
  } else if (gSigninBox.result == 1) {
    Engine::Quit();
  }
}

uint32_t Recount() {
  NotificationPumpState& pump = Pump();
  pump.signed_in_user_count = 0;
  pump.signed_in_mask = 0;
  pump.first_signed_in_user = -1;
  uint32_t online = 0;
  for (uint32_t slot = 0; slot < kUserSlots; ++slot) {
    const uint32_t state = Sys_UserGetSigninState(slot);
    if (state == kXamUserNotSignedIn) continue;
    if (state == kXamUserSignedInOnline) online |= 1u << slot;
    if (pump.third_value == 0 || state == kXamUserSignedInOnline) {
      pump.signed_in_mask |= 1u << slot;
      if (pump.first_signed_in_user == -1) pump.first_signed_in_user = static_cast<int32_t>(slot);
      ++pump.signed_in_user_count;
    }
  }
  gOnlineBits.store(online);
  if (gActiveUser.load() == -1) {
    const int32_t first = pump.first_signed_in_user;
    TrySetActiveUser(&first);
  }
  pump.sign_in_state_known = true;
  return 1;
}

}  // namespace

void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t online_only, uint32_t panes) {
  NotificationPumpState& pump = Pump();
  pump.min_users = min_users;
  pump.max_users = max_users;
  pump.third_value = online_only;
  pump.sign_in_panes = panes;
  gNotifyListener = Sys_NotifyCreateListener(kNotifyAreas);
}

int TrySetActiveUser(const int32_t* slot) {
  if (slot == nullptr || *slot < 0 || *slot >= 32 || (Pump().signed_in_mask & (1u << *slot)) == 0) return 0;
  Pump().first_signed_in_user = *slot;
  gActiveUser.store(*slot);
  ActiveControllerIndex = static_cast<uint32_t>(*slot);
  Pump().storage_check_pending = true;
  return 1;
}

uint32_t PumpNotifications() {
  if (gNotifyListener == 0) return 0;
  NotificationPumpState& pump = Pump();

  // The game's own sign-in box.
  const bool box_was_open = pump.sign_in_box_in_flight;
  if (!box_was_open && !pump.system_ui_showing && pump.sign_in_check_pending && CountOutsideRange()) OpenSigninBox();
  if (box_was_open || pump.sign_in_box_in_flight) FinishSigninBox();

  // The system sign-in screen.
  if (!pump.sign_in_box_in_flight && pump.sign_in_requested && !pump.system_ui_showing && pump.sign_in_state_known) {
    pump.sign_in_requested = false;
    if (Sys_ShowSigninUI(pump.sign_in_panes, pump.third_value != 0 ? 2 : 0) == kStatusSuccess) {
      pump.system_ui_showing = true;
      pump.sign_in_check_pending = true;
    }
  }

  uint32_t id = 0;
  uint32_t parameter = 0;
  if (!XNotifyGetNext(gNotifyListener, 0, &id, &parameter)) return 0;
  switch (id) {
    case kXamNotifySystemUi:
      pump.system_ui_showing = parameter != 0;
      return 2;
    case kXamNotifySigninChanged:
      return Recount();
    case kXamNotifyStorageDevicesChanged:
      pump.storage_check_pending = true;
      return 0;
    case kXamNotifyInputDevicesChanged: {
      // Without an active user there is no controller to look at.
      const int32_t user = gActiveUser.load();
      XamPadState state;
      pump.pad_disconnected =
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
