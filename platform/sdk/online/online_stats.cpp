/*
 * Serves ranked statistics and friend lists: a direct read for listed users, page enumerators by
 * rank or around a user, and a friends enumerator. Creating an enumerator stores a record under a
 * new handle; Online_Enumerate finds it by that handle, hands over its contents once and then
 * answers kXamNoMoreFiles. Friend entries are fixed at creation, while a ranked page keeps just
 * its spec and ranks and is read from the store when the request runs. State behind S() is used
 * under its mutex, which request bodies take for themselves, so the lock has to be released before
 * RunRequest is called.
 */
#include <algorithm>

#include "platform/quor/kernel/user_settings.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/online/online_service.h"

using namespace sdk::online;

namespace {

constexpr uint32_t kMaxReadUsers = 101;
constexpr uint32_t kMaxSpecs = 8;
constexpr uint32_t kMaxPageRows = 100;
constexpr uint32_t kMaxFriends = 100;

bool SpecsValid(uint32_t count, const SysStatsSpec* specs) {
  // The count is judged before the array is touched, and column_count is bounded because ForSpec
  // walks column_ids up to it.
  if (count == 0 || count > kMaxSpecs || specs == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i)
    if (specs[i].column_count > kSysStatsMaxColumns) return false;
  return true;
}

// A stored row cut to the statistics spec's columns, in that spec's order; a column the row lacks reads empty.
StoredRow ForSpec(const SysStatsSpec& spec, StoredRow row) {
  std::vector<StoredColumn> columns;
  // A spec asking for columns 3 and 1 of a row that holds 1 and 2 gives 3 with type and value 0,
  // then 1; column 2 is dropped. An id listed twice comes out twice.
  for (uint32_t i = 0; i < spec.column_count; ++i) {
    const uint16_t id = spec.column_ids[i];
    auto found = std::find_if(row.columns.begin(), row.columns.end(), [id](const StoredColumn& c) { return c.column_id == id; });
    columns.push_back(found != row.columns.end() ? *found : StoredColumn{id, 0, 0});
  }
  row.columns = std::move(columns);
  return row;
}

// With the service locked: one row per listed user in each spec's view.
std::vector<ViewRows> UserRows(const std::vector<uint64_t>& xuids, const std::vector<SysStatsSpec>& specs) {
  std::vector<ViewRows> views;
  for (const SysStatsSpec& spec : specs) {
    ViewRows view{spec.view_id, S().store.TotalRows(spec.view_id), {}};
    for (uint64_t xuid : xuids) {
      std::optional<StoredRow> row = S().store.ReadRow(spec.view_id, xuid);
      // A user without a row still gets one, with rating 0 and rank 0, which no stored row has
      // since ranks start at 1. ReadRow also returns nothing when the store fails, so callers put
      // a StoreCheck around this function to tell the two apart.
      view.rows.push_back(ForSpec(spec, row ? *row : StoredRow{xuid, KnownName(xuid), 0, 0, {}}));
    }
    views.push_back(std::move(view));
  }
  return views;
}

// With the service locked: the rows a page enumerator covers.
std::vector<ViewRows> PageRows(const Enumerator& e) {
  ViewRows view{e.spec.view_id, S().store.TotalRows(e.spec.view_id), {}};
  // First rank 0 means the pivot user has no row: the view then carries its total but no rows.
  // Ranks past the end are simply absent, so rows 95 to 104 of a view of 100 give six.
  if (e.first_rank != 0)
    for (StoredRow& row : S().store.ReadRanks(e.spec.view_id, e.first_rank, e.rows))
      view.rows.push_back(ForSpec(e.spec, std::move(row)));
  return {view};
}

// Room for a full page, reckoned from the rows asked for because the page itself is read later: 10
// rows of 3 columns take one header, one view, 10 rows and 30 columns.
uint32_t PageSize(const SysStatsSpec& spec, uint32_t rows) {
  return static_cast<uint32_t>(sizeof(SysStatsReadResults) + sizeof(SysStatsView) +
                               rows * (sizeof(SysStatsRow) + spec.column_count * sizeof(SysStatsColumn)));
}

uint32_t CreatePage(uint32_t first_rank, std::optional<uint64_t> pivot, uint32_t rows, uint32_t spec_count,
                    const SysStatsSpec* specs, uint32_t* buffer_size, SysHandle* enumerator) {
  // Exactly one spec is accepted, since an enumerator holds a single one. Calls refused here leave
  // no record.
  if (rows == 0 || rows > kMaxPageRows || spec_count != 1 || !SpecsValid(spec_count, specs) || buffer_size == nullptr ||
      enumerator == nullptr)
    return kXamInvalidParameter;
  std::lock_guard lock(S().mutex);
  // The record is made before the failure and started checks, so a call refused by them is still
  // listed, with its status set through this reference while the lock is held.
  RecordedCall& recorded = Record(pivot ? "EnumerateByUser" : "EnumerateByRank", 0);
  if (pivot) recorded.xuids = {*pivot};
  if (auto failure = TakeFailure(recorded.call)) return recorded.status = *failure;
  if (!S().started) return recorded.status = kOnlineStoreFailed;
  Enumerator e;
  e.spec = specs[0];
  e.rows = rows;
  e.first_rank = first_rank;
  if (pivot) {
    // The page around the user: the user fifth of ten where the ranks allow it.
    const StoreCheck store;
    std::optional<StoredRow> row = S().store.ReadRow(e.spec.view_id, *pivot);
    e.first_rank = 0;
    if (row) {
      const uint32_t total = S().store.TotalRows(e.spec.view_id);
      // With 10 rows, before is 4: rank 20 starts the page at 16, and rank 3 starts it at 1
      // because 3 - 4 would wrap around.
      const uint32_t before = (rows - 1) / 2;
      uint32_t first = row->rank > before ? row->rank - before : 1;
      // Near the end the page slides back to stay full: rank 20 of 22 would cover 16 to 25, so it
      // starts at 22 - 10 + 1 = 13. Requiring total >= rows keeps that subtraction from wrapping.
      if (total >= rows && first + rows - 1 > total) first = total - rows + 1;
      e.first_rank = first;
    }
    // A failed read looks like a user without a row, so this is checked before a handle is given
    // out.
    if (store.Failed()) return recorded.status = kOnlineStoreFailed;
  }
  // Page and friends enumerators share this counter and map, which lets Online_Enumerate tell them
  // apart by the record alone.
  const SysHandle handle = S().next_handle++;
  S().enumerators[handle] = e;
  *enumerator = handle;
  *buffer_size = PageSize(e.spec, rows);
  return recorded.status = kXamSuccess;
}

}  // namespace

uint32_t Sys_UserReadStats(uint32_t /*title_id*/, uint32_t user_count, const uint64_t* xuids, uint32_t spec_count,
                           const SysStatsSpec* specs, uint32_t* buffer_size, SysStatsReadResults* results,
                           SysAsyncBlock* block) {
  if (user_count == 0 || user_count > kMaxReadUsers || xuids == nullptr || !SpecsValid(spec_count, specs) ||
      buffer_size == nullptr)
    return kXamInvalidParameter;
  // The request captures these copies by value, so the caller's arrays may go once the call
  // returns; results has to stay valid until the request has run.
  const std::vector<uint64_t> ids(xuids, xuids + user_count);
  const std::vector<SysStatsSpec> spec_list(specs, specs + spec_count);
  uint32_t needed = 0;
  {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("ReadStats", 0);
    recorded.xuids = ids;
    // The sizing pass and the request take their failures under different names, ReadStats and
    // ReadStatsData, so either stage can fail by itself.
    if (auto failure = TakeFailure("ReadStats")) return recorded.status = *failure;
    if (!S().started) return recorded.status = kOnlineStoreFailed;
    const StoreCheck store;
    // The rows are read here just to measure them; the request reads them again.
    needed = StatsResultsSize(UserRows(ids, spec_list));
    if (store.Failed()) return recorded.status = kOnlineStoreFailed;
  }
  // A caller can pass null results to learn the size, then call again with that much room.
  if (results == nullptr || *buffer_size < needed) {
    *buffer_size = needed;
    // The size is known now; the block still completes like any request.
    RunRequest(block, [] { return kXamSuccess; });
    return kXamInsufficientBuffer;
  }
  // The value is copied because the request must not depend on the caller's buffer_size still
  // existing.
  const uint32_t room = *buffer_size;
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    if (auto failure = TakeFailure("ReadStatsData")) return *failure;
    const StoreCheck store;
    const std::vector<ViewRows> views = UserRows(ids, spec_list);
    if (store.Failed()) return kOnlineStoreFailed;
    // The store may have changed since the sizing pass, so the fresh rows are measured again
    // before anything is written.
    if (StatsResultsSize(views) > room) return kXamInsufficientBuffer;
    WriteStatsResults(views, results);
    return kXamSuccess;
  });
}

uint32_t Sys_UserCreateStatsEnumeratorByRank(uint32_t /*title_id*/, uint32_t first_rank, uint32_t rows,
                                             uint32_t spec_count, const SysStatsSpec* specs, uint32_t* buffer_size,
                                             SysHandle* enumerator) {
  // Rank 0 is kept to mean an empty page in PageRows, so it cannot be asked for.
  if (first_rank == 0) return kXamInvalidParameter;
  return CreatePage(first_rank, std::nullopt, rows, spec_count, specs, buffer_size, enumerator);
}

uint32_t Sys_UserCreateStatsEnumeratorByUser(uint32_t /*title_id*/, uint64_t xuid, uint32_t rows, uint32_t spec_count,
                                             const SysStatsSpec* specs, uint32_t* buffer_size, SysHandle* enumerator) {
  // The 0 is a placeholder: CreatePage works out the first rank from the user's own.
  return CreatePage(0, xuid, rows, spec_count, specs, buffer_size, enumerator);
}

uint32_t Online_CreateFriendsEnumerator(uint32_t user, uint32_t start, uint32_t count, uint32_t* buffer_size,
                                        SysHandle* enumerator) {
  if (count == 0 || count > kMaxFriends || buffer_size == nullptr || enumerator == nullptr) return kXamInvalidParameter;
  if (XamUserGetSigninState(user) == kXamUserNotSignedIn) return kOnlineNotSignedIn;
  std::lock_guard lock(S().mutex);
  RecordedCall& recorded = Record("EnumerateFriends", 0);
  if (auto failure = TakeFailure("EnumerateFriends")) return recorded.status = *failure;
  Enumerator e;
  e.friends = true;
  const auto& list = S().friends[user];
  // A start past the end gives an empty list, not an error; 12 friends read from 10 with a count
  // of 5 give two entries.
  for (size_t i = start; i < list.size() && e.entries.size() < count; ++i) {
    SysFriendEntry entry;
    entry.xuid = list[i].first;
    // std::string::copy adds no terminator; the limit leaves the field's last byte untouched and
    // cuts longer names.
    list[i].second.copy(entry.gamer_name, sizeof(entry.gamer_name) - 1);
    e.entries.push_back(entry);
  }
  const SysHandle handle = S().next_handle++;
  S().enumerators[handle] = std::move(e);
  *enumerator = handle;
  *buffer_size = count * static_cast<uint32_t>(sizeof(SysFriendEntry));
  return recorded.status = kXamSuccess;
}

bool Online_IsEnumerator(SysHandle handle) {
  std::lock_guard lock(S().mutex);
  // True for an enumerator already read out as well, since reading marks it done without erasing
  // it.
  return S().enumerators.count(handle) > 0;
}

uint32_t Online_Enumerate(SysHandle handle, void* buffer, uint32_t buffer_size, uint32_t* items_returned,
                          SysOverlapped* overlapped) {
  // Cleared first so that error returns below leave a count of 0.
  if (items_returned != nullptr) *items_returned = 0;
  if (buffer == nullptr) return kXamInvalidParameter;
  std::unique_lock lock(S().mutex);
  auto it = S().enumerators.find(handle);
  if (it == S().enumerators.end()) return quor::kernel::kStatusInvalidHandle;
  Enumerator& e = it->second;
  if (e.done) return kXamNoMoreFiles;
  // Set while the lock is held, so a second call on this handle is turned away even if the first
  // page is still being read.
  e.done = true;
  if (e.friends) {
    if (buffer_size < e.entries.size() * sizeof(SysFriendEntry)) return kXamInsufficientBuffer;
    std::copy(e.entries.begin(), e.entries.end(), static_cast<SysFriendEntry*>(buffer));
    if (items_returned != nullptr) *items_returned = static_cast<uint32_t>(e.entries.size());
    return kXamSuccess;
  }
  // The request works on a copy because the handle may be closed, and the map entry destroyed,
  // before it runs.
  const Enumerator page = e;
  lock.unlock();
  // Through a block the count is not written later: the caller's word may be gone by then.
  uint32_t* count = overlapped == nullptr ? items_returned : nullptr;
  // The page is read when the request runs: what is ranked then is what the caller sees.
  return RunRequest(overlapped, [=]() -> uint32_t {
    std::lock_guard inner(S().mutex);
    if (auto failure = TakeFailure("EnumeratePage")) return *failure;
    const StoreCheck store;
    const std::vector<ViewRows> views = PageRows(page);
    if (store.Failed()) return kOnlineStoreFailed;
    if (StatsResultsSize(views) > buffer_size) return kXamInsufficientBuffer;
    WriteStatsResults(views, static_cast<SysStatsReadResults*>(buffer));
    // PageRows returns exactly one view, even for an empty page, so index 0 exists.
    if (count != nullptr) *count = static_cast<uint32_t>(views[0].rows.size());
    return kXamSuccess;
  });
}

bool Online_CloseHandle(SysHandle handle) {
  std::lock_guard lock(S().mutex);
  // Sessions are searched only when no enumerator has the handle; false means neither map knew it.
  return S().enumerators.erase(handle) > 0 || S().sessions.erase(handle) > 0;
}
