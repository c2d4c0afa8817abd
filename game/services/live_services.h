#pragma once
// The game's layer over the console's online and user services: sign-in and notifications,
// statistics sessions and writes, leaderboard pages and friends, own and detail statistics reads,
// presence and per-user storage of progress rows. Free functions over module globals; called from
// the main thread, the world's session thread and the rival card's download thread.

#include <atomic>
#include <cstdint>

#include "platform/sdk/online/online.h"
#include "platform/sdk/online/online_user.h"

namespace LiveServices {

using AsyncBlock = SysAsyncBlock;
using StatsSpec = SysStatsSpec;
using StatsReadResults = SysStatsReadResults;
using UserProperty = SysUserProperty;
using ViewProperties = SysViewProperties;
using FriendEntry = SysFriendEntry;

// Status words.
inline constexpr uint32_t kStatusSuccess = 0;
inline constexpr uint32_t kStatusBusy = 5;
inline constexpr uint32_t kStatusBufferTooSmall = 122;
inline constexpr uint32_t kStatusPending = 997;
inline constexpr uint32_t kStatusTimedOut = 1053;
inline constexpr uint32_t kStatusNotConnected = 1167;
inline constexpr uint32_t kNoSession = 0xFFFFFFFFu;
// GetUploadProgress and GetTransferProgress for a transfer that ended in failure.
inline constexpr int32_t kTransferFailed = -1;

// Shared by the threads that call in; each is one word.
extern std::atomic<int32_t> gActiveUser;      // -1 until a signed-in user is chosen
extern std::atomic<uint32_t> gOnlineBits;     // bit n: slot n signed in to the online service
extern std::atomic<uint32_t> gSessionHandle;  // kNoSession when none
extern std::atomic<uint32_t> gRequestBusy;
extern std::atomic<uint32_t> gLastStatus;
extern AsyncBlock gSharedRequest;
extern AsyncBlock gTransferRequest;
extern SysHandle gNotifyListener;

// Core.
int PollRequest(AsyncBlock* block);
void ReportError(char* buffer, const char* format, uint32_t status);
int FormatText(char* buffer, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The last diagnostic line.
const char* LastDiagnostic();

// Notifications and sign-in.
void CreateNotificationListener(uint32_t min_users, uint32_t max_users, uint32_t online_only, uint32_t panes);
uint32_t PumpNotifications();
int TrySetActiveUser(const int32_t* slot);

// Statistics sessions and writes.
void CreateSession();
void JoinSessionLocal();
void StartSession();
void WriteSessionStats(const uint32_t* values32, const uint32_t* values64, uint32_t view, uint32_t extra);
void WriteSessionStatsAllViews(const uint32_t* values32, const uint32_t* values64, uint32_t extra);
void EndSession();
void LeaveSessionLocal();
void DeleteSession();
int WroteStatsRecently();

// Leaderboard pages and friends.
uint32_t ReadLeaderboardPage(uint32_t start_rank, uint64_t pivot_xuid, uint32_t view);
uint32_t GetPageTotalRows();
uint32_t GetPageRowCount();
uint64_t GetPageRowUserId(uint32_t row);
uint32_t GetPageRowRank(uint32_t row);
int64_t GetPageRowRating(uint32_t row);
const char* GetPageRowGamerName(uint32_t row);
uint32_t GetPageRowFirstColumn(uint32_t row);
uint32_t ShowGamerCard(uint32_t user, uint32_t row);
uint32_t EnumerateUserList();
uint32_t GetFriendCount();
uint32_t ReadUserStats(uint32_t unused, uint32_t view);
void FilterPageByUserList();

// Own and detail statistics reads.
void ReadOwnStats(const uint64_t* xuids);
int64_t GetOwnRating(uint32_t view);
uint32_t GetOwnRank(uint32_t view);
uint32_t GetOwnFirstColumn(uint32_t view);
void ReadStatsDetail(uint32_t view, uint64_t xuid);
const char* GetDetailGamerName();
int64_t GetDetailRating();
uint64_t GetDetailColumn(uint32_t index, uint32_t width);
uint32_t GetDetailExtraColumn();

// Presence and progress-row storage.
void SetPresence(const int32_t* level, const uint32_t* property_value, const uint32_t* context_value);
uint32_t UploadRowData(const void* data, uint32_t size, uint32_t row);
int32_t GetUploadProgress();
int32_t GetTransferProgress();
void StartRowDataDownload(void* buffer, const uint32_t* size, uint32_t row, uint64_t owner);
uint32_t QueryRowDataSize(uint32_t row, uint64_t owner);
// Ends a transfer still running: the platform has let go of its buffer when this returns.
void CancelTransfer();
// The storage item name of a row (rows 2k and 2k + 1 share one).
const char* RowItemName(uint32_t row);

// Back to the start of a run: no listener, user, session, request or results (tests and a new title).
void ResetLiveServices();

}  // namespace LiveServices
