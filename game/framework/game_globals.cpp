#include "game/framework/game_globals.h"

#include <cstdlib>

#include "game/framework/game_operator_new.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/sys/sys.h"

uint32_t GetTimeMs() { return Sys_GetTickCount(); }

long GameClock() { return Sys_Clock(); }

void* GameOperatorNew(size_t size) { return std::malloc(size); }

void GameOperatorDelete(void* block) { std::free(block); }

bool IsStorageDeviceConnected(uint32_t device_id) {
  return XamContentGetDeviceState(device_id, nullptr) != kXamDeviceNotConnected;
}

SearchRootList& GetSearchRootList() {
  static SearchRootList list;
  return list;
}

void AddFileSearchRoot(SearchRootList& list, const char* root) {
  if (root != nullptr) list.roots.push_back(root);
}
