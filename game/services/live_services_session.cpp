/*
 * Runs one statistics session from creation to deletion and writes a user's records through it.
 * The order is create, join, start, write, end, leave, delete. Each step after the create takes
 * the handle from gSessionHandle and passes its status to Settle, which closes the session on
 * failure so that later steps find none. Join, start and the writes then report kOnlineNoSession,
 * while end, leave and delete do nothing. After a successful delete the handle stays set until
 * PollRequest closes it.
 */
#include "game/framework/game_globals.h"
#include "game/framework/guest_data.h"
#include "game/services/live_services_internal.h"

namespace LiveServices {

// PollRequest reads these two to decide whether a finished request may close the session handle.
extern std::atomic<uint32_t> gSessionOwner;
extern std::atomic<bool> gSessionDeleted;

namespace {

constexpr uint32_t kGameTypeContext = 0x800A;
constexpr uint32_t kExtraProperty = 0x10000020;
constexpr uint32_t kViewWithExtra = 2;
constexpr uint32_t kWriteWindowMs = 20000;
// A record is 15 values of 32 bits and 15 of 64 bits; the first has room for the extra that only
// view 2 carries.
constexpr uint32_t kFirstRecordProperties = 31;
constexpr uint32_t kSecondRecordProperties = 30;

// The views point at the two property arrays beside them, so the arrays must stay in place and
// unchanged while a write uses them.
struct SessionRecords {
  uint64_t nonce = 0;
  SysSessionInfo info;
  uint32_t private_slot = 0;
  uint64_t user_ids[1] = {};
  ViewProperties views[2];
  UserProperty first[kFirstRecordProperties];
  UserProperty second[kSecondRecordProperties];
};
SessionRecords gSession;
std::atomic<uint32_t> gLastWriteTime{0};
std::atomic<bool> gWroteAny{false};
char gDiag[256];

// Pending counts as a step that started, not as a failure.
bool Failed(uint32_t status) { return status != kStatusSuccess && status != kStatusPending; }

// A step that failed ends the road: the session is deleted and its handle closed here, so that
// the caller's abandoned road leaves nothing behind.
void Settle(uint32_t status) {
  gLastStatus.store(status);
  if (!Failed(status)) return;
  ReportError(gDiag, guest_data::kOnlineStatusFormat, status);
  // The exchange hands the handle to one caller only, so two failing threads cannot both close it.
  const uint32_t session = gSessionHandle.exchange(kNoSession);
  if (session == kNoSession) return;
  // A session already deleted only needs its handle closed.
  if (!gSessionDeleted.load()) Online_SessionDelete(session, nullptr);
  Sys_CloseHandle(session);
  gSessionDeleted.store(false);
}

void Set32(UserProperty* property, uint32_t id, uint32_t value) {
  *property = UserProperty{};
  property->property_id = id;
  property->value.type = kSysDataInt32;
  property->value.i32 = static_cast<int32_t>(value);
}

void Set64(UserProperty* property, uint32_t id, uint32_t value) {
  *property = UserProperty{};
  property->property_id = id;
  property->value.type = kSysDataInt64;
  // Widening through unsigned keeps large values positive: 0xFFFFFFFF is stored as 4294967295, not
  // -1.
  property->value.i64 = static_cast<int64_t>(static_cast<uint64_t>(value));
}

// One view's record: the totals and the 14 ranked levels of both columns, and on view 2 the extra.
uint32_t FillRecord(UserProperty* properties, const uint32_t* values32, const uint32_t* values64, uint32_t view,
                    uint32_t extra) {
  Set32(&properties[0], 0x10000002, values32[0]);
  // Ids run from 0x10000004 at index 1 to 0x10000011 at index 14. Index 0 is set apart because its
  // id lies outside that run.
  for (uint32_t i = 1; i < 15; ++i) Set32(&properties[i], 0x10000003 + i, values32[i]);
  Set64(&properties[15], 0x20000001, values64[0]);
  // The 64-bit values follow in slots 16 to 29, with ids 0x20000012 to 0x2000001F.
  for (uint32_t i = 1; i < 15; ++i) Set64(&properties[15 + i], 0x20000011 + i, values64[i]);
  // The return value is the number of properties filled, which the view passes on to the platform.
  if (view != kViewWithExtra) return 30;
  Set32(&properties[30], kExtraProperty, extra);
  return 31;
}

// Drops the cached own result, so that the next ReadOwnStats asks the service instead of showing
// figures from before the write. The time is taken before the write and stands even if the write
// fails or finds no session.
void BeforeWrite() {
  {
    std::lock_guard lock(ModuleLock());
    ReleaseOwnResults();
  }
  gLastWriteTime.store(GetTimeMs());
  gWroteAny.store(true);
}

void RefillUserIds() { gSession.user_ids[0] = ActiveXuid(); }

}  // namespace

void CreateSession() {
  const int32_t user = gActiveUser.load();
  const uint32_t slot = user >= 0 ? static_cast<uint32_t>(user) : 0;
  Sys_UserSetContext(slot, kGameTypeContext, 1);
  // A session an abandoned road left open is not leaked by the new one.
  const uint32_t leftover = gSessionHandle.exchange(kNoSession);
  if (leftover != kNoSession) {
    if (!gSessionDeleted.load()) Online_SessionDelete(leftover, nullptr);
    Sys_CloseHandle(leftover);
  }
  gSessionDeleted.store(false);
  SysHandle handle = 0;
  const uint32_t status = Online_SessionCreate(kOnlineSessionStatistics, slot, 1, 0, &gSession.nonce, &gSession.info,
                                               nullptr, &handle);
  gLastStatus.store(status);
  if (status == kStatusSuccess) {
    // The owner is stored before the handle, so a poll on another thread that sees the new handle
    // also sees whose it is.
    gSessionOwner.store(Sys_GetCurrentThreadId());
    gSessionHandle.store(handle);
  }
}

// Also sets the user id that the writes pass later; they do not look up the active user again.
void JoinSessionLocal() {
  RefillUserIds();
  const uint32_t session = gSessionHandle.load();
  // Without a session there is nothing to join.
  if (session == kNoSession) return Settle(kOnlineNoSession);
  Settle(Online_SessionJoin(session, 1, gSession.user_ids, &gSession.private_slot, nullptr));
}

void StartSession() {
  const uint32_t session = gSessionHandle.load();
  if (session == kNoSession) return Settle(kOnlineNoSession);
  Settle(Online_SessionStart(session, 0, nullptr));
}

// Null arrays are ignored before anything changes. Otherwise each array must hold at least 15
// values, the first being the total.
void WriteSessionStats(const uint32_t* values32, const uint32_t* values64, uint32_t view, uint32_t extra) {
  if (values32 == nullptr || values64 == nullptr) return;
  BeforeWrite();
  const uint32_t count = FillRecord(gSession.first, values32, values64, view, extra);
  gSession.views[0] = ViewProperties{view, count, gSession.first};
  // The write runs without a block: the shared request block may belong to a page read in flight.
  const uint32_t session = gSessionHandle.load();
  if (session == kNoSession) return Settle(kOnlineNoSession);
  Settle(Online_SessionWriteStats(session, gSession.user_ids[0], 1, gSession.views, nullptr));
}

// Sends views 2 and 4 in one call. Each array must hold 30 values: 0 to 14 go to view 2 and 15 to
// 29 to view 4.
void WriteSessionStatsAllViews(const uint32_t* values32, const uint32_t* values64, uint32_t extra) {
  if (values32 == nullptr || values64 == nullptr) return;
  BeforeWrite();
  const uint32_t first = FillRecord(gSession.first, values32, values64, 2, extra);
  // On view 4 FillRecord ignores the extra and returns 30, which is exactly the room in the second
  // array.
  const uint32_t second = FillRecord(gSession.second, values32 + 15, values64 + 15, 4, extra);
  gSession.views[0] = ViewProperties{2, first, gSession.first};
  gSession.views[1] = ViewProperties{4, second, gSession.second};
  // The write runs without a block: the shared request block may belong to a page read in flight.
  const uint32_t session = gSessionHandle.load();
  if (session == kNoSession) return Settle(kOnlineNoSession);
  Settle(Online_SessionWriteStats(session, gSession.user_ids[0], 2, gSession.views, nullptr));
}

void EndSession() {
  {
    std::lock_guard lock(ModuleLock());
    // A page read still running is cancelled and its rows dropped before the session ends, so the
    // page getters find nothing afterwards.
    ReleasePage();
  }
  const uint32_t session = gSessionHandle.load();
  // A missing session is passed over here and leaves the last status as it was, unlike in the
  // join.
  if (session != kNoSession) Settle(Online_SessionEnd(session, nullptr));
}

void LeaveSessionLocal() {
  RefillUserIds();
  const uint32_t session = gSessionHandle.load();
  if (session != kNoSession) Settle(Online_SessionLeave(session, 1, gSession.user_ids, nullptr));
}

void DeleteSession() {
  const uint32_t session = gSessionHandle.load();
  // A handle with the deleted flag set is only waiting to be closed, so a second call does not
  // delete again.
  if (session == kNoSession || gSessionDeleted.load()) return;
  const uint32_t status = Online_SessionDelete(session, nullptr);
  // The handle stays set until the next finished request closes it.
  if (status == kStatusSuccess) gSessionDeleted.store(true);
  Settle(status);
}

int WroteStatsRecently() {
  // The flag is needed because a stored time of 0 could also be a real one; without it, a fresh
  // start could pass for a recent write.
  if (!gWroteAny.load()) return 0;
  // The window ends just short of 20 seconds: 19999 ms after a write gives 1, 20000 ms gives 0.
  return GetTimeMs() - gLastWriteTime.load() < kWriteWindowMs ? 1 : 0;
}

// ResetLiveServices calls this with the module lock held, and that lock cannot be taken twice, so
// nothing here may lock it.
void ResetSessionState() {
  const uint32_t session = gSessionHandle.exchange(kNoSession);
  if (session != kNoSession) Sys_CloseHandle(session);
  gSessionDeleted.store(false);
  gSessionOwner.store(0);
  gSession = SessionRecords{};
  gLastWriteTime.store(0);
  gWroteAny.store(false);
}

}  // namespace LiveServices
