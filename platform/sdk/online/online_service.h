#pragma once
// The local online service's shared state (inside the SDK's online library only).

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/quor/kernel/async_request.h"
#include "platform/sdk/online/online_control.h"
#include "platform/sdk/online/online_store.h"
#include "platform/sdk/online/online_user.h"

namespace sdk::online {

struct Session {
  uint32_t user = 0;
  bool started = false;
  bool ended = false;
  bool deleted = false;
  std::set<uint64_t> members;
};

struct Enumerator {
  bool friends = false;
  // Statistics page: the view's spec and the ranks it covers (none for a user without a row).
  SysStatsSpec spec;
  uint32_t first_rank = 0;
  uint32_t rows = 0;
  // Friends: the entries.
  std::vector<SysFriendEntry> entries;
  bool done = false;
};

// Lock order: the kernel's request lock, then this one; never start a request holding it.
struct Service {
  std::mutex mutex;
  OnlineStore store;
  bool started = false;
  std::map<SysHandle, Session> sessions;
  std::map<SysHandle, Enumerator> enumerators;
  SysHandle next_handle = 0x70000000;
  std::map<uint32_t, std::vector<std::pair<uint64_t, std::string>>> friends;
  std::vector<RecordedCall> calls;
  std::map<std::string, std::deque<uint32_t>> failures;
  uint32_t transfer_percent = 0;
  bool stall = false;
  std::vector<std::pair<uint64_t, SysOverlapped*>> stalled;
  // Calls to hold by name, the calls waiting, and the releases so far (a held call waits for the next).
  std::map<std::string, int> holds;
  size_t held = 0;
  uint64_t releases = 0;
  std::condition_variable_any released;
};

Service& S();

// With the service locked: the status a faulted call must answer, if any.
std::optional<uint32_t> TakeFailure(const std::string& call);
// With the service locked: a call held by name waits here (the lock let go meanwhile), then is recorded.
RecordedCall& Record(std::string call, uint32_t message);

// Runs `work` now (no block: its status is returned) or through the block (997 is returned and the
// block completes with the work's status).
uint32_t RunRequest(SysOverlapped* block, std::function<uint32_t()> work);

// With the service locked: notes the store's failures now, so that a read can tell "nothing stored"
// from a store that failed meanwhile (logged by the store).
class StoreCheck {
 public:
  StoreCheck() : failures_(S().store.failure_count()) {}
  bool Failed() const { return S().store.failure_count() != failures_; }

 private:
  uint64_t failures_;
};

// Results of a statistics read laid out in a caller's buffer.
struct ViewRows {
  uint32_t view_id = 0;
  uint32_t total_rows = 0;
  std::vector<StoredRow> rows;
};
uint32_t StatsResultsSize(const std::vector<ViewRows>& views);
// The rows carry the columns their spec asked for, in its order.
void WriteStatsResults(const std::vector<ViewRows>& views, SysStatsReadResults* results);

// The name the service knows for a user id (a signed-in user's or a friend's), or "".
std::string KnownName(uint64_t xuid);

}  // namespace sdk::online
