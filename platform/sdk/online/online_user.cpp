/*
 * Passes the title's user, notification, system UI and pad calls straight to the console's
 * exports, keeping no state and returning their results unchanged, except that the XUID getter
 * turns an out-parameter into a return value.
 */
#include "platform/sdk/online/online_user.h"

#include "platform/quor/kernel/xam.h"

uint32_t Sys_UserGetSigninState(uint32_t user) { return XamUserGetSigninState(user); }

// The export's own result is dropped, so a caller sees a failure only as an XUID of 0, the value
// kept when the export stores nothing.
uint64_t Sys_UserGetXuid(uint32_t user) {
  uint64_t xuid = 0;
  XamUserGetXUID(user, &xuid);
  return xuid;
}

uint32_t Sys_UserGetName(uint32_t user, char* buffer, uint32_t size) { return XamUserGetName(user, buffer, size); }

uint32_t Sys_UserSetContext(uint32_t user, uint32_t context_id, uint32_t value) {
  return XamUserSetContext(user, context_id, value);
}

uint32_t Sys_UserSetProperty(uint32_t user, uint32_t property_id, uint32_t size, const void* value) {
  return XamUserSetProperty(user, property_id, size, value);
}

SysHandle Sys_NotifyCreateListener(uint64_t areas) { return XamNotifyCreateListener(areas); }

uint32_t Sys_ShowSigninUI(uint32_t panes, uint32_t flags) { return XamShowSigninUI(panes, flags); }

uint32_t Sys_ShowGamerCardUI(uint32_t user, uint64_t xuid) { return XamShowGamerCardUI(user, xuid); }

uint32_t Sys_InputGetState(uint32_t user, uint32_t flags, XamPadState* state) {
  return XamInputGetState(user, flags, state);
}

uint32_t Sys_InputGetKeystroke(uint32_t user, uint32_t flags, XamKeystroke* keystroke) {
  return XamInputGetKeystrokeEx(user, flags, keystroke);
}
