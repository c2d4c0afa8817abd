#pragma once
// Process-wide helpers the game reaches without an object.

#include <cstdint>
#include <vector>

// The system's millisecond tick; all game timing uses it.
uint32_t GetTimeMs();
// The runtime's clock() in milliseconds, from the same clock.
long GameClock();

// True unless the device reports "not connected" (1167).
bool IsStorageDeviceConnected(uint32_t device_id);

// The file search roots, in insertion order; the roots are constant strings kept by the caller.
struct SearchRootList {
  std::vector<const char*> roots;
};
SearchRootList& GetSearchRootList();
void AddFileSearchRoot(SearchRootList& list, const char* root);
