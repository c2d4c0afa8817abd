/*
 * One mutex guards the title's end state, and a condition variable wakes WaitForTitleEnd. A
 * request stores a flag and a code, a fault only sets a flag, and the end is a separate mark, so
 * asking for an exit does not release the waiter. ResetTitleState must run before another title
 * uses this state, since nothing else clears the flags.
 */
#include "platform/quor/title_state.h"

#include <condition_variable>
#include <mutex>

namespace quor::app {
namespace {

struct TitleState {
  std::mutex mutex;
  std::condition_variable changed;
  bool exit_requested = false;
  int exit_code = 0;
  bool faulted = false;
  bool ended = false;
};

TitleState& State() {
  static TitleState state;
  return state;
}

}  // namespace

void RequestTitleExit(int exit_code) {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  if (!state.exit_requested) {
    state.exit_requested = true;
    state.exit_code = exit_code;
  }
  state.changed.notify_all();
}

bool TitleExitRequested() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  return state.exit_requested;
}

int TitleExitCode() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  // Worked out on each read, so the fault may be marked before or after the request.
  return state.faulted && state.exit_code == 0 ? 1 : state.exit_code;
}

void MarkTitleFault() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  state.faulted = true;
}

void MarkTitleEnded() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  state.ended = true;
  state.changed.notify_all();
}

bool TitleEnded() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  return state.ended;
}

void WaitForTitleEnd() {
  TitleState& state = State();
  std::unique_lock lock(state.mutex);
  // The predicate is tested before sleeping, so an end marked earlier returns at once, while a
  // wake from an exit request sleeps again.
  state.changed.wait(lock, [&] { return state.ended; });
}

void ResetTitleState() {
  TitleState& state = State();
  std::lock_guard lock(state.mutex);
  state.exit_requested = false;
  state.exit_code = 0;
  state.faulted = false;
  state.ended = false;
}

}  // namespace quor::app
