#pragma once
// What the LiveServices files share inside the module: the lock over the result buffers, the
// result buffers themselves, the one-request claim and the deadline wait.

#include <cstdint>
#include <memory>
#include <mutex>

#include "game/services/live_services.h"
#include "platform/sdk/sys/sys_storage.h"

namespace LiveServices {

inline constexpr uint32_t kRowsPerPage = 10;
// The string ids of the sign-in box: its title, message and two buttons.
inline constexpr uint32_t kSigninTitleText = 0x0405;
inline constexpr uint32_t kSigninMessageText = 0x0406;
inline constexpr uint32_t kSigninFirstButtonText = 0x040D;
inline constexpr uint32_t kSigninSecondButtonText = 0x040E;
inline constexpr uint32_t kMaxFriends = 100;
inline constexpr uint32_t kOwnViews = 3;

// A statistics result as the platform filled it; every count and pointer in it is checked before use.
struct ResultBuffer {
  std::unique_ptr<uint8_t[]> data;
  uint32_t size = 0;
  void Reset() {
    data.reset();
    size = 0;
  }
  bool Allocate(uint32_t bytes);
  StatsReadResults* results() const { return reinterpret_cast<StatsReadResults*>(data.get()); }
};

// What the shared block's request fills; its buffer is not read while that request is in flight.
enum class SharedTarget { kNone, kPage, kOwn, kDetail };

// Guards the result buffers, the specs, the user-id list and the friends list.
std::mutex& ModuleLock();
extern ResultBuffer gPageResults;
extern ResultBuffer gOwnResults;
extern ResultBuffer gDetailResults;
extern StatsSpec gReadSpec;
extern std::atomic<SharedTarget> gSharedTarget;

// The one-request rule: takes the busy flag when it is free.
bool ClaimRequest();
// Gives it back for a request that did not start.
void ReleaseClaim();
// Clears all seven words of a block.
void ClearBlock(AsyncBlock* block);
// Polls the shared block until the request finished (true) or `timeout_ms` of the runtime clock
// passed: then 1053 is the last status and the request is cancelled, so that nothing writes into
// its buffer after the wait gave up.
bool WaitForSharedRequest(uint32_t timeout_ms, bool sleep_between_polls);
// The active user's id, or 0.
uint64_t ActiveXuid();
// The first view of a result, checked; null when there is none or the result is malformed.
const SysStatsView* FirstView(const ResultBuffer& buffer, bool in_flight);
// Module lock held: releases what the reads and writes keep.
void ReleasePage();
void ReleaseOwnResults();
void ResetSessionState();
void ResetSigninState();
void ResetStorageState();
void ResetReadState();

}  // namespace LiveServices
