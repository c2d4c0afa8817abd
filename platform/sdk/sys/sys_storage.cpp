/*
 * Turns the SDK's file, content package and system screen calls into calls on the kernel and its
 * Xam functions. The file calls get an error number back from the kernel; Succeeded stores a
 * nonzero one as the last error and reduces the result to a bool, which Sys_CreateFile turns into
 * a handle. The content and screen calls return the Xam function's value unchanged and store no
 * last error here, so their callers must look at what is returned. Those that take an overlapped
 * block hand it on, but the file read and write leave theirs unused.
 */
#include "platform/sdk/sys/sys_storage.h"

#include "platform/quor/kernel/async_request.h"

namespace k = quor::kernel;

namespace {

// Zero is the success value. A success stores nothing, so an error left by an earlier call is not
// cleared here and Sys_GetLastError says something about a call only after that call has failed.
bool Succeeded(uint32_t error) {
  if (error == 0) return true;
  Sys_SetLastError(error);
  return false;
}

}  // namespace

// The security and template arguments are accepted and have no effect.
SysHandle Sys_CreateFile(const char* path, uint32_t access, uint32_t share_mode, void* /*security*/,
                         uint32_t disposition, uint32_t attributes, SysHandle /*template_file*/) {
  // Handed back only on success. On failure kSysInvalidFileHandle is returned instead, so callers
  // must compare with 0xFFFFFFFF and not with the null handle.
  SysHandle file = kSysNullHandle;
  return Succeeded(k::CreateFile(path, access, share_mode, disposition, attributes, &file)) ? file
                                                                                           : kSysInvalidFileHandle;
}

// The overlapped block is not passed on: the outcome is the return value, and nothing here
// completes the block.
bool Sys_ReadFile(SysHandle file, void* buffer, uint32_t size, uint32_t* read, SysOverlapped* /*overlapped*/) {
  return Succeeded(k::ReadFile(file, buffer, size, read));
}

bool Sys_WriteFile(SysHandle file, const void* buffer, uint32_t size, uint32_t* written, SysOverlapped* /*overlapped*/) {
  return Succeeded(k::WriteFile(file, buffer, size, written));
}

bool Sys_FlushFileBuffers(SysHandle file) { return Succeeded(k::FlushFileBuffers(file)); }
bool Sys_MoveFile(const char* from, const char* to) { return Succeeded(k::MoveFile(from, to)); }
bool Sys_MoveFileEx(const char* from, const char* to, uint32_t flags) {
  return Succeeded(k::MoveFile(from, to, flags));
}
bool Sys_DeleteFile(const char* path) { return Succeeded(k::DeleteFile(path)); }

uint32_t Sys_ContentCreateEx(uint32_t user, const char* root_name, const SysContentData* data, uint32_t flags,
                             uint32_t* disposition, uint32_t* license_mask, uint32_t file_cache_size,
                             uint64_t content_size, SysOverlapped* overlapped) {
  return XamContentCreateEx(user, root_name, data, flags, disposition, license_mask, file_cache_size, content_size,
                            overlapped);
}

// The same kernel call as Sys_ContentCreateEx, with zero for both the file cache size and the
// content size.
uint32_t Sys_ContentCreate(uint32_t user, const char* root_name, const SysContentData* data, uint32_t flags,
                           uint32_t* disposition, uint32_t* license_mask, SysOverlapped* overlapped) {
  return XamContentCreateEx(user, root_name, data, flags, disposition, license_mask, 0, 0, overlapped);
}

uint32_t Sys_ContentClose(const char* root_name, SysOverlapped* overlapped) {
  return XamContentClose(root_name, overlapped);
}

uint32_t Sys_ContentDelete(uint32_t user, const SysContentData* data, SysOverlapped* overlapped) {
  return XamContentDelete(user, data, overlapped);
}

uint64_t Sys_ContentCalculateSize(uint64_t data_bytes, uint32_t directory_count) {
  return XamContentCalculateSize(data_bytes, directory_count);
}

uint32_t Sys_ContentGetDeviceData(uint32_t device_id, SysDeviceData* data) {
  return XamContentGetDeviceData(device_id, data);
}

uint32_t Sys_ShowDeviceSelectorUI(uint32_t user, uint32_t content_type, uint32_t flags, uint64_t bytes_requested,
                                  uint32_t* device_id, SysOverlapped* overlapped) {
  return XamShowDeviceSelectorUI(user, content_type, flags, bytes_requested, device_id, overlapped);
}

uint32_t Sys_ShowMessageBoxUI(uint32_t user, const char16_t* title, const char16_t* text, uint32_t button_count,
                              const char16_t* const* buttons, uint32_t focus_button, uint32_t flags,
                              uint32_t* pressed_button, SysOverlapped* overlapped) {
  return XamShowMessageBoxUI(user, title, text, button_count, buttons, focus_button, flags, pressed_button,
                             overlapped);
}

uint32_t Sys_GetOverlappedExtendedError(SysOverlapped* overlapped) { return k::GetOverlappedExtendedError(overlapped); }

bool Sys_CancelOverlapped(SysOverlapped* overlapped) { return k::CancelRequest(overlapped); }
