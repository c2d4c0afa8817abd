/*
 * Provides the elements' millisecond clock and text buffers that stay zero-terminated as text is
 * appended.
 */
#include "game/states/frontend/elements/element_support.h"

#include <cstring>

#include "platform/sdk/sys/sys.h"

uint32_t ElementClockMs() { return static_cast<uint32_t>(Sys_Clock()); }

char* NewTextBuffer(size_t capacity) {
  char* buffer = new char[capacity + 2];
  std::memset(buffer, 0, 3);
  return buffer;
}

size_t AppendToTextBuffer(char* buffer, size_t length, size_t capacity, const char* text) {
  // Needs length below capacity, or the unsigned room wraps. With capacity 8, at most 7 characters
  // fit, and the three zeros fill bytes 7 to 9.
  const size_t room = capacity - 1 - length;
  size_t n = std::strlen(text);
  if (n > room) n = room;
  std::memcpy(buffer + length, text, n);
  std::memset(buffer + length + n, 0, 3);
  return length + n;
}
