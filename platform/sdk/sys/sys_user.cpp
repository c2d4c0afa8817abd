/*
 * Passes the SDK's language, achievement and profile calls to the XGet and Xam functions and
 * returns their results unchanged. Two calls do more: Sys_GetTitleId answers from a constant, and
 * Sys_Enumerate first finds out which library a handle belongs to.
 */
#include "platform/sdk/sys/sys_user.h"

#include "platform/sdk/online/online_user.h"

namespace {
constexpr uint32_t kTitleId = 0x4F520001;
}  // namespace

uint32_t Sys_GetLanguage() { return XGetLanguage(); }
uint32_t Sys_GetLocale() { return XGetLocale(); }

uint32_t Sys_UserCreateAchievementEnumerator(uint32_t title_id, uint32_t user, uint64_t xuid, uint32_t detail_flags,
                                             uint32_t start, uint32_t count, uint32_t* buffer_size,
                                             SysHandle* enumerator) {
  return XamUserCreateAchievementEnumerator(title_id, user, xuid, detail_flags, start, count, buffer_size, enumerator);
}

uint32_t Sys_UserWriteAchievements(uint32_t count, const SysAchievementEntry* entries, SysOverlapped* overlapped) {
  return XamUserWriteAchievements(count, entries, overlapped);
}

uint32_t Sys_Enumerate(SysHandle enumerator, void* buffer, uint32_t buffer_size, uint32_t* items_returned,
                       SysOverlapped* overlapped) {
  // Online and platform enumerators share the SysHandle type, so the handle itself has to be
  // asked. This test must stay ahead of XamEnumerate, which takes whatever is not an online
  // enumerator.
  if (Online_IsEnumerator(enumerator)) return Online_Enumerate(enumerator, buffer, buffer_size, items_returned, overlapped);
  return XamEnumerate(enumerator, 0, buffer, buffer_size, items_returned, overlapped);
}

// A compile-time constant, so the answer needs no earlier call.
uint32_t Sys_GetTitleId() { return kTitleId; }

uint32_t Online_UserReadProfileSettings(uint32_t title_id, uint32_t user, uint32_t setting_count,
                                        const uint32_t* setting_ids, uint32_t* results_size,
                                        SysProfileSettingResults* results, SysOverlapped* overlapped) {
  return XamUserReadProfileSettings(title_id, user, setting_count, setting_ids, results_size, results, overlapped);
}
