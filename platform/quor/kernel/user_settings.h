#pragma once
// The console language, a user's achievements (through an enumerator) and profile settings.

#include <cstdint>

#include "platform/quor/kernel/objects.h"

struct SysOverlapped;

inline constexpr uint32_t kXamNoMoreFiles = 18;
inline constexpr uint32_t kXamInsufficientBuffer = 122;
inline constexpr uint32_t kXamAchievementAchieved = 0x20000;

uint32_t XGetLanguage();
// The console's locale (country) number, 1 to 36.
uint32_t XGetLocale();

struct XamAchievementDetails {
  uint32_t id = 0;
  uint32_t cred = 0;
  uint32_t image_id = 0;
  uint32_t flags = 0;  // kXamAchievementAchieved once earned
};

// An enumerator of `count` achievements of `user` from `start`; *buffer_size is the room one
// enumeration needs. The handle is closed with the kernel's handle close.
uint32_t XamUserCreateAchievementEnumerator(uint32_t title_id, uint32_t user, uint64_t xuid, uint32_t detail_flags,
                                            uint32_t start, uint32_t count, uint32_t* buffer_size,
                                            quor::kernel::Handle* enumerator);
// Fills the buffer with the next entries; 18 when none are left, 122 when the buffer is too small.
uint32_t XamEnumerate(quor::kernel::Handle enumerator, uint32_t flags, void* buffer, uint32_t buffer_size,
                      uint32_t* items_returned, SysOverlapped* overlapped);

// One achievement a title writes for a user.
struct XamAchievementEntry {
  uint32_t user = 0;
  uint32_t id = 0;
};
// Marks the achievements earned, at once or through the block (a profile request); a failure set by
// the control ends the request with that status and earns nothing.
uint32_t XamUserWriteAchievements(uint32_t count, const XamAchievementEntry* entries, SysOverlapped* overlapped);

struct XamProfileSetting {
  uint32_t source = 0;  // 0: the user never set it (no value)
  uint32_t user = 0;
  uint32_t setting_id = 0;
  uint32_t type = 0;
  uint32_t value = 0;
};
struct XamProfileSettingResults {
  uint32_t count = 0;
  XamProfileSetting* settings = nullptr;  // inside the same buffer
};

// With no results (or too small a buffer) it sets *results_size and returns 122; otherwise it
// reads the settings into the buffer, at once or through the block.
uint32_t XamUserReadProfileSettings(uint32_t title_id, uint32_t user, uint32_t setting_count, const uint32_t* setting_ids,
                                    uint32_t* results_size, XamProfileSettingResults* results, SysOverlapped* overlapped);

namespace quor::kernel {
// False when `enumerator` is not an enumerator handle.
bool CloseEnumerator(Handle enumerator);
}  // namespace quor::kernel
