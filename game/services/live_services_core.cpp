#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/framework/guest_data.h"
#include "game/services/live_services_internal.h"
#include "game/services/stats_results_check.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/sys/sys_storage.h"

namespace LiveServices {

std::atomic<int32_t> gActiveUser{-1};
std::atomic<uint32_t> gOnlineBits{0};
std::atomic<uint32_t> gSessionHandle{kNoSession};
std::atomic<uint32_t> gRequestBusy{0};
std::atomic<uint32_t> gLastStatus{0};
AsyncBlock gSharedRequest;
AsyncBlock gTransferRequest;
SysHandle gNotifyListener = 0;

ResultBuffer gPageResults;
ResultBuffer gOwnResults;
ResultBuffer gDetailResults;
StatsSpec gReadSpec;
std::atomic<SharedTarget> gSharedTarget{SharedTarget::kNone};

// The session's owner and whether it was deleted: a finished request closes only a deleted session
// or one of its own thread, never one another thread is still using.
std::atomic<uint32_t> gSessionOwner{0};
std::atomic<bool> gSessionDeleted{false};

namespace {

std::mutex& DiagLock() {
  static std::mutex lock;
  return lock;
}

char gDiagText[256];

}  // namespace

std::mutex& ModuleLock() {
  static std::mutex lock;
  return lock;
}

bool ResultBuffer::Allocate(uint32_t bytes) {
  Reset();
  // A size the service names is outside input: nothing larger than a full page of every view.
  constexpr uint32_t kMaxResultBytes = 4u << 20;
  if (bytes < sizeof(StatsReadResults) || bytes > kMaxResultBytes) return false;
  data.reset(new (std::nothrow) uint8_t[bytes]());
  if (data == nullptr) return false;
  size = bytes;
  return true;
}

bool ClaimRequest() {
  uint32_t expected = 0;
  return gRequestBusy.compare_exchange_strong(expected, 1);
}

void ReleaseClaim() { gRequestBusy.store(0); }

void ClearBlock(AsyncBlock* block) {
  // The kernel owns the block's words while a request runs; this one has none running.
  *block = AsyncBlock{};
}

uint64_t ActiveXuid() {
  const int32_t user = gActiveUser.load();
  return user >= 0 ? Sys_UserGetXuid(static_cast<uint32_t>(user)) : 0;
}

int PollRequest(AsyncBlock* block) {
  if (gRequestBusy.load() == 0) return 0;
  AsyncBlock* request = block != nullptr ? block : &gSharedRequest;
  uint32_t length = 0;
  if (!Sys_GetOverlappedResult(request, &length, false) && Sys_GetLastError() == kSysErrorIoIncomplete) return 0;
  const uint32_t status = Sys_GetOverlappedExtendedError(request);
  gLastStatus.store(status);
  const uint32_t session = gSessionHandle.load();
  const bool own_session = session != kNoSession &&
                           (gSessionDeleted.load() || gSessionOwner.load() == Sys_GetCurrentThreadId());
  if (static_cast<int32_t>(status) < 0) {
    ReportError(gDiagText, guest_data::kOnlineStatusFormat, status);
    if (own_session) {
      if (!gSessionDeleted.load()) Online_SessionDelete(session, nullptr);
      Sys_CloseHandle(session);
      gSessionHandle.store(kNoSession);
      gSessionDeleted.store(false);
    }
  } else if (own_session) {
    Sys_CloseHandle(session);
    gSessionHandle.store(kNoSession);
    gSessionDeleted.store(false);
  }
  gSharedTarget.store(SharedTarget::kNone);
  gRequestBusy.store(0);
  return 1;
}

void ReportError(char* buffer, const char* format, uint32_t status) {
  if (buffer == nullptr || format == nullptr) return;
  std::lock_guard lock(DiagLock());
  std::snprintf(buffer, 256, format, status);
  DbgPrint("%s", buffer);
}

const char* LastDiagnostic() {
  std::lock_guard lock(DiagLock());
  return gDiagText;
}

int FormatText(char* buffer, uint32_t size, const char* format, ...) {
  if (buffer == nullptr || size == 0 || format == nullptr) return 0;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  return written;
}

bool WaitForSharedRequest(uint32_t timeout_ms, bool sleep_between_polls) {
  // The tick is 32 bits and wraps every 49.7 days: the time waited is a difference of ticks.
  const uint32_t start = static_cast<uint32_t>(Sys_Clock());
  while (PollRequest(nullptr) == 0) {
    if (static_cast<uint32_t>(Sys_Clock()) - start > timeout_ms) {
      gLastStatus.store(kStatusTimedOut);
      // The request stays counted in flight until a poll sees it end; cancelling it first means
      // the platform has let go of the caller's buffer when this returns.
      Sys_CancelOverlapped(&gSharedRequest);
      ReportError(gDiagText, guest_data::kOnlineStatusFormat, kStatusTimedOut);
      return false;
    }
    // Without a sleep the wait still lets the request's thread run.
    Sys_Sleep(sleep_between_polls ? 1 : 0);
  }
  return true;
}

const SysStatsView* FirstView(const ResultBuffer& buffer, bool in_flight) {
  if (in_flight || buffer.data == nullptr || !CheckStatsResults(buffer.data.get(), buffer.size)) return nullptr;
  const StatsReadResults* results = buffer.results();
  return results->view_count > 0 ? &results->views[0] : nullptr;
}

void ResetLiveServices() {
  std::lock_guard lock(ModuleLock());
  if (gRequestBusy.load() != 0) Sys_CancelOverlapped(&gSharedRequest);
  Sys_CancelOverlapped(&gTransferRequest);
  gActiveUser.store(-1);
  gOnlineBits.store(0);
  gRequestBusy.store(0);
  gLastStatus.store(0);
  gSharedTarget.store(SharedTarget::kNone);
  ClearBlock(&gSharedRequest);
  ClearBlock(&gTransferRequest);
  gNotifyListener = 0;
  ResetSessionState();
  ResetSigninState();
  ResetStorageState();
  ResetReadState();
  std::lock_guard diag(DiagLock());
  gDiagText[0] = '\0';
}

}  // namespace LiveServices
