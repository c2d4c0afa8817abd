// The storage manager's content package calls: all blocking, on the calling thread.
#include "game/framework/guest_data.h"
#include "game/framework/notification_pump.h"
#include "game/services/storage_manager.h"

#include <cstring>

SysContentData StorageManager::PackageDescriptor(uint32_t device) const {
  SysContentData data;
  data.device_id = device;
  data.content_type = 1;
  // Both copies take the size of the manager's own arrays, so the fields of the system's record
  // must be at least as large.
  std::memcpy(data.display_name, package_display_name_, sizeof package_display_name_);
  std::memcpy(data.file_name, package_file_name_, sizeof package_file_name_);
  return data;
}

bool StorageManager::OpenPackage(uint32_t device, SysOverlapped* request) {
  // The event stays in the request, on failure too, and is the caller's to close once ClosePackage
  // has used it.
  request->event = Sys_CreateEvent(false, false);
  const SysContentData data = PackageDescriptor(device);
  const uint32_t result = Sys_ContentCreate(ActiveControllerIndex, guest_data::kContentRootName, &data,
                                            kXamContentOpenExisting, nullptr, nullptr, request);
  uint32_t length = 0;
  return result == kSysErrorIoPending && Sys_GetOverlappedResult(request, &length, true);
}

void StorageManager::ClosePackage(SysOverlapped* request) {
  uint32_t length = 0;
  // Waits for the close to finish, so the root name is no longer in use by this package on return.
  if (Sys_ContentClose(guest_data::kContentRootName, request) == kSysErrorIoPending)
    Sys_GetOverlappedResult(request, &length, true);
}

// Opens the package and closes it again at once: the result says whether it could be opened or, if
// allowed, created, not which of the two happened.
bool StorageManager::CreateContentPackage(uint32_t device, uint64_t content_size, bool allow_create) {
  if (device == 0) return false;
  SysOverlapped request{};
  request.event = Sys_CreateEvent(false, false);
  const SysContentData data = PackageDescriptor(device);
  const uint32_t result =
      Sys_ContentCreateEx(ActiveControllerIndex, guest_data::kContentRootName, &data,
                          allow_create ? kXamContentOpenAlways : kXamContentOpenExisting, nullptr, nullptr, 0,
                          content_size, &request);
  bool opened = false;
  if (result == kSysErrorIoPending) {
    uint32_t length = 0;
    opened = Sys_GetOverlappedResult(&request, &length, true);
    if (opened) ClosePackage(&request);
  }
  // The close above waits on the same event, so the handle can go only now.
  Sys_CloseHandle(request.event);
  return opened;
}

bool StorageManager::CheckSpaceAndCreatePackage() {
  const uint32_t device = device_id_;
  if (device == 0) return false;
  const uint64_t needed = Sys_ContentCalculateSize(guest_data::kPackageDataBytes, 0);
  SysDeviceData data;
  // A failed device query counts as no free space.
  const uint64_t free_bytes = Sys_ContentGetDeviceData(device, &data) == 0 ? data.free_bytes : 0;
  // Too little space only forbids creating; an existing package still passes. With 100 bytes
  // needed and 20 spare, 120 free bytes allow creation and 119 do not.
  return CreateContentPackage(device, needed, free_bytes >= needed + guest_data::kPackageSpareBytes);
}

uint32_t StorageManager::DeleteContentPackage(uint32_t device) {
  const SysContentData data = PackageDescriptor(device);
  return Sys_ContentDelete(ActiveControllerIndex, &data, nullptr);
}
