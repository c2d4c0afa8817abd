/*
 * Reads statistics rows while the caller waits: one user's row in views 2, 4 and 5 together, or
 * one user's detail columns in a single view. Both go through ReadTwice, which asks for the size,
 * allocates, then asks for the data, letting go of the module lock during each wait. The getters
 * take that lock and fall back to 0 or the missing name when there is no checked row or its buffer
 * is being filled. The reads return nothing, so the outcome shows in gLastStatus and in the
 * getters.
 */
#include "game/framework/guest_data.h"
#include "game/services/live_services_internal.h"

namespace LiveServices {
namespace {

// The limit holds for each of the two requests, so an own read can wait about 4 seconds in all.
constexpr uint32_t kOwnTimeoutMs = 2000;
constexpr uint32_t kDetailTimeoutMs = 1000;
constexpr uint32_t kExtraColumnIndex = 29;
// The position here is the index GetDetailColumn takes: index 0 is column 2, index 1 is column 16.
// The last entry, column 30 at index 29, is asked for on view 2 only.
constexpr uint16_t kDetailColumns[30] = {2,  16, 3,  19, 4,  20, 5,  21, 6,  22, 7,  23, 8,  24, 9,
                                         25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 18, 15, 17, 1,  30};

StatsSpec gOwnSpecs[kOwnViews];
uint64_t gUserIds[1] = {};
uint64_t gDetailUser[1] = {};
char gDiag[256];

// Gives the view's place in the 2, 4, 5 order that ReadOwnStats asks for, so the two must change
// together. Any other view reads as view 2.
uint32_t OwnViewIndex(uint32_t view) { return view == 4 ? 1 : view == 5 ? 2 : 0; }

// Module lock held: the first row of the view's entry in the own result.
const SysStatsRow* OwnRow(uint32_t view) {
  const bool filling = gRequestBusy.load() != 0 && gSharedTarget.load() == SharedTarget::kOwn;
  // Called for its check of the result; the wanted view is then looked up by index, which may lie
  // beyond the views returned.
  if (FirstView(gOwnResults, filling) == nullptr) return nullptr;
  const StatsReadResults* results = gOwnResults.results();
  const uint32_t index = OwnViewIndex(view);
  if (index >= results->view_count || results->views[index].row_count == 0) return nullptr;
  return &results->views[index].rows[0];
}

const SysStatsRow* DetailRow() {
  const bool filling = gRequestBusy.load() != 0 && gSharedTarget.load() == SharedTarget::kDetail;
  const SysStatsView* view = FirstView(gDetailResults, filling);
  return view != nullptr && view->row_count > 0 ? &view->rows[0] : nullptr;
}

// Too small counts as an answer because a size query without a buffer is expected to give it.
bool Answered(uint32_t status) {
  return status == kStatusSuccess || status == kStatusPending || status == kStatusBufferTooSmall;
}

// Gives back the claim, since no poll will end a request that never started. It returns false so
// that ReadTwice can return it directly.
bool Refused(uint32_t status) {
  gSharedTarget.store(SharedTarget::kNone);
  ReleaseClaim();
  ReportError(gDiag, guest_data::kOnlineStatusFormat, status);
  gLastStatus.store(status);
  return false;
}

// Reads the size, then the data, into `buffer`, with the request claimed by the caller; false
// (with the status kept) when either failed. The lock is let go while the requests run.
bool ReadTwice(std::unique_lock<std::mutex>& lock, ResultBuffer* buffer, SharedTarget target, const uint64_t* ids,
               uint32_t spec_count, const StatsSpec* specs, uint32_t timeout_ms, bool sleep) {
  ClearBlock(&gSharedRequest);
  uint32_t size = 0;
  const uint32_t sized =
      Sys_UserReadStats(guest_data::kOnlineTitleId, 1, ids, spec_count, specs, &size, nullptr, &gSharedRequest);
  gLastStatus.store(sized);
  // A call refused at once started nothing: its cleared block must not read as an answer.
  if (!Answered(sized)) return Refused(sized);
  // Other threads can use the getters during the wait. Row pointers taken before this point may be
  // stale once the lock is back.
  lock.unlock();
  const bool answered = WaitForSharedRequest(timeout_ms, sleep);
  lock.lock();
  // After a timeout the request stays claimed until a later poll sees the cancelled one end.
  if (!answered) return false;
  // The poll that ended the wait stored the request's final status here, replacing the one from
  // the call.
  if (gLastStatus.load() != kStatusSuccess) {
    ReportError(gDiag, guest_data::kOnlineStatusFormat, gLastStatus.load());
    return false;
  }
  // That same poll also gave the claim back, so another thread may have taken it in between; this
  // read then ends as busy.
  if (!ClaimRequest()) {
    gLastStatus.store(kStatusBusy);
    return false;
  }
  // Allocate turns down a size below the result header or above its 4 MB limit.
  if (!buffer->Allocate(size)) {
    ReleaseClaim();
    gLastStatus.store(kStatusBufferTooSmall);
    return false;
  }
  ClearBlock(&gSharedRequest);
  // Set before the call, so that the getters treat the buffer as being filled from the first
  // moment.
  gSharedTarget.store(target);
  const uint32_t read = Sys_UserReadStats(guest_data::kOnlineTitleId, 1, ids, spec_count, specs, &buffer->size,
                                          buffer->results(), &gSharedRequest);
  gLastStatus.store(read);
  if (!Answered(read)) return Refused(read);
  lock.unlock();
  const bool finished = WaitForSharedRequest(timeout_ms, sleep);
  lock.lock();
  if (!finished) return false;
  const uint32_t status = gLastStatus.load();
  if (status == kStatusSuccess || status == kStatusPending) return true;
  ReportError(gDiag, guest_data::kOnlineStatusFormat, status);
  return false;
}

}  // namespace

void ReleaseOwnResults() {
  // A read still filling the buffer is cancelled first, so that nothing writes into freed memory.
  if (gRequestBusy.load() != 0 && gSharedTarget.load() == SharedTarget::kOwn) Sys_CancelOverlapped(&gSharedRequest);
  gOwnResults.Reset();
}

void ReadOwnStats(const uint64_t* xuids) {
  if (!ClaimRequest()) {
    // Refused: what the last read left must not pass for this one's answer.
    gLastStatus.store(kStatusBusy);
    return;
  }
  std::unique_lock lock(ModuleLock());
  gUserIds[0] = ActiveXuid();
  // The claim just taken has no target yet, so OwnRow can still see the previous result.
  const SysStatsRow* cached = OwnRow(2);
  // The last answer is reused only when no ids were given, the last status was success and the row
  // is the active user's. A statistics write drops this result, so the next call reads afresh.
  if (xuids == nullptr && gLastStatus.load() == kStatusSuccess && cached != nullptr && cached->xuid == gUserIds[0]) {
    ReleaseClaim();
    return;
  }
  ReleaseOwnResults();
  const uint32_t views[kOwnViews] = {2, 4, 5};
  for (uint32_t i = 0; i < kOwnViews; ++i) {
    gOwnSpecs[i] = StatsSpec{};
    gOwnSpecs[i].view_id = views[i];
    gOwnSpecs[i].column_count = 1;
    gOwnSpecs[i].column_ids[0] = 1;
  }
  const uint64_t* ids = xuids != nullptr ? xuids : gUserIds;
  // Dropping the buffer after a failure keeps the next call from taking it for a cached answer.
  if (!ReadTwice(lock, &gOwnResults, SharedTarget::kOwn, ids, kOwnViews, gOwnSpecs, kOwnTimeoutMs, true))
    ReleaseOwnResults();
}

int64_t GetOwnRating(uint32_t view) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = OwnRow(view);
  return row != nullptr ? row->rating : 0;
}

uint32_t GetOwnRank(uint32_t view) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = OwnRow(view);
  return row != nullptr ? row->rank : 0;
}

uint32_t GetOwnFirstColumn(uint32_t view) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = OwnRow(view);
  return row != nullptr && row->column_count > 0 ? static_cast<uint32_t>(row->columns[0].value.i32) : 0;
}

// Unlike ReadOwnStats this locks before claiming, because the old detail must go even when the
// claim is refused.
void ReadStatsDetail(uint32_t view, uint64_t xuid) {
  std::unique_lock lock(ModuleLock());
  // The last detail was another row's: it is not shown for this one, read or refused.
  gDetailResults.Reset();
  if (!ClaimRequest()) {
    gLastStatus.store(kStatusBusy);
    return;
  }
  gReadSpec.view_id = view;
  if (view == 2 || view == 4 || view == 5) {
    gReadSpec.column_count = view == 2 ? 30 : 29;
    for (uint32_t i = 0; i < gReadSpec.column_count; ++i) gReadSpec.column_ids[i] = kDetailColumns[i];
  }
  gDetailUser[0] = xuid;
  // A failed read shows no row rather than zeros.
  if (!ReadTwice(lock, &gDetailResults, SharedTarget::kDetail, gDetailUser, 1, &gReadSpec, kDetailTimeoutMs, false))
    gDetailResults.Reset();
}

const char* GetDetailGamerName() {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = DetailRow();
  return row != nullptr ? row->gamer_name : guest_data::kMissingGamerName;
}

int64_t GetDetailRating() {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = DetailRow();
  return row != nullptr ? row->rating : 0;
}

// Only the lowest bit of width counts: 1 selects the 64-bit value, while 64 selects the 32-bit
// one. The 32-bit value is widened without its sign, so -1 comes back as 4294967295.
uint64_t GetDetailColumn(uint32_t index, uint32_t width) {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = DetailRow();
  if (row == nullptr || index >= row->column_count) return 0;
  const SysUserData& value = row->columns[index].value;
  return (width & 1) != 0 ? static_cast<uint64_t>(value.i64) : static_cast<uint32_t>(value.i32);
}

uint32_t GetDetailExtraColumn() {
  std::lock_guard lock(ModuleLock());
  const SysStatsRow* row = DetailRow();
  // DetailRow has already checked the result, so views[0] exists. The column is present only on
  // view 2 and only in a row of at least 30 columns.
  if (row == nullptr || gDetailResults.results()->views[0].view_id != 2 || row->column_count <= kExtraColumnIndex) return 0;
  return static_cast<uint32_t>(row->columns[kExtraColumnIndex].value.i32);
}

}  // namespace LiveServices
