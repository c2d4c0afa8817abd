#include <cstring>

#include "game/framework/guest_data.h"
#include "game/services/live_services_internal.h"

namespace LiveServices {
namespace {

constexpr uint32_t kPresenceContext = 0x8001;
constexpr uint32_t kLevelContext = 0;
constexpr uint32_t kModeContext = 1;
constexpr uint32_t kPresenceProperty = 0x10000003;
constexpr size_t kServerPathChars = 128;

// Uploads and downloads share the transfer block and the path buffers; the lock keeps a download
// thread and a saving thread from writing them at once.
std::mutex& TransferLock() {
  static std::mutex lock;
  return lock;
}
char gItemName[32];
char16_t gServerPath[kServerPathChars];
OnlineDownloadResult gDownloadResult;

uint32_t ActiveSlot() {
  const int32_t user = gActiveUser.load();
  return user >= 0 ? static_cast<uint32_t>(user) : 0;
}

// Transfer lock held: the item's server path for the row of the owner into gServerPath, never
// past its end. The status of the path calls.
uint32_t BuildServerPath(uint32_t row, uint64_t owner) {
  FormatText(gItemName, sizeof(gItemName), guest_data::kRowItemNameFormat, static_cast<int>(static_cast<int32_t>(row) >> 1));
  uint32_t size = 0;
  OnlineStoragePathRequest request{owner, kOnlineStorageFacilityPerUser, nullptr, gItemName, nullptr, &size};
  std::memset(gServerPath, 0, sizeof(gServerPath));
  uint32_t status = Online_InProcessCall(kOnlineMsgStorageBuildPath, &request, sizeof(request));
  if (status != kStatusSuccess) return status;
  size = size < sizeof(gServerPath) ? size : static_cast<uint32_t>(sizeof(gServerPath));
  request.path = gServerPath;
  request.path_size = &size;
  status = Online_InProcessCall(kOnlineMsgStorageBuildPath, &request, sizeof(request));
  // Whatever the platform wrote, the path ends inside the buffer.
  gServerPath[kServerPathChars - 1] = 0;
  if (status != kStatusSuccess) gServerPath[0] = 0;
  return status;
}

// Transfer lock held: a transfer still running is ended before its block is reused.
void ClearTransferBlock() {
  uint32_t percent = 0;
  if (Online_QueryPendingOperation(&gTransferRequest, &percent) == kStatusPending) Sys_CancelOverlapped(&gTransferRequest);
  ClearBlock(&gTransferRequest);
}

int32_t Progress(bool keep_status) {
  std::lock_guard lock(TransferLock());
  uint32_t percent = 0;
  const uint32_t status = Online_QueryPendingOperation(&gTransferRequest, &percent);
  if (status == kStatusPending) return static_cast<int32_t>(percent < 100 ? percent : 99);
  if (keep_status) gLastStatus.store(status);
  // A transfer that failed is not reported as done.
  return status == kStatusSuccess ? 100 : kTransferFailed;
}

}  // namespace

const char* RowItemName(uint32_t row) {
  std::lock_guard lock(TransferLock());
  FormatText(gItemName, sizeof(gItemName), guest_data::kRowItemNameFormat, static_cast<int>(static_cast<int32_t>(row) >> 1));
  return gItemName;
}

void SetPresence(const int32_t* level, const uint32_t* property_value, const uint32_t* context_value) {
  const uint32_t user = ActiveSlot();
  if (level == nullptr || *level == -1) {
    Sys_UserSetContext(user, kPresenceContext, 1);
    return;
  }
  Sys_UserSetContext(user, kPresenceContext, 0);
  const auto count = static_cast<int32_t>(sizeof(guest_data::kLevelContexts) / sizeof(guest_data::kLevelContexts[0]));
  Sys_UserSetContext(user, kLevelContext, *level >= 0 && *level < count ? guest_data::kLevelContexts[*level] : 0);
  if (property_value != nullptr) Sys_UserSetProperty(user, kPresenceProperty, 4, property_value);
  if (context_value != nullptr) Sys_UserSetContext(user, kModeContext, *context_value);
}

uint32_t UploadRowData(const void* data, uint32_t size, uint32_t row) {
  std::lock_guard lock(TransferLock());
  BuildServerPath(row, ActiveXuid());
  // No delete first: the service replaces the old item only once the new one is stored whole.
  ClearTransferBlock();
  return Online_StorageUpload(ActiveSlot(), gServerPath, size, data, &gTransferRequest);
}

int32_t GetUploadProgress() { return Progress(false); }

int32_t GetTransferProgress() { return Progress(true); }

void StartRowDataDownload(void* buffer, const uint32_t* size, uint32_t row, uint64_t owner) {
  std::lock_guard lock(TransferLock());
  gLastStatus.store(BuildServerPath(row, owner));
  ClearTransferBlock();
  gDownloadResult = OnlineDownloadResult{};
  Online_StartRequestWithBuffer(ActiveSlot(), gServerPath, size != nullptr ? *size : 0, buffer,
                                sizeof(gDownloadResult), &gDownloadResult, &gTransferRequest);
}

uint32_t QueryRowDataSize(uint32_t row, uint64_t owner) {
  std::lock_guard lock(TransferLock());
  gLastStatus.store(BuildServerPath(row, owner));
  OnlineDownloadResult record;
  gLastStatus.store(Online_StartRequestWithBuffer(ActiveSlot(), gServerPath, 0, nullptr, sizeof(record), &record, nullptr));
  return record.total_size;
}

void CancelTransfer() {
  std::lock_guard lock(TransferLock());
  ClearTransferBlock();
}

void ResetStorageState() {
  std::lock_guard lock(TransferLock());
  std::memset(gItemName, 0, sizeof(gItemName));
  std::memset(gServerPath, 0, sizeof(gServerPath));
  gDownloadResult = OnlineDownloadResult{};
}

}  // namespace LiveServices
