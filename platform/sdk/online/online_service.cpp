/*
 * Holds the single state object of the local online service, the steps its calls share and the
 * test controls that steer them. A call hands its work to RunRequest, which runs it at once or
 * behind the caller's block; the work then locks the service, calls Record and asks TakeFailure
 * for a planted status. The controls change that same state under the same mutex: holds make
 * Record wait, stalls make RunRequest leave a request pending. Since the work takes the mutex
 * itself, RunRequest must be entered without it.
 */
#include "platform/sdk/online/online_service.h"

#include <filesystem>

#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"

namespace sdk::online {

namespace k = quor::kernel;

Service& S() {
  static Service service;
  return service;
}

// Statuses queued for one name come out oldest first, one per call: after two FailNextCall
// requests the next two calls fail and the third runs normally.
std::optional<uint32_t> TakeFailure(const std::string& call) {
  auto it = S().failures.find(call);
  if (it == S().failures.end() || it->second.empty()) return std::nullopt;
  const uint32_t status = it->second.front();
  it->second.pop_front();
  return status;
}

// The reference points into the calls vector, so it is good only while the lock is kept and
// nothing else is recorded. A held call lets the lock go while it waits, so look up sessions after
// Record, not before.
RecordedCall& Record(std::string call, uint32_t message) {
  auto hold = S().holds.find(call);
  if (hold != S().holds.end() && hold->second > 0) {
    --hold->second;
    ++S().held;
    // Comparing a counter survives spurious wake-ups: a call that saw 3 sleeps until the count has
    // moved on, even if new holds are set meanwhile.
    const uint64_t release = S().releases;
    while (S().releases == release) S().released.wait(S().mutex);
    --S().held;
  }
  // A long run keeps only the recent calls.
  constexpr size_t kMaxRecorded = 4096;
  if (S().calls.size() >= kMaxRecorded) S().calls.erase(S().calls.begin());
  RecordedCall& recorded = S().calls.emplace_back();
  recorded.call = std::move(call);
  recorded.message = message;
  return recorded;
}

uint32_t RunRequest(SysOverlapped* block, std::function<uint32_t()> work) {
  if (block == nullptr) return work();
  bool stall = false;
  {
    std::lock_guard lock(S().mutex);
    stall = S().stall;
  }
  auto complete = [work = std::move(work)](int, uint32_t* extended) {
    *extended = work();
    return *extended;
  };
  // Started with the mutex free: the kernel's request lock comes first in the lock order.
  const uint64_t id = k::StartRequest(k::kRequestOnline, block, std::move(complete), stall);
  if (stall) {
    std::lock_guard lock(S().mutex);
    S().stalled.emplace_back(id, block);
  }
  return kSysErrorIoPending;
}

// Must count exactly what WriteStatsResults lays out: one view with two rows of three columns
// needs the header, one view, two rows and six columns.
uint32_t StatsResultsSize(const std::vector<ViewRows>& views) {
  size_t size = sizeof(SysStatsReadResults) + views.size() * sizeof(SysStatsView);
  for (const ViewRows& view : views)
    for (const StoredRow& row : view.rows) size += sizeof(SysStatsRow) + row.columns.size() * sizeof(SysStatsColumn);
  return static_cast<uint32_t>(size);
}

// The buffer must hold StatsResultsSize(views) bytes. The header, all views, all rows and all
// columns follow one another, and the running pointers give each view its first row and each row
// its first column.
void WriteStatsResults(const std::vector<ViewRows>& views, SysStatsReadResults* results) {
  auto* out_views = reinterpret_cast<SysStatsView*>(results + 1);
  auto* out_rows = reinterpret_cast<SysStatsRow*>(out_views + views.size());
  size_t row_total = 0;
  for (const ViewRows& view : views) row_total += view.rows.size();
  auto* out_columns = reinterpret_cast<SysStatsColumn*>(out_rows + row_total);
  results->view_count = static_cast<uint32_t>(views.size());
  results->views = out_views;
  for (const ViewRows& view : views) {
    SysStatsView* v = out_views++;
    *v = SysStatsView{view.view_id, view.total_rows, static_cast<uint32_t>(view.rows.size()), out_rows};
    for (const StoredRow& row : view.rows) {
      SysStatsRow* r = out_rows++;
      *r = SysStatsRow{};
      r->xuid = row.xuid;
      r->rank = row.rank;
      r->rating = row.rating;
      // The copy adds no terminator; the zeroed last byte is left alone, so a longer name is cut
      // and still ends in zero.
      row.name.copy(r->gamer_name, sizeof(r->gamer_name) - 1);
      r->column_count = static_cast<uint32_t>(row.columns.size());
      r->columns = out_columns;
      for (const StoredColumn& column : row.columns) {
        SysStatsColumn* c = out_columns++;
        *c = SysStatsColumn{};
        c->column_id = column.column_id;
        c->value.type = column.type;
        if (column.type == kSysDataInt32) {
          c->value.i32 = static_cast<int32_t>(column.value);
        } else {
          c->value.i64 = column.value;
        }
      }
    }
  }
}

std::string KnownName(uint64_t xuid) {
  for (uint32_t user = 0; user < kXamMaxUsers; ++user) {
    uint64_t id = 0;
    if (XamUserGetXUID(user, &id) == kXamSuccess && id == xuid) {
      char name[16] = {};
      XamUserGetName(user, name, sizeof(name));
      return name;
    }
  }
  for (const auto& [user, list] : S().friends)
    for (const auto& [id, name] : list)
      if (id == xuid) return name;
  return {};
}

std::string StorePath() {
  const std::string root = k::UserDataRoot();
  // Without a user data root (a title started by hand, not by the runtime) nothing outlives the run.
  if (root.empty()) return {};
  return (std::filesystem::path(root) / "online" / "online.db").string();
}

void SetFriends(uint32_t user, std::vector<std::pair<uint64_t, std::string>> friends) {
  std::lock_guard lock(S().mutex);
  S().friends[user] = std::move(friends);
}

bool SetLeaderboardRow(uint32_t view, const StoredRow& row) {
  std::lock_guard lock(S().mutex);
  return S().store.WriteRow(view, row);
}

std::optional<StoredRow> LeaderboardRow(uint32_t view, uint64_t xuid) {
  std::lock_guard lock(S().mutex);
  return S().store.ReadRow(view, xuid);
}

std::vector<RecordedCall> RecordedCalls() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

void ClearRecordedCalls() {
  std::lock_guard lock(S().mutex);
  S().calls.clear();
}

void FailNextCall(const std::string& call, uint32_t status) {
  std::lock_guard lock(S().mutex);
  S().failures[call].push_back(status);
}

void HoldNextCall(const std::string& call) {
  std::lock_guard lock(S().mutex);
  ++S().holds[call];
}

// Also drops holds that no call has reached yet, so later calls of those names run through.
void ReleaseHeldCalls() {
  std::lock_guard lock(S().mutex);
  S().holds.clear();
  ++S().releases;
  S().released.notify_all();
}

size_t HeldCalls() {
  std::lock_guard lock(S().mutex);
  return S().held;
}

// Turning stalling off affects new requests only; those already stalled still wait.
void StallRequests(bool stall) {
  std::lock_guard lock(S().mutex);
  S().stall = stall;
}

// The list is taken under the lock but answered after it is let go, to keep the lock order.
void CompleteRequests() {
  std::vector<std::pair<uint64_t, SysOverlapped*>> stalled;
  {
    std::lock_guard lock(S().mutex);
    stalled.swap(S().stalled);
  }
  for (const auto& [id, block] : stalled) k::AnswerRequest(id, 0);
}

size_t PendingRequests() { return k::PendingRequestCount(k::kRequestOnline); }

void SetTransferPercent(uint32_t percent) {
  std::lock_guard lock(S().mutex);
  S().transfer_percent = percent;
}

// The handle counter is not reset, so a handle from before the reset never names a new session.
void ResetOnline() {
  std::vector<std::pair<uint64_t, SysOverlapped*>> stalled;
  {
    std::lock_guard lock(S().mutex);
    stalled.swap(S().stalled);
  }
  // A stalled request still holds its caller's block: it ends cancelled before the state goes.
  for (const auto& [id, block] : stalled) k::CancelRequest(block);
  std::lock_guard lock(S().mutex);
  S().store.Close();
  S().started = false;
  S().sessions.clear();
  S().enumerators.clear();
  S().friends.clear();
  S().calls.clear();
  S().failures.clear();
  S().transfer_percent = 0;
  S().stall = false;
  S().holds.clear();
  // Calls waiting in Record wake and go on against the cleared state; each lowers the held count
  // itself, so that count is not zeroed here.
  ++S().releases;
  S().released.notify_all();
}

}  // namespace sdk::online

using namespace sdk::online;

uint32_t Online_Startup() {
  std::lock_guard lock(S().mutex);
  if (S().started) return kXamSuccess;
  const std::string path = StorePath();
  std::error_code ec;
  // The error code keeps a failed directory creation from throwing; the open below then decides.
  if (!path.empty()) std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (!S().store.Open(path)) {
    // The title still runs; the player's results live only as long as the run.
    quor::log::Write("online", quor::log::kWarning, "The online store {} is not usable; results are kept in memory.",
                     path);
    if (!S().store.Open("")) return kOnlineStoreFailed;
  }
  S().started = true;
  return kXamSuccess;
}

// Unlike ResetOnline, this keeps friends, recorded calls, planted failures and holds across a
// restart.
void Online_Cleanup() {
  std::lock_guard lock(S().mutex);
  S().store.Close();
  S().sessions.clear();
  S().enumerators.clear();
  S().started = false;
}
