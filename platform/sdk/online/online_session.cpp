/*
 * Runs statistics sessions from creation to deletion and turns the properties written to them into
 * leaderboard rows. Arguments are checked and input arrays copied before a lambda goes to
 * RunRequest, so bad arguments are answered at once and never reach the block. The lambda locks
 * the service, records the call, answers a planted failure if there is one, and only then looks at
 * the session. The started and ended flags are never cleared, so a session runs once: create,
 * start, write, end, with members joined before their results are written.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/quor/kernel/xam.h"
#include "platform/sdk/online/online_service.h"

using namespace sdk::online;

namespace {

// Leaderboard views and how a written property becomes a column: the rating, or a column id.
constexpr uint32_t kRatingProperty = 0x20000001;
constexpr uint32_t kViewWithExtraColumn = 2;
// A write that names any other view is refused as a whole.
bool IsLeaderboardView(uint32_t view) { return view == 2 || view == 4 || view == 5; }

// The views' columns: 1 the first total, 2 to 15 the levels' first values, and the levels' second
// values in the order the title's detail list pairs them with the first (16, 19 to 29, 18, 17).
constexpr uint16_t kSecondValueColumns[14] = {16, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 18, 17};

// Maps a property to its column by its offset in a range of ids. 0x10000006 lies 2 past the start
// of the first range and gives column 4; 0x20000013 has index 1 in the table and gives column 19.
// Both ranges hold 14 ids, so the table index cannot run over; widening the second range needs a
// longer table. No value means the property has no column in this view.
std::optional<uint16_t> ColumnOf(uint32_t view, uint32_t property_id) {
  if (property_id == 0x10000002) return 1;
  if (property_id >= 0x10000004 && property_id <= 0x10000011) return static_cast<uint16_t>(2 + property_id - 0x10000004);
  if (property_id >= 0x20000012 && property_id <= 0x2000001F) return kSecondValueColumns[property_id - 0x20000012];
  if (property_id == 0x10000020 && view == kViewWithExtraColumn) return 30;
  return std::nullopt;
}

// With the service locked: the session behind a handle, unless deleted.
Session* FindSession(SysHandle handle) {
  // Map nodes do not move, so the pointer stays good while the lock is kept and the entry is not
  // erased.
  auto it = S().sessions.find(handle);
  return it != S().sessions.end() && !it->second.deleted ? &it->second : nullptr;
}

// Each outcome passes through here, so the recorded status equals the one the caller gets.
uint32_t Finish(RecordedCall& recorded, uint32_t status) {
  recorded.status = status;
  return status;
}

}  // namespace

// The output pointers are captured, not copied from: with a block they are written when the work
// runs, so they must stay valid until the block completes. On a failure none of them is written.
uint32_t Online_SessionCreate(uint32_t flags, uint32_t user, uint32_t public_slots, uint32_t /*private_slots*/,
                              uint64_t* nonce, SysSessionInfo* info, SysAsyncBlock* block, SysHandle* session) {
  if (session == nullptr || nonce == nullptr || info == nullptr) return kXamInvalidParameter;
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionCreate", kOnlineMsgSessionCreate);
    if (auto failure = TakeFailure("SessionCreate")) return Finish(recorded, *failure);
    // Only creation checks this. Clean-up empties the session table, so the other calls then
    // answer kOnlineNoSession by themselves.
    if (!S().started) return Finish(recorded, kOnlineStoreFailed);
    if ((flags & kOnlineSessionStatistics) == 0 || public_slots == 0) return Finish(recorded, kXamInvalidParameter);
    if (XamUserGetSigninState(user) != kXamUserSignedInOnline) return Finish(recorded, kOnlineNotSignedIn);
    const SysHandle handle = S().next_handle++;
    S().sessions[handle] = Session{user, false, false, false, {}};
    *session = handle;
    *nonce = 0x5E55000000000000ull | handle;
    *info = SysSessionInfo{};
    // The nonce doubles as the session id and differs for each handle: the first handle,
    // 0x70000000, gives 0x5E55000070000000.
    info->session_id = *nonce;
    recorded.session = handle;
    return Finish(recorded, kXamSuccess);
  });
}

// Accepted in any state, started or not; a second delete of the same handle answers
// kOnlineNoSession.
uint32_t Online_SessionDelete(SysHandle handle, SysAsyncBlock* block) {
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionDelete", kOnlineMsgSessionDelete);
    recorded.session = handle;
    if (auto failure = TakeFailure("SessionDelete")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    // The handle stays open until it is closed.
    session->deleted = true;
    return Finish(recorded, kXamSuccess);
  });
}

// The limit of 16 is per call, not for the session's total. Members form a set, so joining twice
// changes nothing, and joining is also possible after the start.
uint32_t Online_SessionJoin(SysHandle handle, uint32_t user_count, const uint64_t* xuids, const uint32_t* /*private*/,
                            SysAsyncBlock* block) {
  constexpr uint32_t kMaxMembers = 16;
  if (user_count == 0 || user_count > kMaxMembers || xuids == nullptr) return kXamInvalidParameter;
  // Copied now because the work may run after this call has returned and the caller's array is
  // gone.
  std::vector<uint64_t> ids(xuids, xuids + user_count);
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionJoin", kOnlineMsgSessionJoin);
    recorded.session = handle;
    recorded.xuids = ids;
    if (auto failure = TakeFailure("SessionJoin")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    session->members.insert(ids.begin(), ids.end());
    return Finish(recorded, kXamSuccess);
  });
}

// A count above 16 is cut to 16 ids here, where a join would be refused. Ids that are not members
// are ignored.
uint32_t Online_SessionLeave(SysHandle handle, uint32_t user_count, const uint64_t* xuids, SysAsyncBlock* block) {
  if (user_count == 0 || xuids == nullptr) return kXamInvalidParameter;
  std::vector<uint64_t> ids(xuids, xuids + std::min<uint32_t>(user_count, 16));
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionLeave", kOnlineMsgSessionLeave);
    recorded.session = handle;
    recorded.xuids = ids;
    if (auto failure = TakeFailure("SessionLeave")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    for (uint64_t id : ids) session->members.erase(id);
    return Finish(recorded, kXamSuccess);
  });
}

uint32_t Online_SessionStart(SysHandle handle, uint32_t /*flags*/, SysAsyncBlock* block) {
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionStart", kOnlineMsgSessionStart);
    recorded.session = handle;
    if (auto failure = TakeFailure("SessionStart")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    // The flag stays set after the end, so an ended session cannot be started again either.
    if (session->started) return Finish(recorded, kOnlineSessionWrongState);
    session->started = true;
    return Finish(recorded, kXamSuccess);
  });
}

uint32_t Online_SessionEnd(SysHandle handle, SysAsyncBlock* block) {
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionEnd", kOnlineMsgSessionEnd);
    recorded.session = handle;
    if (auto failure = TakeFailure("SessionEnd")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    // Ending needs a start first and works once; from then on statistics writes are refused.
    if (!session->started || session->ended) return Finish(recorded, kOnlineSessionWrongState);
    session->ended = true;
    return Finish(recorded, kXamSuccess);
  });
}

uint32_t Online_SessionWriteStats(SysHandle handle, uint64_t xuid, uint32_t view_count, const SysViewProperties* views,
                                  SysAsyncBlock* block) {
  constexpr uint32_t kMaxViews = 8;
  constexpr uint32_t kMaxProperties = 64;
  if (view_count == 0 || view_count > kMaxViews || views == nullptr) return kXamInvalidParameter;
  // A deep copy: the work may run later, so both the views and the properties they point to are
  // taken here. A view with no properties may have a null pointer and yields an empty list.
  std::vector<RecordedView> copied;
  for (uint32_t i = 0; i < view_count; ++i) {
    if (views[i].property_count > kMaxProperties || (views[i].property_count > 0 && views[i].properties == nullptr))
      return kXamInvalidParameter;
    copied.push_back(RecordedView{views[i].view_id, std::vector<SysUserProperty>(
                                                        views[i].properties, views[i].properties + views[i].property_count)});
  }
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("SessionWriteStats", kOnlineMsgSessionWriteStats);
    recorded.session = handle;
    recorded.xuids = {xuid};
    recorded.views = copied;
    if (auto failure = TakeFailure("SessionWriteStats")) return Finish(recorded, *failure);
    Session* session = FindSession(handle);
    if (session == nullptr) return Finish(recorded, kOnlineNoSession);
    // Results must be written between start and end, and before the user leaves the session.
    if (!session->started || session->ended || session->members.count(xuid) == 0)
      return Finish(recorded, kOnlineSessionWrongState);
    // An id that is neither signed in nor a friend gives an empty name; the row is still stored.
    const std::string name = KnownName(xuid);
    // Every view of the call is stored, or none: one that is refused leaves the others unwritten too.
    std::vector<std::pair<uint32_t, StoredRow>> rows;
    for (const RecordedView& view : copied) {
      if (!IsLeaderboardView(view.view_id)) return Finish(recorded, kXamInvalidParameter);
      StoredRow row;
      row.xuid = xuid;
      row.name = name;
      for (const SysUserProperty& property : view.properties) {
        // Any type other than the 64-bit one is read as a 32-bit integer and widened with its
        // sign, so -5 stays -5.
        const int64_t value = property.value.type == kSysDataInt64 ? property.value.i64 : property.value.i32;
        if (property.property_id == kRatingProperty) {
          // The rating goes into the row itself and not into a column. If it is missing, the row
          // keeps its default; if it comes twice, the last one wins.
          row.rating = value;
        } else if (auto column = ColumnOf(view.view_id, property.property_id)) {
          // The type is kept beside the widened value so that a later read can return it in its
          // original width. Properties without a column are skipped and do not fail the write.
          row.columns.push_back(StoredColumn{*column, property.value.type, value});
        }
      }
      rows.emplace_back(view.view_id, std::move(row));
    }
    // The store is first touched here, after each view has passed its check.
    return Finish(recorded, S().store.WriteRows(rows) ? kXamSuccess : kOnlineStoreFailed);
  });
}
