#pragma once
// The SDK's wrappers of the console's user calls, and the statistics reads and enumerators of the
// online library.

#include <cstdint>

#include "platform/quor/kernel/xam_user.h"
#include "platform/sdk/online/online.h"

uint32_t Sys_UserGetSigninState(uint32_t user);
uint64_t Sys_UserGetXuid(uint32_t user);
uint32_t Sys_UserGetName(uint32_t user, char* buffer, uint32_t size);
uint32_t Sys_UserSetContext(uint32_t user, uint32_t context_id, uint32_t value);
uint32_t Sys_UserSetProperty(uint32_t user, uint32_t property_id, uint32_t size, const void* value);
SysHandle Sys_NotifyCreateListener(uint64_t areas);
uint32_t Sys_ShowSigninUI(uint32_t panes, uint32_t flags);
uint32_t Sys_ShowGamerCardUI(uint32_t user, uint64_t xuid);
uint32_t Sys_InputGetState(uint32_t user, uint32_t flags, struct XamPadState* state);
uint32_t Sys_InputGetKeystroke(uint32_t user, uint32_t flags, struct XamKeystroke* keystroke);

inline constexpr uint32_t kSysStatsMaxColumns = 64;
struct SysStatsSpec {
  uint32_t view_id = 0;
  uint32_t column_count = 0;
  uint16_t column_ids[kSysStatsMaxColumns] = {};
};

struct SysStatsColumn {
  uint16_t column_id = 0;
  uint16_t reserved = 0;
  uint32_t reserved2 = 0;
  SysUserData value;
};
struct SysStatsRow {
  uint64_t xuid = 0;
  uint32_t rank = 0;
  uint32_t reserved = 0;
  int64_t rating = 0;
  char gamer_name[16] = {};
  uint32_t column_count = 0;
  SysStatsColumn* columns = nullptr;
};
struct SysStatsView {
  uint32_t view_id = 0;
  uint32_t total_rows = 0;
  uint32_t row_count = 0;
  SysStatsRow* rows = nullptr;
};
// The results lie in the caller's buffer: this header, then the views, rows and columns.
struct SysStatsReadResults {
  uint32_t view_count = 0;
  SysStatsView* views = nullptr;
};

// The rows of the listed users in each spec's view. Without a buffer (or too small a one) it writes
// the size needed and returns 122, and its block still completes (with 0); otherwise 997, and the
// block completes once the results are in the buffer.
uint32_t Sys_UserReadStats(uint32_t title_id, uint32_t user_count, const uint64_t* xuids, uint32_t spec_count,
                           const SysStatsSpec* specs, uint32_t* buffer_size, SysStatsReadResults* results,
                           SysAsyncBlock* block);
// Enumerators of `rows` rows of one view from a rank, or around a user; Sys_Enumerate reads a page
// (SysStatsReadResults) through its block.
uint32_t Sys_UserCreateStatsEnumeratorByRank(uint32_t title_id, uint32_t first_rank, uint32_t rows, uint32_t spec_count,
                                             const SysStatsSpec* specs, uint32_t* buffer_size, SysHandle* enumerator);
uint32_t Sys_UserCreateStatsEnumeratorByUser(uint32_t title_id, uint64_t xuid, uint32_t rows, uint32_t spec_count,
                                             const SysStatsSpec* specs, uint32_t* buffer_size, SysHandle* enumerator);

// The online library's enumerators (statistics pages, friends), for Sys_Enumerate and Sys_CloseHandle.
bool Online_IsEnumerator(SysHandle handle);
uint32_t Online_Enumerate(SysHandle enumerator, void* buffer, uint32_t buffer_size, uint32_t* items_returned,
                          SysOverlapped* overlapped);
// Closes an enumerator or a session handle; false for other handles.
bool Online_CloseHandle(SysHandle handle);
