#pragma once
// The system's device selector and message box screens. Both finish through their overlapped block
// (997 while showing): the selector writes the chosen device (0 when cancelled, status 1223), the box
// the pressed button (status and extended error 1223 when cancelled).

#include <cstdint>

struct SysOverlapped;

inline constexpr uint32_t kXamShowSelectorAlways = 512;

uint32_t XamShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t flags, uint64_t bytes_requested,
                                 uint32_t* device_id, SysOverlapped* overlapped);
uint32_t XamShowMessageBoxUI(uint32_t user, const char16_t* title, const char16_t* text, uint32_t button_count,
                             const char16_t* const* buttons, uint32_t focus_button, uint32_t flags,
                             uint32_t* pressed_button, SysOverlapped* overlapped);
