#pragma once
// The SDK's online library: start-up, statistics sessions, per-user storage, pending-operation
// progress and the in-process call that builds storage paths. Requests complete through the
// caller's block; the service behind them is local (online_service.h).

#include <cstdint>

#include "platform/sdk/sys/sys.h"

// The platform's record of one asynchronous request: an overlapped block of seven words whose first
// is the status (997 while pending).
struct SysAsyncBlock : SysOverlapped {
  uint32_t completion_routine = 0;
  uint32_t completion_context = 0;
  uint32_t reserved = 0;
};
static_assert(sizeof(SysAsyncBlock) == 28);

// Statuses of the online library besides the system's (0, 122, 997, 1167).
inline constexpr uint32_t kOnlineNotSignedIn = 0x80151001u;
inline constexpr uint32_t kOnlineNoSession = 0x80151002u;
inline constexpr uint32_t kOnlineSessionWrongState = 0x80151003u;
inline constexpr uint32_t kOnlineItemNotFound = 0x80151004u;
inline constexpr uint32_t kOnlineAccessDenied = 0x80151005u;
inline constexpr uint32_t kOnlineStoreFailed = 0x80151006u;
inline constexpr uint32_t kOnlineCancelled = 1223;

// Session messages.
inline constexpr uint32_t kOnlineMsgSessionCreate = 0xB0010;
inline constexpr uint32_t kOnlineMsgSessionDelete = 0xB0011;
inline constexpr uint32_t kOnlineMsgSessionJoin = 0xB0012;
inline constexpr uint32_t kOnlineMsgSessionLeave = 0xB0013;
inline constexpr uint32_t kOnlineMsgSessionStart = 0xB0014;
inline constexpr uint32_t kOnlineMsgSessionEnd = 0xB0015;
inline constexpr uint32_t kOnlineMsgSessionWriteStats = 0xB0025;
// The in-process call that writes a storage item's server path.
inline constexpr uint32_t kOnlineMsgStorageBuildPath = 0x58035;

inline constexpr uint32_t kOnlineSessionStatistics = 4;
inline constexpr uint32_t kOnlineStorageFacilityPerUser = 3;

// A typed value: type 1 a 32-bit integer, type 2 a 64-bit integer.
inline constexpr uint8_t kSysDataInt32 = 1;
inline constexpr uint8_t kSysDataInt64 = 2;
struct SysUserData {
  uint8_t type = 0;
  uint8_t reserved[7] = {};
  union {
    int32_t i32;
    int64_t i64 = 0;
  };
};

struct SysUserProperty {
  uint32_t property_id = 0;
  uint32_t reserved = 0;
  SysUserData value;
};

struct SysViewProperties {
  uint32_t view_id = 0;
  uint32_t property_count = 0;
  const SysUserProperty* properties = nullptr;
};

// What session creation writes back; the title keeps it and reads none of it.
struct SysSessionInfo {
  uint64_t session_id = 0;
  uint8_t host_address[36] = {};
  uint8_t key[16] = {};
};

uint32_t Online_Startup();
void Online_Cleanup();

uint32_t Online_SessionCreate(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t private_slots,
                              uint64_t* nonce, SysSessionInfo* info, SysAsyncBlock* block, SysHandle* session);
uint32_t Online_SessionDelete(SysHandle session, SysAsyncBlock* block);
uint32_t Online_SessionJoin(SysHandle session, uint32_t user_count, const uint64_t* xuids, const uint32_t* private_slots,
                            SysAsyncBlock* block);
uint32_t Online_SessionLeave(SysHandle session, uint32_t user_count, const uint64_t* xuids, SysAsyncBlock* block);
uint32_t Online_SessionStart(SysHandle session, uint32_t flags, SysAsyncBlock* block);
uint32_t Online_SessionEnd(SysHandle session, SysAsyncBlock* block);
uint32_t Online_SessionWriteStats(SysHandle session, uint64_t xuid, uint32_t view_count, const SysViewProperties* views,
                                  SysAsyncBlock* block);

// The parameters of kOnlineMsgStorageBuildPath. Without a path buffer only *path_size (bytes, with
// the terminator) is written; with one, the path is written when it fits *path_size, else 122.
struct OnlineStoragePathRequest {
  uint64_t xuid = 0;
  uint32_t facility = 0;
  const char* suffix = nullptr;
  const char* item_name = nullptr;
  char16_t* path = nullptr;
  uint32_t* path_size = nullptr;
};
uint32_t Online_InProcessCall(uint32_t message, void* parameters, uint32_t parameters_size);

// Per-user storage. Only the signed-in user's own items can be written or deleted; an upload
// replaces the item once the new one is whole.
uint32_t Online_StorageDelete(uint32_t user, const char16_t* path, SysAsyncBlock* block);
uint32_t Online_StorageUpload(uint32_t user, const char16_t* path, uint32_t size, const void* data,
                              SysAsyncBlock* block);
// The download record: the item's total size, the bytes written into the buffer, three reserved words.
struct OnlineDownloadResult {
  uint32_t total_size = 0;
  uint32_t bytes_read = 0;
  uint32_t reserved[3] = {};
};
static_assert(sizeof(OnlineDownloadResult) == 20);
// Downloads up to buffer_size bytes of the item; with no buffer only the record is filled.
uint32_t Online_StartRequestWithBuffer(uint32_t user, const char16_t* path, uint32_t buffer_size, void* buffer,
                                       uint32_t result_size, void* result, SysAsyncBlock* block);
// 997 with the percentage in *percent while the block's transfer runs; otherwise its final status.
uint32_t Online_QueryPendingOperation(SysAsyncBlock* block, uint32_t* percent);

// Friends of a user: an enumerator (closed with Sys_CloseHandle, read with Sys_Enumerate). Entries
// are packed to 196 bytes, as the console lays them out.
#pragma pack(push, 4)
struct SysFriendEntry {
  uint64_t xuid = 0;
  char gamer_name[16] = {};
  uint8_t reserved[172] = {};
};
#pragma pack(pop)
static_assert(sizeof(SysFriendEntry) == 196);
uint32_t Online_CreateFriendsEnumerator(uint32_t user, uint32_t start, uint32_t count, uint32_t* buffer_size,
                                        SysHandle* enumerator);
