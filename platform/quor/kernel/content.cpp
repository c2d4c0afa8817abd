/*
 * Keeps a table of storage devices and of the package folders mounted on them, and carries out the
 * title's create, close and delete calls on real folders. The Xam calls check and copy their
 * arguments, then RunContentCall does the work at once or through StartRequest. ResolveMountedPath
 * turns "root:" paths into host paths by the same mount table. One mutex guards all of this state;
 * a completion takes it while the request lock is held, so nothing may start or reset requests
 * while holding it.
 */
#include "platform/quor/kernel/content.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/quor/kernel/async_request.h"
#include "platform/quor/kernel/objects.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_internal.h"
#include "platform/quor/kernel/title_path.h"
#include "platform/quor/kernel/xam.h"
#include "platform/quor/log.h"

namespace fs = std::filesystem;

namespace quor::kernel {
namespace {

// free_bytes is a running count that creating and deleting packages change; it is not read again
// from the host disk.
struct Device {
  std::string name;
  uint64_t free_bytes = 0;
};

struct Mount {
  std::string folder;
  uint32_t device_id = 0;
  int opens = 0;  // the same package may be opened again under its root (a worker and the title)
};

// Devices are keyed by id, mounts by root name without the colon, and package_sizes by the
// package's host folder.
struct Content {
  std::mutex mutex;
  std::string root = "profile";
  std::map<uint32_t, Device> devices;
  std::map<std::string, Mount> mounts;
  // Device bytes each package took when it was made, given back when it is deleted.
  std::map<std::string, uint64_t> package_sizes;
};

Content& C() {
  static Content content;
  return content;
}

constexpr uint64_t kDeviceTotalBytes = 20ull << 30;
constexpr uint64_t kBlockBytes = 0x4000;

std::string DeviceFolder(const Content& c, uint32_t device_id) {
  return c.root + "/device" + std::to_string(device_id);
}

// Root names and package file names are plain names: a letter or digit first, then letters,
// digits, '_', '-' or '.'.
bool IsPlainName(std::string_view name, size_t max_length) {
  // With no separators allowed and a letter or digit first, a name such as ".." cannot lead out of
  // the folder it is joined to. The cast is needed because isalnum is undefined for negative char
  // values.
  if (name.empty() || name.size() > max_length || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-' || ch == '.';
  });
}

// Bounded by the array's size, as a descriptor may fill file_name without a terminator.
std::string FileNameOf(const XamContentData& data) {
  return std::string(data.file_name, strnlen(data.file_name, sizeof data.file_name));
}

// The caller holds the mutex, since the root is read here. With root "profile", device 1, user 0,
// type 1 and file "slot" this gives "profile/device1/user0/00000001/slot".
std::string PackageFolderLocked(const Content& c, uint32_t device_id, uint32_t user, const std::string& file_name,
                                uint32_t content_type) {
  char type[16];
  std::snprintf(type, sizeof type, "%08X", content_type);
  return DeviceFolder(c, device_id) + "/user" + std::to_string(user) + "/" + type + "/" + file_name;
}

// What a request may be asked for at all; checked before anything is started.
uint32_t CheckDescriptor(uint32_t user, const XamContentData* data) {
  // At most 41 characters pass: an unterminated name comes out of FileNameOf with 42 and is
  // refused.
  if (data == nullptr || user >= kXamMaxUsers || !IsPlainName(FileNameOf(*data), sizeof data->file_name - 1))
    return kXamInvalidParameter;
  return kXamSuccess;
}

uint32_t CreatePackage(uint32_t user, const std::string& root_name, const XamContentData& data, uint32_t flags,
                       uint32_t* disposition, uint64_t content_size) {
  Content& c = C();
  std::lock_guard lock(c.mutex);
  auto device = c.devices.find(data.device_id);
  if (device == c.devices.end()) return kXamDeviceNotConnected;
  const std::string folder = PackageFolderLocked(c, data.device_id, user, FileNameOf(data), data.content_type);
  auto mounted = c.mounts.find(root_name);
  if (mounted != c.mounts.end()) {
    // A root already in use can only be opened again for the same folder and with an opening flag;
    // a creating flag would wipe or contradict the package that is open there.
    if (mounted->second.folder != folder || flags == kXamContentCreateNew || flags == kXamContentCreateAlways)
      return kXamAlreadyExists;
    ++mounted->second.opens;
    if (disposition != nullptr) *disposition = 2;
    return kXamSuccess;
  }
  std::error_code ec;
  const bool exists = fs::is_directory(folder, ec);
  if (exists && flags == kXamContentCreateNew) return kXamAlreadyExists;
  if (!exists && flags == kXamContentOpenExisting) return kXamFileNotFound;
  // Open-always creates only when the folder is missing; create-always also replaces an existing
  // one.
  const bool create = !exists || flags == kXamContentCreateAlways;
  if (create) {
    const uint64_t size = XamContentCalculateSize(content_size, 0);
    // A replaced package's bytes count as free for the new one. With 50000 free, 49152 returned
    // and 65536 needed, 99152 is enough and 33616 remain. A folder with no recorded size, such as
    // one made in an earlier run, returns 0.
    const uint64_t returned = exists ? c.package_sizes[folder] : 0;
    // Tested before anything is removed, so a full device leaves the old package as it was.
    if (device->second.free_bytes + returned < size) return kXamDiskFull;
    if (exists) fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec) {
      log::Write("kernel", log::kError, "Could not make the package folder {}: {}", folder, ec.message());
      return kXamAccessDenied;
    }
    device->second.free_bytes = device->second.free_bytes + returned - size;
    c.package_sizes[folder] = size;
  }
  c.mounts[root_name] = Mount{folder, data.device_id, 1};
  if (disposition != nullptr) *disposition = create ? 1 : 2;
  return kXamSuccess;
}

uint32_t ClosePackage(const std::string& root_name) {
  std::lock_guard lock(C().mutex);
  auto it = C().mounts.find(root_name);
  if (it == C().mounts.end()) return kXamFileNotFound;
  // The root stays mounted until every open has been matched by a close.
  if (--it->second.opens <= 0) C().mounts.erase(it);
  return kXamSuccess;
}

// Removes the package's folder and gives its recorded bytes back to the device. The device must be
// present, and a mount of the folder under any root refuses the call.
uint32_t DeletePackage(uint32_t user, const XamContentData& data) {
  Content& c = C();
  std::lock_guard lock(c.mutex);
  auto device = c.devices.find(data.device_id);
  if (device == c.devices.end()) return kXamDeviceNotConnected;
  const std::string folder = PackageFolderLocked(c, data.device_id, user, FileNameOf(data), data.content_type);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return kXamFileNotFound;
  for (const auto& [root, mount] : c.mounts)
    if (mount.folder == folder) return kXamAccessDenied;  // open packages are not deleted under the title
  fs::remove_all(folder, ec);
  if (ec) return kXamAccessDenied;
  device->second.free_bytes += c.package_sizes[folder];
  c.package_sizes.erase(folder);
  return kXamSuccess;
}

// Runs `work` at once, or as a request finishing through the block.
uint32_t RunContentCall(SysOverlapped* overlapped, std::function<uint32_t()> work) {
  // Without a block the caller gets the work's own status.
  if (overlapped == nullptr) return work();
  StartRequest(kRequestContent, overlapped, [work = std::move(work)](int, uint32_t* extended) {
    const uint32_t status = work();
    *extended = status;
    return status;
  });
  // Returned even when StartRequest has already run the work, so the caller must take the result
  // from the block.
  return kXamIoPending;
}

}  // namespace

// With "save" mounted on folder F, "save:" gives F itself and a path below it gives F, a slash and
// the cleaned relative part. A one-letter root such as "d:" counts as no root name and gives
// nothing, which leaves the path to the caller.
std::optional<std::string> ResolveMountedPath(std::string_view path) {
  const size_t colon = path.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string root(path.substr(0, colon));
  // A root name that is not mounted names nothing (so that no stray host file is made for it).
  if (!IsPlainName(root, 16) || root.size() < 2) return std::nullopt;
  std::string folder;
  {
    // The folder is copied out so that the lock is not held while the path is taken apart.
    std::lock_guard lock(C().mutex);
    auto it = C().mounts.find(root);
    if (it == C().mounts.end()) return std::string();
    folder = it->second.folder;
  }
  std::string relative;
  if (!AppendTitleComponents(path.substr(colon + 1), &relative)) return std::string();
  return relative.empty() ? folder : folder + "/" + relative;
}

void SetUserDataRoot(std::string folder) {
  std::lock_guard lock(C().mutex);
  // An empty root would turn "/device1" into an absolute host path; "." keeps it under the working
  // directory.
  C().root = folder.empty() ? "." : std::move(folder);
}

std::string UserDataRoot() {
  std::lock_guard lock(C().mutex);
  return C().root;
}

void AddDefaultStorageDevice() {
  const std::string root = UserDataRoot();
  std::error_code ec;
  fs::create_directories(root, ec);
  const fs::space_info space = fs::space(root, ec);
  // The host's free space is capped at the 20 GiB the device claims as its total, and the full 20
  // GiB is assumed when the space cannot be read.
  const uint64_t free_bytes = ec ? kDeviceTotalBytes : std::min<uint64_t>(space.available, kDeviceTotalBytes);
  AddStorageDevice(1, "Hard Drive", free_bytes);
}

// Id 0 is ignored, and an id already present has its name and free bytes replaced.
void AddStorageDevice(uint32_t device_id, std::string name, uint64_t free_bytes) {
  if (device_id == 0) return;
  {
    std::lock_guard lock(C().mutex);
    C().devices[device_id] = Device{std::move(name), free_bytes};
  }
}

// Unmounts the device's packages but leaves their folders and recorded sizes, so they can be
// opened or deleted again if the device comes back.
void RemoveStorageDevice(uint32_t device_id) {
  {
    std::lock_guard lock(C().mutex);
    C().devices.erase(device_id);
    // The packages of a device that is gone are no longer reachable.
    for (auto it = C().mounts.begin(); it != C().mounts.end();)
      it = it->second.device_id == device_id ? C().mounts.erase(it) : std::next(it);
  }
}

bool StorageDevicePresent(uint32_t device_id) {
  std::lock_guard lock(C().mutex);
  return C().devices.count(device_id) != 0;
}

void SetDeviceFreeBytes(uint32_t device_id, uint64_t free_bytes) {
  std::lock_guard lock(C().mutex);
  auto it = C().devices.find(device_id);
  if (it != C().devices.end()) it->second.free_bytes = free_bytes;
}

uint64_t DeviceFreeBytes(uint32_t device_id) {
  std::lock_guard lock(C().mutex);
  auto it = C().devices.find(device_id);
  return it != C().devices.end() ? it->second.free_bytes : 0;
}

// Names the folder for content type 1, a saved game, whether or not it exists.
std::string PackageFolder(uint32_t device_id, uint32_t user, const std::string& file_name) {
  std::lock_guard lock(C().mutex);
  return PackageFolderLocked(C(), device_id, user, file_name, 1);
}

std::vector<std::string> MountedRoots() {
  std::lock_guard lock(C().mutex);
  std::vector<std::string> roots;
  for (const auto& [root, mount] : C().mounts) roots.push_back(root);
  return roots;
}

// Choices come in ascending id order, the order of the map.
std::vector<SelectorChoice> StorageDeviceList() {
  std::lock_guard lock(C().mutex);
  std::vector<SelectorChoice> list;
  for (const auto& [id, device] : C().devices) list.push_back(SelectorChoice{id, device.name});
  return list;
}

// Clears the tables but no folders on disk. The content lock is released before ResetRequests
// because completions take the request lock first and this one second; the opposite order here
// could deadlock.
void ResetSystem() {
  {
    std::lock_guard lock(C().mutex);
    C().devices.clear();
    C().mounts.clear();
    C().package_sizes.clear();
  }
  ResetRequests();
  ResetFiles();
  ResetSystemUi();
  ResetUserSettings();
}

}  // namespace quor::kernel

using namespace quor::kernel;

uint32_t XamContentCreateEx(uint32_t user, const char* root_name, const XamContentData* data, uint32_t flags,
                            uint32_t* disposition, uint32_t* license_mask, uint32_t /*file_cache_size*/,
                            uint64_t content_size, SysOverlapped* overlapped) {
  const std::string root = root_name != nullptr ? root_name : "";
  // Bad arguments are reported directly even when a block is given, and the block is then left
  // untouched.
  if (const uint32_t checked = CheckDescriptor(user, data); checked != kXamSuccess) return checked;
  if (!IsPlainName(root, 16) || flags < kXamContentCreateNew || flags > kXamContentOpenAlways)
    return kXamInvalidParameter;
  // Written at once, unlike disposition, which the work writes when it runs.
  if (license_mask != nullptr) *license_mask = 0;
  const XamContentData copy = *data;
  // The root name and descriptor are captured by value because the work may run after this call
  // returns. disposition is captured as a pointer, so it must stay valid until the block finishes.
  return RunContentCall(overlapped, [=] { return CreatePackage(user, root, copy, flags, disposition, content_size); });
}

uint32_t XamContentClose(const char* root_name, SysOverlapped* overlapped) {
  const std::string root = root_name != nullptr ? root_name : "";
  return RunContentCall(overlapped, [root] { return ClosePackage(root); });
}

uint32_t XamContentDelete(uint32_t user, const XamContentData* data, SysOverlapped* overlapped) {
  if (const uint32_t checked = CheckDescriptor(user, data); checked != kXamSuccess) return checked;
  const XamContentData copy = *data;
  return RunContentCall(overlapped, [=] { return DeletePackage(user, copy); });
}

// With 0x4000-byte blocks, 1 byte and no directories take 16384 + 2 * 16384 = 49152 bytes; an
// empty package still takes 32768.
uint64_t XamContentCalculateSize(uint64_t data_bytes, uint32_t directory_count) {
  // Whole blocks for the data, one per directory and two for the package's own header.
  return (data_bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes + (uint64_t{directory_count} + 2) * kBlockBytes;
}

uint32_t XamContentGetDeviceData(uint32_t device_id, XamDeviceData* data) {
  if (data == nullptr) return kXamInvalidParameter;
  std::lock_guard lock(C().mutex);
  auto it = C().devices.find(device_id);
  if (it == C().devices.end()) return kXamDeviceNotConnected;
  *data = XamDeviceData{};
  data->device_id = device_id;
  data->device_type = 1;
  // SetDeviceFreeBytes may set more than 20 GiB, so the total is raised to keep it from falling
  // below the free bytes.
  data->total_bytes = std::max(kDeviceTotalBytes, it->second.free_bytes);
  data->free_bytes = it->second.free_bytes;
  const std::string& name = it->second.name;
  // Copies at most 27 characters, leaving the zeroed last one as terminator. Each byte is widened
  // as unsigned, so values above 127 do not sign-extend.
  for (size_t i = 0; i < name.size() && i + 1 < std::size(data->name); ++i)
    data->name[i] = static_cast<unsigned char>(name[i]);
  return kXamSuccess;
}
