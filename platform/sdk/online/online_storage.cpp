/*
 * Keeps users' stored items under paths of the form /user/xuid/facility/name, and builds those
 * paths, uploads, downloads, deletes and reports progress. ReadPath accepts just the spelling
 * PathText produces, so an item has one key in the store. Upload, download and delete check the
 * path on the calling side and carry the outcome into the request, which records the call before
 * reporting that outcome or the store's. StoredItem and PutStoredItem go straight to the store,
 * with no sign-in check and no record.
 */
#include <cstdio>
#include <cstring>

#include "platform/quor/kernel/user_settings.h"
#include "platform/quor/kernel/xam.h"
#include "platform/sdk/online/online_service.h"
#include "platform/sdk/sys/sys_storage.h"

using namespace sdk::online;

namespace {

constexpr size_t kMaxItemName = 32;
constexpr size_t kMaxPath = 128;
constexpr uint32_t kMaxItemBytes = 1u << 20;

bool NameValid(const char* text, bool may_be_empty) {
  if (text == nullptr) return may_be_empty;
  // Reading stops after 33 characters, enough to know a name is too long without finding its end.
  const size_t length = strnlen(text, kMaxItemName + 1);
  if (length > kMaxItemName || (length == 0 && !may_be_empty)) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    // A slash is not in the set, so a name cannot add a level to the path.
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-'))
      return false;
  }
  // Refuses "." and ".." among others; for an allowed empty text this reads the terminator and
  // passes.
  return text[0] != '.';
}

std::string PathText(uint64_t xuid, uint32_t facility, const char* suffix, const char* name) {
  char prefix[48];
  // The xuid is padded to 16 digits: xuid 0x1f, facility 2 and name "a" give
  // /user/000000000000001f/2/a. The longest prefix is 34 characters, which fits the array.
  std::snprintf(prefix, sizeof(prefix), "/user/%016llx/%u/", static_cast<unsigned long long>(xuid), facility);
  return std::string(prefix) + name + (suffix != nullptr ? suffix : "");
}

// A path as the service builds it, or "" (with no owner) when it is not one of its own.
std::string ReadPath(const char16_t* path, uint64_t* owner) {
  *owner = 0;
  if (path == nullptr) return {};
  std::string text;
  // The limit bounds the read when no terminator turns up. A path cut at 128 still fails below, as
  // its name would be far over 32 characters.
  for (size_t i = 0; i < kMaxPath && path[i] != 0; ++i) {
    // Tested before narrowing, which would otherwise turn 0x0161 into the letter a.
    if (path[i] > 0x7E) return {};
    text += static_cast<char>(path[i]);
  }
  unsigned long long xuid = 0;
  unsigned facility = 0;
  int consumed = 0;
  // The %n is not counted in sscanf's result, so consumed staying 0 is what shows that the slash
  // after the facility is missing.
  if (std::sscanf(text.c_str(), "/user/%16llx/%u/%n", &xuid, &facility, &consumed) != 2 || consumed == 0) return {};
  const std::string name = text.substr(static_cast<size_t>(consumed));
  // sscanf is lenient about short numbers, capitals and signs, so the path is rebuilt and
  // compared: /user/1F/2/a parses but is refused because PathText would write 000000000000001f.
  if (!NameValid(name.c_str(), false) || PathText(xuid, facility, nullptr, name.c_str()) != text) return {};
  *owner = xuid;
  return text;
}

// Widening character by character is enough because text from ReadPath is ASCII.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

uint32_t BuildPath(OnlineStoragePathRequest* request) {
  if (request->path_size == nullptr || !NameValid(request->item_name, false) || !NameValid(request->suffix, true))
    return kXamInvalidParameter;
  const std::string text = PathText(request->xuid, request->facility, request->suffix, request->item_name);
  // Sizes are in bytes and include the terminator: a path of 26 characters needs 54.
  const auto needed = static_cast<uint32_t>((text.size() + 1) * sizeof(char16_t));
  if (request->path == nullptr || *request->path_size < needed) {
    // Nothing beyond the caller's room is written.
    *request->path_size = needed;
    // A null path is a question about the size and succeeds; a buffer too short is an error. Both
    // get the needed size.
    return request->path == nullptr ? kXamSuccess : kXamInsufficientBuffer;
  }
  for (size_t i = 0; i < text.size(); ++i) request->path[i] = static_cast<char16_t>(text[i]);
  request->path[text.size()] = 0;
  *request->path_size = needed;
  return kXamSuccess;
}

// The storage path of a request, checked: writes only to the user's own items.
uint32_t CheckPath(uint32_t user, const char16_t* path, bool writing, std::string* text, uint64_t* owner) {
  *text = ReadPath(path, owner);
  // The path is judged before the sign-in state, so a malformed one gives kXamInvalidParameter
  // even for a user who is signed out.
  if (text->empty()) return kXamInvalidParameter;
  // Being signed in locally is not enough here, for reading or writing.
  if (XamUserGetSigninState(user) != kXamUserSignedInOnline) return kOnlineNotSignedIn;
  uint64_t self = 0;
  XamUserGetXUID(user, &self);
  // Reads skip this test, so a signed-in user can download another user's item.
  if (writing && *owner != self) return kOnlineAccessDenied;
  return kXamSuccess;
}

}  // namespace

uint32_t Online_InProcessCall(uint32_t message, void* parameters, uint32_t parameters_size) {
  if (message != kOnlineMsgStorageBuildPath || parameters == nullptr ||
      parameters_size != sizeof(OnlineStoragePathRequest))
    return kXamInvalidParameter;
  auto* request = static_cast<OnlineStoragePathRequest*>(parameters);
  std::lock_guard lock(S().mutex);
  RecordedCall& recorded = Record("StorageBuildPath", message);
  recorded.xuids = {request->xuid};
  if (auto failure = TakeFailure("StorageBuildPath")) return recorded.status = *failure;
  recorded.status = BuildPath(request);
  // A size query succeeds too but has no text to record, hence the null test.
  if (recorded.status == kXamSuccess && request->path != nullptr) recorded.path = request->path;
  return recorded.status;
}

uint32_t Online_StorageDelete(uint32_t user, const char16_t* path, SysAsyncBlock* block) {
  std::string text;
  uint64_t owner = 0;
  // Checked now, while the caller's path is known to be valid; the result is reported inside the
  // request, so a refusal is recorded and completes the same way as other outcomes.
  const uint32_t checked = CheckPath(user, path, true, &text, &owner);
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("StorageDelete", 0);
    recorded.path = Wide(text);
    if (auto failure = TakeFailure("StorageDelete")) return recorded.status = *failure;
    if (checked != kXamSuccess) return recorded.status = checked;
    const StoreCheck store;
    if (S().store.DeleteItem(text)) return recorded.status = kXamSuccess;
    // DeleteItem returns false both for a missing item and for a failed statement; the StoreCheck
    // tells which it was.
    return recorded.status = store.Failed() ? kOnlineStoreFailed : kOnlineItemNotFound;
  });
}

uint32_t Online_StorageUpload(uint32_t user, const char16_t* path, uint32_t size, const void* data, SysAsyncBlock* block) {
  // Null data is accepted with size 0, which stores an empty item.
  if (size > kMaxItemBytes || (size > 0 && data == nullptr)) return kXamInvalidParameter;
  std::string text;
  uint64_t owner = 0;
  const uint32_t checked = CheckPath(user, path, true, &text, &owner);
  // The service takes its copy when the upload starts.
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> copy(bytes, bytes + size);
  // Moving the copy into the request avoids duplicating up to 1 MiB.
  return RunRequest(block, [=, copy = std::move(copy)]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("StorageUpload", 0);
    recorded.path = Wide(text);
    if (auto failure = TakeFailure("StorageUpload")) return recorded.status = *failure;
    if (checked != kXamSuccess) return recorded.status = checked;
    // An item already at this path is replaced; owner was matched to the signed-in user by
    // CheckPath.
    return recorded.status = S().store.PutItem(text, owner, copy) ? kXamSuccess : kOnlineStoreFailed;
  });
}

uint32_t Online_StartRequestWithBuffer(uint32_t user, const char16_t* path, uint32_t buffer_size, void* buffer,
                                       uint32_t result_size, void* result, SysAsyncBlock* block) {
  // The result record is required even for a size query, since that is where the size is returned.
  if (result == nullptr || result_size < sizeof(OnlineDownloadResult) || (buffer_size > 0 && buffer == nullptr))
    return kXamInvalidParameter;
  std::string text;
  uint64_t owner = 0;
  const uint32_t checked = CheckPath(user, path, false, &text, &owner);
  return RunRequest(block, [=]() -> uint32_t {
    std::lock_guard lock(S().mutex);
    RecordedCall& recorded = Record("StorageDownload", 0);
    recorded.path = Wide(text);
    if (auto failure = TakeFailure("StorageDownload")) return recorded.status = *failure;
    if (checked != kXamSuccess) return recorded.status = checked;
    const StoreCheck store;
    std::optional<std::vector<uint8_t>> item = S().store.GetItem(text);
    // Tested before the empty result, so that a store failure is not reported as a missing item.
    if (store.Failed()) return recorded.status = kOnlineStoreFailed;
    if (!item) return recorded.status = kOnlineItemNotFound;
    OnlineDownloadResult record;
    record.total_size = static_cast<uint32_t>(item->size());
    // Nothing is copied in part: a 5000-byte item with a 4096-byte buffer yields total_size 5000
    // and an error. A null buffer skips this and succeeds with the size alone.
    if (buffer != nullptr && buffer_size < item->size()) {
      std::memcpy(result, &record, sizeof(record));
      return recorded.status = kXamInsufficientBuffer;
    }
    if (buffer != nullptr) {
      std::memcpy(buffer, item->data(), item->size());
      record.bytes_read = record.total_size;
    }
    std::memcpy(result, &record, sizeof(record));
    return recorded.status = kXamSuccess;
  });
}

uint32_t Online_QueryPendingOperation(SysAsyncBlock* block, uint32_t* percent) {
  if (block == nullptr) return kXamInvalidParameter;
  uint32_t length = 0;
  // The false asks for the state without waiting.
  const uint32_t status = quor::kernel::GetOverlappedResult(block, &length, false);
  if (status == quor::kernel::kStatusIoIncomplete) {
    // The figure is held to 99 while the operation is pending, so 100 is shown only once it has
    // completed.
    if (percent != nullptr) {
      std::lock_guard lock(S().mutex);
      *percent = std::min<uint32_t>(S().transfer_percent, 99);
    }
    return kSysErrorIoPending;
  }
  // Completed does not mean succeeded: a failed request shows 100 too, and the outcome is in the
  // return value.
  if (percent != nullptr) *percent = 100;
  return Sys_GetOverlappedExtendedError(block);
}

namespace sdk::online {

std::optional<std::vector<uint8_t>> StoredItem(const std::u16string& path) {
  uint64_t owner = 0;
  const std::string text = ReadPath(path.c_str(), &owner);
  // A path ReadPath refuses looks the same to the caller as an item that does not exist.
  if (text.empty()) return std::nullopt;
  std::lock_guard lock(S().mutex);
  return S().store.GetItem(text);
}

bool PutStoredItem(const std::u16string& path, uint64_t owner, const std::vector<uint8_t>& data) {
  uint64_t path_owner = 0;
  const std::string text = ReadPath(path.c_str(), &path_owner);
  if (text.empty()) return false;
  std::lock_guard lock(S().mutex);
  // The owner stored is the one passed in, not the one read from the path.
  return S().store.PutItem(text, owner, data);
}

}  // namespace sdk::online
