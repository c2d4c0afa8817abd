/*
 * Supplies the game's clocks, its malloc-based allocation with a switch that makes chosen
 * allocations fail, a storage device check and the list of file search roots.
 */
#include "game/framework/game_globals.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "game/framework/framework_control.h"
#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/sys/sys.h"

uint32_t GetTimeMs() { return Sys_GetTickCount(); }

long GameClock() { return Sys_Clock(); }

namespace {
std::mutex g_fault_mutex;
std::atomic<bool> g_faults{false};
int g_skip = 0;
int g_failing = 0;

// The unlocked flag check keeps ordinary allocations off the mutex. After FailGameAllocations(2,
// 1), two calls succeed, then the third fails and clears the flag.
bool TakeFault() {
  if (!g_faults.load(std::memory_order_acquire)) return false;
  std::lock_guard lock(g_fault_mutex);
  if (g_skip > 0) {
    --g_skip;
    return false;
  }
  // Another thread may have used up the last failure between the flag check and the lock; without
  // this test the count would go negative.
  if (g_failing == 0) return false;
  if (--g_failing == 0) g_faults.store(false, std::memory_order_release);
  return true;
}

}  // namespace

void framework_control::FailGameAllocations(int skip, int count) {
  std::lock_guard lock(g_fault_mutex);
  g_skip = skip;
  g_failing = count;
  g_faults.store(count > 0, std::memory_order_release);
}

bool framework_control::GameAllocationsFailing() { return g_faults.load(std::memory_order_acquire); }

void* GameOperatorNew(size_t size) {
  if (TakeFault()) return nullptr;
  return std::malloc(size);
}

void GameOperatorDelete(void* block) { std::free(block); }

bool IsStorageDeviceConnected(uint32_t device_id) {
  return XamContentGetDeviceState(device_id, nullptr) != kXamDeviceNotConnected;
}

SearchRootList& GetSearchRootList() {
  // Built on first use, so static initialisers may already add roots.
  static SearchRootList list;
  return list;
}

void AddFileSearchRoot(SearchRootList& list, const char* root) {
  if (root != nullptr) list.roots.push_back(root);
}
