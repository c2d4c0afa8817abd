#pragma once
// Completion of the system's asynchronous requests (content packages, the system screens, profile
// reads). A request completes at once unless tests hold its kind or it waits for an answer (an
// in-window screen); held requests complete when the test says so, in the order they were made.

#include <cstdint>
#include <functional>

#include "platform/quor/kernel/objects.h"

namespace quor::kernel {

enum RequestKind : uint32_t {
  kRequestContent = 1,
  kRequestDeviceSelector = 2,
  kRequestMessageBox = 4,
  kRequestProfile = 8,
  kRequestOnline = 16,
  kRequestAll = 31,
};

// Writes the request's outputs; returns the status and sets the extended error the block ends with.
// `answer` is what a screen's answer gave (0 for other requests).
using RequestCompletion = std::function<uint32_t(int answer, uint32_t* extended_error)>;

// Marks the block pending and completes it now, when released, or (waits_for_answer) when
// AnswerRequest is called with the returned id. The completion runs at most once.
uint64_t StartRequest(RequestKind kind, Overlapped* overlapped, RequestCompletion complete,
                      bool waits_for_answer = false);
// From any thread; nothing when the request was cancelled or answered already.
void AnswerRequest(uint64_t id, int answer);
// Ends a request that has not completed with "cancelled" (its outputs untouched); false when none.
bool CancelRequest(Overlapped* overlapped);

void ResetRequests();

}  // namespace quor::kernel
