/*
 * Fills one shared page of statistics rows, either from a leaderboard enumerator or for the
 * friends list plus the active user, and hands out single values from it. A read claims the one
 * shared request, drops the old page, learns the size, allocates and starts the fill, then returns
 * success while the data is still on its way. Until PollRequest sees the end, the getters answer
 * as if the page were empty. EnumerateUserList must run before ReadUserStats and
 * FilterPageByUserList, since both work from its count. The module lock guards the page, the spec
 * and the list.
 */
#include <cstring>
#include <map>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/services/live_services_internal.h"
#include "platform/sdk/sys/sys_user.h"

namespace LiveServices {
namespace {

// One handle serves both the leaderboard and the friends enumerator, so opening either closes the
// other.
SysHandle gEnumHandle = 0;
std::unique_ptr<FriendEntry[]> gFriendList;
uint32_t gFriendCount = 0;
// The ids a user-list read asks for: the request reads them while it runs.
std::vector<uint64_t> gListIds;
char gDiag[256];

bool IsOwnView(uint32_t view) { return view == 2 || view == 4 || view == 5; }

void CloseEnumerator() {
  if (gEnumHandle != 0) Sys_CloseHandle(gEnumHandle);
  gEnumHandle = 0;
}

// Module lock held: the page's first view, unless the page is being filled.
const SysStatsView* PageView() {
  // The old or half-written contents of a page in flight must not be read, so it counts as no page
  // at all.
  return FirstView(gPageResults, gRequestBusy.load() != 0 && gSharedTarget.load() == SharedTarget::kPage);
}

// The row pointer aims into the page buffer and holds only while the caller keeps the module lock.
const SysStatsRow* PageRow(uint32_t row) {
  const SysStatsView* view = PageView();
  return view != nullptr && row < view->row_count ? &view->rows[row] : nullptr;
}

}  // namespace

void ReleasePage() {
  // The request writes into this buffer, so it is cancelled before the memory is freed.
  if (gRequestBusy.load() != 0 && gSharedTarget.load() == SharedTarget::kPage) Sys_CancelOverlapped(&gSharedRequest);
  gPageResults.Reset();
}

uint32_t ReadLeaderboardPage(uint32_t start_rank, uint64_t pivot_xuid, uint32_t view) {
  // Claiming before locking refuses a second caller at once and leaves the page of the running
  // request alone.
  if (!ClaimRequest()) return kStatusBusy;
  std::lock_guard lock(ModuleLock());
  ReleasePage();
  gReadSpec.view_id = view;
  // ReadStatsDetail can leave up to 30 columns in this shared spec, so the count is set back to
  // one.
  if (IsOwnView(view)) {
    gReadSpec.column_count = 1;
    gReadSpec.column_ids[0] = 1;
  }
  CloseEnumerator();
  uint32_t size = 0;
  SysHandle handle = 0;
  // Rank 0 means no rank was given, and the page is then placed by pivot_xuid. A start_rank of 21
  // asks for ten rows from rank 21 on.
  const uint32_t created =
      start_rank != 0
          ? Sys_UserCreateStatsEnumeratorByRank(guest_data::kOnlineTitleId, start_rank, kRowsPerPage, 1, &gReadSpec,
                                                &size, &handle)
          : Sys_UserCreateStatsEnumeratorByUser(guest_data::kOnlineTitleId, pivot_xuid, kRowsPerPage, 1, &gReadSpec,
                                                &size, &handle);
  gLastStatus.store(created);
  if (created != kStatusSuccess) {
    ReleaseClaim();
    return created;
  }
  gEnumHandle = handle;
  if (!gPageResults.Allocate(size)) {
    ReleaseClaim();
    gLastStatus.store(kStatusBufferTooSmall);
    return kStatusBufferTooSmall;
  }
  ClearBlock(&gSharedRequest);
  gSharedTarget.store(SharedTarget::kPage);
  const uint32_t status = Sys_Enumerate(gEnumHandle, gPageResults.data.get(), gPageResults.size, nullptr, &gSharedRequest);
  gLastStatus.store(status);
  // Pending is the normal start: claim and target stay set until PollRequest sees the end. Any
  // other status gives both back here, as no poll is expected to.
  if (status == kStatusPending) return kStatusSuccess;
  gSharedTarget.store(SharedTarget::kNone);
  ReleaseClaim();
  return status;
}

uint32_t GetPageTotalRows() {
  std::lock_guard lock(ModuleLock());
  const SysStatsView* view = PageView();
  return view != nullptr ? view->total_rows : 0;
}

uint32_t GetPageRowCount() {
  std::lock_guard lock(ModuleLock());
  const SysStatsView* view = PageView();
  return view != nullptr ? view->row_count : 0;
}

uint64_t GetPageRowUserId(uint32_t row) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* r = PageRow(row);
  return r != nullptr ? r->xuid : 0;
}

uint32_t GetPageRowRank(uint32_t row) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* r = PageRow(row);
  return r != nullptr ? r->rank : 0;
}

int64_t GetPageRowRating(uint32_t row) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* r = PageRow(row);
  return r != nullptr ? r->rating : 0;
}

// The name is not copied, so the pointer must not be used once the page is released or read again.
const char* GetPageRowGamerName(uint32_t row) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* r = PageRow(row);
  return r != nullptr ? r->gamer_name : guest_data::kMissingGamerName;
}

uint32_t GetPageRowFirstColumn(uint32_t row) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* r = PageRow(row);
  return r != nullptr && r->column_count > 0 ? static_cast<uint32_t>(r->columns[0].value.i32) : 0;
}

// GetPageRowUserId takes the module lock itself, so this must not be called with it held. A row
// outside the page passes id 0.
uint32_t ShowGamerCard(uint32_t user, uint32_t row) {
  const uint64_t xuid = GetPageRowUserId(row);
  return Sys_ShowGamerCardUI(user, xuid);
}

// No block is passed to the enumeration, so it finishes within the call and needs no request
// claim. The old list is dropped first, which leaves zero friends after any failure.
uint32_t EnumerateUserList() {
  std::lock_guard lock(ModuleLock());
  gFriendList.reset();
  gFriendCount = 0;
  CloseEnumerator();
  const int32_t user = gActiveUser.load();
  uint32_t size = 0;
  SysHandle handle = 0;
  const uint32_t created =
      Online_CreateFriendsEnumerator(user >= 0 ? static_cast<uint32_t>(user) : 0, 0, kMaxFriends, &size, &handle);
  if (created != kStatusSuccess) return created;
  gEnumHandle = handle;
  // The size the service names is checked against the most friends a list holds.
  if (size > kMaxFriends * sizeof(FriendEntry)) size = kMaxFriends * sizeof(FriendEntry);
  // Division rounds down to whole entries. A size below one entry gives capacity 0: one entry is
  // still allocated, but the platform is told it has 0 bytes.
  const uint32_t capacity = size / sizeof(FriendEntry);
  gFriendList.reset(new (std::nothrow) FriendEntry[capacity > 0 ? capacity : 1]);
  if (gFriendList == nullptr) return kStatusBufferTooSmall;
  uint32_t count = 0;
  const uint32_t status = Sys_Enumerate(gEnumHandle, gFriendList.get(), capacity * sizeof(FriendEntry), &count, nullptr);
  if (status != kStatusSuccess) {
    ReportError(gDiag, guest_data::kOnlineFriendsFormat, status);
    gFriendCount = 0;
    return status;
  }
  // ReadUserStats indexes the list up to this count, so it may not exceed what was allocated.
  gFriendCount = count < capacity ? count : capacity;
  return kStatusSuccess;
}

uint32_t GetFriendCount() {
  std::lock_guard lock(ModuleLock());
  return gFriendCount;
}

// Asks twice: once without a buffer to learn the size, waiting up to a second, then for the data,
// which is left running as in ReadLeaderboardPage.
uint32_t ReadUserStats(uint32_t /*unused*/, uint32_t view) {
  if (!ClaimRequest()) return kStatusBusy;
  std::unique_lock lock(ModuleLock());
  ReleasePage();
  gReadSpec.view_id = view;
  gReadSpec.column_count = 1;
  gReadSpec.column_ids[0] = 1;
  gListIds.clear();
  for (uint32_t i = 0; i < gFriendCount; ++i) {
    const uint64_t id = gFriendList[i].xuid;  // the entries are packed: read by value
    gListIds.push_back(id);
  }
  // The active user goes last, so 12 friends make 13 ids; the filter's gFriendCount + 1 counts the
  // same way.
  gListIds.push_back(ActiveXuid());
  const auto count = static_cast<uint32_t>(gListIds.size());
  ClearBlock(&gSharedRequest);
  uint32_t size = 0;
  const uint32_t sized = Sys_UserReadStats(guest_data::kOnlineTitleId, count, gListIds.data(), 1, &gReadSpec, &size,
                                           nullptr, &gSharedRequest);
  lock.unlock();
  WaitForSharedRequest(1000, false);
  lock.lock();
  // Too small is the good answer here: the query had no buffer and only reports the size it needs.
  if (sized != kStatusBufferTooSmall) {
    ReportError(gDiag, guest_data::kOnlineStatusFormat, sized);
    gLastStatus.store(sized);
    // The size query's request was seen to its end (or cancelled): nothing is in flight for it.
    if (gRequestBusy.load() != 0 && PollRequest(nullptr) == 0) ReleaseClaim();
    return sized;
  }
  // A size query that timed out was cancelled; the data read may start all the same.
  gRequestBusy.store(1);
  if (!gPageResults.Allocate(size)) {
    ReleaseClaim();
    gLastStatus.store(kStatusBufferTooSmall);
    return kStatusBufferTooSmall;
  }
  ClearBlock(&gSharedRequest);
  gSharedTarget.store(SharedTarget::kPage);
  const uint32_t status = Sys_UserReadStats(guest_data::kOnlineTitleId, count, gListIds.data(), 1, &gReadSpec,
                                            &gPageResults.size, gPageResults.results(), &gSharedRequest);
  gLastStatus.store(status);
  if (status == kStatusPending) return kStatusSuccess;
  gSharedTarget.store(SharedTarget::kNone);
  ReleaseClaim();
  ReportError(gDiag, guest_data::kOnlineStatusFormat, status);
  return status;
}

// Rewrites the finished page in place, keeping rows with a positive rating and a nonzero rank,
// ordered by rank. Rows ranked 40, 0 and 7 with positive ratings become 7 and 40, and both row
// counts become 2.
void FilterPageByUserList() {
  std::lock_guard lock(ModuleLock());
  const SysStatsView* checked = PageView();
  if (checked == nullptr) return;
  // The checked view is const; the same view is reached again through the buffer so that it can be
  // written.
  SysStatsView* view = gPageResults.results()->views;
  const uint32_t listed = gFriendCount + 1;
  const uint32_t walk = listed < view->row_count ? listed : view->row_count;
  std::map<uint32_t, SysStatsRow> kept;
  for (uint32_t i = 0; i < walk; ++i) {
    const SysStatsRow& row = view->rows[i];
    // The map is keyed by rank, so of two rows with the same rank the later one stays.
    if (row.rating > 0 && row.rank != 0) kept[row.rank] = row;
  }
  view->total_rows = static_cast<uint32_t>(kept.size());
  view->row_count = static_cast<uint32_t>(kept.size());
  uint32_t i = 0;
  // The map holds copies and never more than were walked, so overwriting the rows loses nothing
  // and stays in bounds.
  for (const auto& [rank, row] : kept) view->rows[i++] = row;
}

// Runs under the module lock from ResetLiveServices, which has already cancelled the shared
// request, so the buffers can be freed directly.
void ResetReadState() {
  CloseEnumerator();
  gPageResults.Reset();
  gOwnResults.Reset();
  gDetailResults.Reset();
  gReadSpec = StatsSpec{};
  gFriendList.reset();
  gFriendCount = 0;
  gListIds.clear();
}

}  // namespace LiveServices
