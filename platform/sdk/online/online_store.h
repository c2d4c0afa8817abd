#pragma once
// The local online service's store: statistics rows of the leaderboard views with their columns,
// and per-user storage items, in one SQLite database. Every change is one transaction in a
// write-ahead journal synced at commit, so a crash mid-write leaves the store as before the change.
// Every statement binds its values; no SQL is built from text. Every failure is logged with SQLite's
// message and counted. A database found damaged (at open, by its full integrity check, or by any later
// statement) is kept aside under another name, said in the log, and a fresh store takes its place; so is one
// of another schema version or whose tables have another shape than its version's (the version is the
// database's user_version; a store of the same shape written before it was kept takes it on).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

  // Opens (creating) the database file, or an in-memory one for an empty path. A damaged file, or one of
  // another schema, is kept aside and a fresh one made; false when no store could be opened.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Replaces the user's row of the view.
  bool WriteRow(uint32_t view, const StoredRow& row);
  // Replaces each (view, row) pair's row, all in one transaction: all are stored, or none.
  bool WriteRows(const std::vector<std::pair<uint32_t, StoredRow>>& rows);
  uint32_t TotalRows(uint32_t view);
  std::optional<StoredRow> ReadRow(uint32_t view, uint64_t xuid);
  // Rows ranked first_rank to first_rank + count - 1.
  std::vector<StoredRow> ReadRanks(uint32_t view, uint32_t first_rank, uint32_t count);

  bool PutItem(const std::string& path, uint64_t owner, const std::vector<uint8_t>& data);
  bool DeleteItem(const std::string& path);
  std::optional<std::vector<uint8_t>> GetItem(const std::string& path);

  // How many SQLite calls have failed: a caller compares it around a read to tell "none" from a fault.
  uint64_t failure_count() const { return failures_; }

 private:
  class Statement;
  class Operation;
  // The database at the path (or in memory), its journal, integrity and schema checked.
  bool OpenDatabase();
  // Its journal, integrity and schema; false with the failure recorded (`last_code_`).
  bool CheckDatabase(const std::string& name);
  // Makes the schema in a fresh store, or checks the one it holds; false (the store to be set aside when
  // it is of another schema) when it cannot be used.
  bool PrepareSchema();
  bool Exec(const char* sql);
  // Logs a failed call, counts it and marks the store damaged for the codes that say so.
  void Fail(int code, const std::string& message);
  // Marks the store to be set aside when the operation ends, with why (said in the log) and the suffix
  // of the name it is kept under.
  void SetAsideOnRecovery(const std::string& why, const char* suffix);
  // After an operation found the store damaged or of another schema: keeps it aside, starts a fresh one.
  void Recover();
  bool WriteRowInTransaction(uint32_t view, const StoredRow& row);
  bool ReadColumns(uint32_t view, StoredRow* row);

  sqlite3* db_ = nullptr;
  std::string path_;
  uint64_t failures_ = 0;
  int last_code_ = 0;  // of the last failed call
  std::string last_message_;
  bool damaged_ = false;  // to be set aside
  std::string aside_why_;
  const char* aside_suffix_ = "";
};
