/*
 * Keeps asynchronous requests from start to finish in one mutex-guarded queue. StartRequest marks
 * the block pending and either runs the completion on the spot or queues it; AnswerRequest and
 * CompletePendingRequests take a request out and run it, while CancelRequest takes it out without
 * running it. Completions run with the mutex held, and it is not recursive, so a completion must
 * not call back into these functions.
 */
#include "platform/quor/kernel/async_request.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/system_control.h"

namespace quor::kernel {
namespace {

struct Pending {
  uint64_t id = 0;
  RequestKind kind = kRequestContent;
  Overlapped* overlapped = nullptr;
  RequestCompletion complete;
  bool waits_for_answer = false;
};

// Completions run under this lock, so that a cancel never returns while one writes its outputs.
struct Requests {
  std::mutex mutex;
  std::deque<Pending> pending;
  uint32_t held = 0;
  uint64_t next_id = 1;
};

Requests& R() {
  static Requests requests;
  return requests;
}

void Run(Pending& request, int answer) {
  uint32_t extended = 0;
  const uint32_t status = request.complete(answer, &extended);
  CompleteOverlapped(request.overlapped, status, 0, extended);
}

}  // namespace

uint64_t StartRequest(RequestKind kind, Overlapped* overlapped, RequestCompletion complete, bool waits_for_answer) {
  BeginOverlapped(overlapped);
  std::lock_guard lock(R().mutex);
  const uint64_t id = R().next_id++;
  Pending request{id, kind, overlapped, std::move(complete), waits_for_answer};
  // held is a mask of kinds: with 5 (content 1 and message box 4) a message box queues, as 5 & 4
  // is 4, while a device selector (2) runs at once.
  if (!waits_for_answer && (R().held & kind) == 0) {
    Run(request, 0);
  } else {
    R().pending.push_back(std::move(request));
  }
  return id;
}

void AnswerRequest(uint64_t id, int answer) {
  std::lock_guard lock(R().mutex);
  auto it = std::find_if(R().pending.begin(), R().pending.end(), [id](const Pending& p) { return p.id == id; });
  if (it == R().pending.end()) return;
  Pending request = std::move(*it);
  R().pending.erase(it);
  Run(request, answer);
}

bool CancelRequest(Overlapped* overlapped) {
  std::lock_guard lock(R().mutex);
  auto it = std::find_if(R().pending.begin(), R().pending.end(),
                         [overlapped](const Pending& p) { return p.overlapped == overlapped; });
  if (it == R().pending.end()) return false;
  R().pending.erase(it);
  CompleteOverlapped(overlapped, kXamCancelled, 0, kXamCancelled);
  return true;
}

// Drops queued requests without running their completions or finishing their blocks. next_id keeps
// counting, so a late answer with an old id finds nothing.
void ResetRequests() {
  std::lock_guard lock(R().mutex);
  R().pending.clear();
  R().held = 0;
}

// Replaces the mask for later starts only; lifting a hold does not run what is already queued,
// which CompletePendingRequests does.
void HoldRequests(uint32_t kinds) {
  std::lock_guard lock(R().mutex);
  R().held = kinds;
}

size_t PendingRequestCount(uint32_t kinds) {
  std::lock_guard lock(R().mutex);
  return static_cast<size_t>(std::count_if(R().pending.begin(), R().pending.end(),
                                           [kinds](const Pending& p) { return (p.kind & kinds) != 0; }));
}

void CompletePendingRequests(uint32_t kinds) {
  std::lock_guard lock(R().mutex);
  for (auto it = R().pending.begin(); it != R().pending.end();) {
    if (it->waits_for_answer || (it->kind & kinds) == 0) {
      ++it;
      continue;
    }
    Pending request = std::move(*it);
    it = R().pending.erase(it);
    Run(request, 0);
  }
}

}  // namespace quor::kernel
