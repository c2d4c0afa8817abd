#pragma once
// The SDK's file, content package and system screen calls, over the kernel's. The bool calls leave
// their error in Sys_GetLastError.

#include <cstdint>

#include "platform/quor/kernel/content.h"
#include "platform/quor/kernel/file_io.h"
#include "platform/quor/kernel/system_ui.h"
#include "platform/sdk/sys/sys.h"

using SysContentData = XamContentData;
using SysDeviceData = XamDeviceData;

inline constexpr SysHandle kSysInvalidFileHandle = 0xFFFFFFFFu;

// kSysInvalidFileHandle on failure.
SysHandle Sys_CreateFile(const char* path, uint32_t access, uint32_t share_mode, void* security,
                         uint32_t disposition, uint32_t attributes, SysHandle template_file);
bool Sys_ReadFile(SysHandle file, void* buffer, uint32_t size, uint32_t* read, SysOverlapped* overlapped);
bool Sys_WriteFile(SysHandle file, const void* buffer, uint32_t size, uint32_t* written, SysOverlapped* overlapped);
inline constexpr uint32_t kSysMoveFileWriteThrough = quor::kernel::kMoveFileWriteThrough;

// Writes the file's data through to the disk.
bool Sys_FlushFileBuffers(SysHandle file);
// Renames `from` over `to`, replacing it; with kSysMoveFileWriteThrough the rename reaches the disk
// before the call returns.
bool Sys_MoveFile(const char* from, const char* to);
bool Sys_MoveFileEx(const char* from, const char* to, uint32_t flags);
bool Sys_DeleteFile(const char* path);

uint32_t Sys_ContentCreateEx(uint32_t user, const char* root_name, const SysContentData* data, uint32_t flags,
                             uint32_t* disposition, uint32_t* license_mask, uint32_t file_cache_size,
                             uint64_t content_size, SysOverlapped* overlapped);
uint32_t Sys_ContentCreate(uint32_t user, const char* root_name, const SysContentData* data, uint32_t flags,
                           uint32_t* disposition, uint32_t* license_mask, SysOverlapped* overlapped);
uint32_t Sys_ContentClose(const char* root_name, SysOverlapped* overlapped);
uint32_t Sys_ContentDelete(uint32_t user, const SysContentData* data, SysOverlapped* overlapped);
uint64_t Sys_ContentCalculateSize(uint64_t data_bytes, uint32_t directory_count);
uint32_t Sys_ContentGetDeviceData(uint32_t device_id, SysDeviceData* data);

uint32_t Sys_ShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t flags, uint64_t bytes_requested,
                                  uint32_t* device_id, SysOverlapped* overlapped);
uint32_t Sys_ShowMessageBoxUI(uint32_t user, const char16_t* title, const char16_t* text, uint32_t button_count,
                              const char16_t* const* buttons, uint32_t focus_button, uint32_t flags,
                              uint32_t* pressed_button, SysOverlapped* overlapped);

uint32_t Sys_GetOverlappedExtendedError(SysOverlapped* overlapped);
// Ends a request that has not finished; its block then reads "cancelled".
bool Sys_CancelOverlapped(SysOverlapped* overlapped);
