#pragma once
// Storage devices and content packages. A device is a folder under the user data root; a package is
// a folder on it, mounted under a root name ("save:") while it is open, so that the title's files
// are real files in that folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SysOverlapped;

inline constexpr uint32_t kXamContentCreateNew = 1;
inline constexpr uint32_t kXamContentCreateAlways = 2;
inline constexpr uint32_t kXamContentOpenExisting = 3;
inline constexpr uint32_t kXamContentOpenAlways = 4;

inline constexpr uint32_t kXamFileNotFound = 2;
inline constexpr uint32_t kXamPathNotFound = 3;
inline constexpr uint32_t kXamAccessDenied = 5;
inline constexpr uint32_t kXamDiskFull = 112;
inline constexpr uint32_t kXamAlreadyExists = 183;
inline constexpr uint32_t kXamCancelled = 1223;

// The package descriptor: device, content type (1 saved game), display name and file name.
struct XamContentData {
  uint32_t device_id = 0;
  uint32_t content_type = 0;
  char16_t display_name[128] = {};
  char file_name[42] = {};
};

struct XamDeviceData {
  uint32_t device_id = 0;
  uint32_t device_type = 0;
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;
  char16_t name[28] = {};
};

// With an overlapped block every call returns 997 and finishes through the block; without one it
// returns its result at once. Disposition (1 created, 2 opened) and licence mask are optional.
uint32_t XamContentCreateEx(uint32_t user, const char* root_name, const XamContentData* data, uint32_t flags,
                            uint32_t* disposition, uint32_t* license_mask, uint32_t file_cache_size,
                            uint64_t content_size, SysOverlapped* overlapped);
uint32_t XamContentClose(const char* root_name, SysOverlapped* overlapped);
uint32_t XamContentDelete(uint32_t user, const XamContentData* data, SysOverlapped* overlapped);
// The device bytes a package of `data_bytes` takes.
uint64_t XamContentCalculateSize(uint64_t data_bytes, uint32_t directory_count);
uint32_t XamContentGetDeviceData(uint32_t device_id, XamDeviceData* data);

namespace quor::kernel {

// The host path of "root:\..." when `root` is mounted; "" when it is not, or when the path would
// leave the package; nothing when the path has no root name.
std::optional<std::string> ResolveMountedPath(std::string_view path);

}  // namespace quor::kernel
