#pragma once
// The storage messages 1 to 9: string ids of title, text and buttons, and the icon flag.

#include <cstdint>

struct StorageMessage {
  uint32_t title;
  uint32_t text;
  uint32_t buttons[2];
  uint32_t button_count;
  uint32_t flags;  // 1 error icon, 2 warning icon
};

// Null for an id outside 1 to 9.
const StorageMessage* FindStorageMessage(uint32_t message);
