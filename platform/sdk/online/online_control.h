#pragma once
// Test control of the local online service: friends, leaderboard rows, stored items, what the
// service was asked (recorded calls), failures and stalls of its requests, transfer progress.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdk/online/online.h"
#include "platform/sdk/online/online_store.h"

namespace sdk::online {

// The database file Online_Startup opens, under the user data root; "" (a store in memory) without one.
std::string StorePath();

void SetFriends(uint32_t user, std::vector<std::pair<uint64_t, std::string>> friends);
// Writes a row straight into the store (the service must be started).
bool SetLeaderboardRow(uint32_t view, const StoredRow& row);
std::optional<StoredRow> LeaderboardRow(uint32_t view, uint64_t xuid);
std::optional<std::vector<uint8_t>> StoredItem(const std::u16string& path);
bool PutStoredItem(const std::u16string& path, uint64_t owner, const std::vector<uint8_t>& data);

struct RecordedView {
  uint32_t view_id = 0;
  std::vector<SysUserProperty> properties;
};
struct RecordedCall {
  std::string call;  // "SessionCreate", "SessionJoin", …, "ReadStats", "StorageUpload", …
  uint32_t message = 0;
  SysHandle session = 0;
  std::vector<uint64_t> xuids;
  std::vector<RecordedView> views;
  std::u16string path;
  uint32_t status = 0;
};
std::vector<RecordedCall> RecordedCalls();
void ClearRecordedCalls();

// The next call of that name answers `status` (at once, or through its block).
void FailNextCall(const std::string& call, uint32_t status);
// The next call of that name (with a block or without) waits as it begins until ReleaseHeldCalls, the
// service answering other calls meanwhile; HeldCalls counts the calls waiting.
void HoldNextCall(const std::string& call);
void ReleaseHeldCalls();
size_t HeldCalls();
// Stalled requests stay pending until CompleteRequests (or a cancel).
void StallRequests(bool stall);
void CompleteRequests();
size_t PendingRequests();
// What Online_QueryPendingOperation reports for a transfer still running.
void SetTransferPercent(uint32_t percent);

// Closes the store and forgets sessions, enumerators, friends, records, faults, holds and stalls.
void ResetOnline();

}  // namespace sdk::online
