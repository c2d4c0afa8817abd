#pragma once
// The SDK's console language, achievement enumeration and profile-settings read.

#include <cstdint>

#include "platform/quor/kernel/user_settings.h"
#include "platform/sdk/sys/sys.h"

using SysAchievementDetails = XamAchievementDetails;
using SysProfileSetting = XamProfileSetting;
using SysProfileSettingResults = XamProfileSettingResults;
using SysAchievementEntry = XamAchievementEntry;

uint32_t Sys_GetLanguage();
uint32_t Sys_GetLocale();
uint32_t Sys_UserCreateAchievementEnumerator(uint32_t title_id, uint32_t user, uint64_t xuid, uint32_t detail_flags,
                                             uint32_t start, uint32_t count, uint32_t* buffer_size,
                                             SysHandle* enumerator);
uint32_t Sys_Enumerate(SysHandle enumerator, void* buffer, uint32_t buffer_size, uint32_t* items_returned,
                       SysOverlapped* overlapped);
// The platform's asynchronous achievement write: completes through the block.
uint32_t Sys_UserWriteAchievements(uint32_t count, const SysAchievementEntry* entries, SysOverlapped* overlapped);
// The running title's id.
uint32_t Sys_GetTitleId();
// The online library's read of a user's profile settings.
uint32_t Online_UserReadProfileSettings(uint32_t title_id, uint32_t user, uint32_t setting_count,
                                        const uint32_t* setting_ids, uint32_t* results_size,
                                        SysProfileSettingResults* results, SysOverlapped* overlapped);
