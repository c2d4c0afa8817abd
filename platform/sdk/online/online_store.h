#pragma once
// The local online service's store: statistics rows of the leaderboard views with their columns,
// and per-user storage items, in one SQLite database. Every change is one transaction in a
// write-ahead journal synced at commit, so a crash mid-write leaves the store as before the change.
// Every statement binds its values; no SQL is built from text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct StoredColumn {
  uint16_t column_id = 0;
  uint8_t type = 0;
  int64_t value = 0;
};

struct StoredRow {
  uint64_t xuid = 0;
  std::string name;
  int64_t rating = 0;
  uint32_t rank = 0;  // 1 for the best; 0 when the user has no row
  std::vector<StoredColumn> columns;
};

class OnlineStore {
 public:
  OnlineStore() = default;
  ~OnlineStore();
  OnlineStore(const OnlineStore&) = delete;
  OnlineStore& operator=(const OnlineStore&) = delete;

  // Opens (creating) the database file, or an in-memory one for an empty path.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Replaces the user's row of the view.
  bool WriteRow(uint32_t view, const StoredRow& row);
  uint32_t TotalRows(uint32_t view);
  std::optional<StoredRow> ReadRow(uint32_t view, uint64_t xuid);
  // Rows ranked first_rank to first_rank + count - 1.
  std::vector<StoredRow> ReadRanks(uint32_t view, uint32_t first_rank, uint32_t count);

  bool PutItem(const std::string& path, uint64_t owner, const std::vector<uint8_t>& data);
  bool DeleteItem(const std::string& path);
  std::optional<std::vector<uint8_t>> GetItem(const std::string& path);

 private:
  class Statement;
  bool Exec(const char* sql);
  bool ReadColumns(uint32_t view, StoredRow* row);

  sqlite3* db_ = nullptr;
};
