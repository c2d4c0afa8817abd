/*
 * Keeps the console language and locale, achievements and profile settings in memory and serves
 * them to the title. Control functions fill one mutex-guarded object that the title's calls read,
 * and achievement writes change the same lists that enumerators are made from. An enumerator is
 * created first, then drained by repeated XamEnumerate calls until it reports no more entries, and
 * closed by its handle. Profile reads and achievement writes run at once without an overlapped
 * block, or inside a request with one.
 */
#include "platform/quor/kernel/user_settings.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "platform/quor/kernel/async_request.h"
#include "platform/quor/kernel/system_control.h"
#include "platform/quor/kernel/system_internal.h"
#include "platform/quor/kernel/xam.h"

namespace quor::kernel {
namespace {

constexpr Handle kFirstEnumeratorHandle = 0x50000000;
constexpr uint32_t kMaxSettings = 32;
constexpr uint32_t kMaxEnumerated = 256;

// A snapshot taken at creation: achievements set or earned later do not change an open enumerator.
struct Enumerator {
  std::vector<XamAchievementDetails> items;
  size_t next = 0;
  uint32_t per_call = 0;
};

struct Settings {
  std::mutex mutex;
  // ResetUserSettings repeats this default and the locale's, so a change here must be made there
  // too.
  uint32_t language = 1;
  uint32_t locale = 35;
  // Pairs of achievement id and earned flag, by user. List order matters: an enumerator's start is
  // an index into it, not an id.
  std::map<uint32_t, std::vector<std::pair<uint32_t, bool>>> achievements;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> profile;
  std::map<Handle, Enumerator> enumerators;
  // Not rewound by ResetUserSettings, so a handle from before a reset does not name an enumerator
  // made soon after it.
  Handle next = kFirstEnumeratorHandle;
  // Non-zero makes each achievement write fail with this status until it is set back to 0.
  uint32_t write_failure = 0;
  std::vector<std::pair<uint32_t, uint32_t>> written;
};

Settings& S() {
  static Settings settings;
  return settings;
}

}  // namespace

void SetConsoleLanguage(uint32_t language) {
  std::lock_guard lock(S().mutex);
  S().language = language;
}

void SetConsoleLocale(uint32_t locale) {
  std::lock_guard lock(S().mutex);
  S().locale = locale;
}

void SetAchievements(uint32_t user, std::vector<std::pair<uint32_t, bool>> achievements) {
  std::lock_guard lock(S().mutex);
  S().achievements[user] = std::move(achievements);
}

void FailAchievementWrites(uint32_t status) {
  std::lock_guard lock(S().mutex);
  S().write_failure = status;
}

std::vector<std::pair<uint32_t, uint32_t>> WrittenAchievements() {
  std::lock_guard lock(S().mutex);
  return S().written;
}

void SetProfileSetting(uint32_t user, uint32_t setting_id, uint32_t value) {
  std::lock_guard lock(S().mutex);
  S().profile[{user, setting_id}] = value;
}

bool CloseEnumerator(Handle enumerator) {
  std::lock_guard lock(S().mutex);
  return S().enumerators.erase(enumerator) > 0;
}

void ResetUserSettings() {
  std::lock_guard lock(S().mutex);
  S().language = 1;
  S().locale = 35;
  S().achievements.clear();
  S().profile.clear();
  S().enumerators.clear();
  S().write_failure = 0;
  S().written.clear();
}

}  // namespace quor::kernel

using namespace quor::kernel;

uint32_t XGetLanguage() {
  std::lock_guard lock(S().mutex);
  return S().language;
}

uint32_t XGetLocale() {
  std::lock_guard lock(S().mutex);
  return S().locale;
}

uint32_t XamUserCreateAchievementEnumerator(uint32_t /*title_id*/, uint32_t user, uint64_t /*xuid*/,
                                            uint32_t /*detail_flags*/, uint32_t start, uint32_t count,
                                            uint32_t* buffer_size, Handle* enumerator) {
  if (user >= kXamMaxUsers || count == 0 || count > kMaxEnumerated || buffer_size == nullptr || enumerator == nullptr)
    return kXamInvalidParameter;
  std::lock_guard lock(S().mutex);
  Enumerator made;
  // A user without a list gets an empty one, so creation still succeeds and the first XamEnumerate
  // returns kXamNoMoreFiles.
  const auto& all = S().achievements[user];
  // With four achievements, start 2 and count 5, the items are those at 2 and 3. The buffer size
  // still allows for five entries.
  for (size_t i = start; i < all.size() && made.items.size() < count; ++i) {
    XamAchievementDetails details;
    details.id = all[i].first;
    details.flags = all[i].second ? kXamAchievementAchieved : 0;
    made.items.push_back(details);
  }
  made.per_call = count;
  const Handle handle = S().next++;
  S().enumerators[handle] = std::move(made);
  *enumerator = handle;
  *buffer_size = count * static_cast<uint32_t>(sizeof(XamAchievementDetails));
  return kXamSuccess;
}

uint32_t XamEnumerate(Handle enumerator, uint32_t /*flags*/, void* buffer, uint32_t buffer_size,
                      uint32_t* items_returned, SysOverlapped* /*overlapped*/) {
  // Cleared before the checks, so a failing call reports zero items.
  if (items_returned != nullptr) *items_returned = 0;
  std::lock_guard lock(S().mutex);
  auto it = S().enumerators.find(enumerator);
  if (it == S().enumerators.end()) return kStatusInvalidHandle;
  Enumerator& e = it->second;
  // Comes before the buffer check, so a drained enumerator gives this status even for a null
  // buffer.
  if (e.next >= e.items.size()) return kXamNoMoreFiles;
  // Only whole entries count: at 16 bytes each, a 40-byte buffer has room for two.
  const size_t room = buffer != nullptr ? buffer_size / sizeof(XamAchievementDetails) : 0;
  if (room == 0) return kXamInsufficientBuffer;
  const size_t n = std::min({room, e.items.size() - e.next, size_t{e.per_call}});
  auto* out = static_cast<XamAchievementDetails*>(buffer);
  for (size_t i = 0; i < n; ++i) out[i] = e.items[e.next + i];
  // Moves on by what was copied, so entries that did not fit come with the next call.
  e.next += n;
  if (items_returned != nullptr) *items_returned = static_cast<uint32_t>(n);
  return kXamSuccess;
}

uint32_t XamUserReadProfileSettings(uint32_t /*title_id*/, uint32_t user, uint32_t setting_count,
                                    const uint32_t* setting_ids, uint32_t* results_size,
                                    XamProfileSettingResults* results, SysOverlapped* overlapped) {
  if (user >= kXamMaxUsers || setting_count == 0 || setting_count > kMaxSettings || setting_ids == nullptr ||
      results_size == nullptr)
    return kXamInvalidParameter;
  // The buffer holds the header followed directly by one record per setting.
  const uint32_t needed =
      static_cast<uint32_t>(sizeof(XamProfileSettingResults) + setting_count * sizeof(XamProfileSetting));
  if (results == nullptr || *results_size < needed) {
    *results_size = needed;
    return kXamInsufficientBuffer;
  }
  // The ids are copied because the request may outlive the caller's array. The results buffer is
  // not, and must stay valid until the request finishes.
  const std::vector<uint32_t> ids(setting_ids, setting_ids + setting_count);
  auto fill = [results, user, ids]() {
    // Locked inside the lambda, so a request reads the values current when it runs.
    std::lock_guard lock(S().mutex);
    auto* settings = reinterpret_cast<XamProfileSetting*>(results + 1);
    for (size_t i = 0; i < ids.size(); ++i) {
      // A setting with no stored value keeps this zeroed state, with source 0, and is still
      // counted in the results.
      settings[i] = XamProfileSetting{};
      settings[i].user = user;
      settings[i].setting_id = ids[i];
      auto it = S().profile.find({user, ids[i]});
      if (it != S().profile.end()) {
        settings[i].source = 1;
        settings[i].type = 1;
        settings[i].value = it->second;
      }
    }
    results->count = static_cast<uint32_t>(ids.size());
    results->settings = settings;
    return kXamSuccess;
  };
  if (overlapped == nullptr) return fill();
  StartRequest(kRequestProfile, overlapped, [fill](int, uint32_t* extended) {
    *extended = fill();
    return *extended;
  });
  return kXamIoPending;
}

uint32_t XamUserWriteAchievements(uint32_t count, const XamAchievementEntry* entries, SysOverlapped* overlapped) {
  if (count == 0 || count > kMaxEnumerated || entries == nullptr) return kXamInvalidParameter;
  // All entries are checked before the write starts, so one bad user rejects the call with nothing
  // earned.
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i].user >= kXamMaxUsers) return kXamInvalidParameter;
  const std::vector<XamAchievementEntry> list(entries, entries + count);
  auto write = [list]() {
    std::lock_guard lock(S().mutex);
    // Read when the write runs, so a failure set after the call can still affect a pending
    // request.
    if (S().write_failure != 0) return S().write_failure;
    for (const XamAchievementEntry& e : list) {
      // Logged even if the achievement was already earned, so repeated writes appear repeatedly.
      S().written.emplace_back(e.user, e.id);
      auto& earned = S().achievements[e.user];
      auto it = std::find_if(earned.begin(), earned.end(), [&e](const auto& a) { return a.first == e.id; });
      // An id missing from the user's list is added at its end as earned.
      if (it == earned.end()) {
        earned.emplace_back(e.id, true);
      } else {
        it->second = true;
      }
    }
    return kXamSuccess;
  };
  if (overlapped == nullptr) return write();
  StartRequest(kRequestProfile, overlapped, [write](int, uint32_t* extended) {
    *extended = write();
    return *extended;
  });
  return kXamIoPending;
}
