#pragma once
// Test and runtime control of the kernel's storage, system screens and user settings: storage
// devices under the user data root, their free space, the answers of the device selector and the
// message boxes, held requests, file faults, the console language, achievements and profile settings.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/quor/kernel/async_request.h"

namespace quor::kernel {

// The folder under which storage devices and their packages live. The runtime sets it from the
// player's data folder and adds the hard drive (device 1) with the space free on the host.
void SetUserDataRoot(std::string folder);
std::string UserDataRoot();
void AddDefaultStorageDevice();

// A storage device (a folder under the user data root) with this many free bytes.
void AddStorageDevice(uint32_t device_id, std::string name, uint64_t free_bytes);
void RemoveStorageDevice(uint32_t device_id);
void SetDeviceFreeBytes(uint32_t device_id, uint64_t free_bytes);
uint64_t DeviceFreeBytes(uint32_t device_id);
// The host folder of a package on a device for a user (it may not exist).
std::string PackageFolder(uint32_t device_id, uint32_t user, const std::string& file_name);
// The root names mounted now.
std::vector<std::string> MountedRoots();

// Held requests of the given kinds wait for CompletePendingRequests.
void HoldRequests(uint32_t kinds);
size_t PendingRequestCount(uint32_t kinds = kRequestAll);
void CompletePendingRequests(uint32_t kinds = kRequestAll);

// Answers for the next device selections (0 = cancelled) and message boxes (a button index, or -1 =
// cancelled), used in order; without one the selector takes the only device and a box its first
// button (each logged), unless a presenter shows them.
void ScriptDeviceSelection(uint32_t device_id);
void ScriptMessageBoxAnswer(int button);

struct ShownMessageBox {
  uint32_t user = 0;
  std::u16string title, text;
  std::vector<std::u16string> buttons;
  uint32_t flags = 0;
};
std::vector<ShownMessageBox> ShownMessageBoxes();
struct ShownDeviceSelector {
  uint32_t user = 0;
  uint32_t content_type = 0;
  uint32_t flags = 0;
};
std::vector<ShownDeviceSelector> ShownDeviceSelectors();

// The in-window screens: a presenter shows the request and calls `answer` once (from any thread).
struct SelectorChoice {
  uint32_t device_id;
  std::string name;
};
using SelectorPresenter = std::function<void(std::vector<SelectorChoice> devices, std::function<void(uint32_t)> answer)>;
using MessageBoxPresenter = std::function<void(const ShownMessageBox& box, uint32_t focus, std::function<void(int)> answer)>;
void SetSystemUiPresenters(SelectorPresenter selector, MessageBoxPresenter message_box);

// The next opens (or reads) of the host file at `path` fail with `error` (1392, 1393, ...).
void SetFileOpenFault(const std::string& path, uint32_t error);
void SetFileReadFault(const std::string& path, uint32_t error);
// File writes after `bytes` more bytes fail with a full disk (112); std::nullopt ends that.
void FailWritesAfter(std::optional<uint64_t> bytes);
// What reached the disk through a flush, in order: "file <host path>" and "folder <host path>"; a fault
// other than 0 makes every flush fail with it.
std::vector<std::string> DiskSyncs();
void FailDiskSyncs(uint32_t error);

// The console language code (1 English, 2 Japanese, 3 German, 4 French, 5 Spanish, 6 Italian).
void SetConsoleLanguage(uint32_t language);
// The console locale number (1 to 36; 35 unless set).
void SetConsoleLocale(uint32_t locale);
// Achievements of a user: id and whether it was earned.
void SetAchievements(uint32_t user, std::vector<std::pair<uint32_t, bool>> achievements);
// Achievement writes end with this status from now on (0: they succeed again); the achievements written
// so far, as (user, id) in the order written.
void FailAchievementWrites(uint32_t status);
std::vector<std::pair<uint32_t, uint32_t>> WrittenAchievements();
// A profile setting of a user; a setting never set reads with source 0 (no value).
void SetProfileSetting(uint32_t user, uint32_t setting_id, uint32_t value);

// Back to no devices, no scripts, no faults, no held requests, English, no settings.
void ResetSystem();

}  // namespace quor::kernel
