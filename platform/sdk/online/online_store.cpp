#include "platform/sdk/online/online_store.h"

#include <sqlite3.h>

#include <utility>

#include "platform/quor/log.h"

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS stats (view INTEGER NOT NULL, xuid INTEGER NOT NULL, name TEXT NOT NULL,"
    " rating INTEGER NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (view, xuid));"
    "CREATE TABLE IF NOT EXISTS stat_columns (view INTEGER NOT NULL, xuid INTEGER NOT NULL,"
    " column_id INTEGER NOT NULL, type INTEGER NOT NULL, value INTEGER NOT NULL,"
    " PRIMARY KEY (view, xuid, column_id));"
    "CREATE TABLE IF NOT EXISTS items (path TEXT PRIMARY KEY, owner INTEGER NOT NULL, data BLOB NOT NULL);";

// Ties go to the row written first.
constexpr const char* kRankedRows =
    "SELECT xuid, name, rating, rnk FROM (SELECT xuid, name, rating,"
    " ROW_NUMBER() OVER (ORDER BY rating DESC, seq ASC) AS rnk FROM stats WHERE view = ?1)";

}  // namespace

// One prepared statement, finalised with its scope.
class OnlineStore::Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      quor::log::Write("online", quor::log::kError, "The online store could not prepare a statement: {}",
                       std::string(sqlite3_errmsg(db)));
      stmt_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int index, int64_t value) {
    if (stmt_ != nullptr) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& BindText(int index, const std::string& text) {
    if (stmt_ != nullptr) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int index, const std::vector<uint8_t>& data) {
    // An empty blob is still a blob, not NULL.
    static const uint8_t kEmpty = 0;
    if (stmt_ != nullptr)
      sqlite3_bind_blob(stmt_, index, data.empty() ? &kEmpty : data.data(), static_cast<int>(data.size()),
                        SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW or SQLITE_DONE; anything else is a failure.
  int Step() { return stmt_ != nullptr ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool Run() { return Step() == SQLITE_DONE; }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text),
                                         static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                           : std::string();
  }
  std::vector<uint8_t> Blob(int column) const {
    const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data != nullptr && size > 0 ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

OnlineStore::~OnlineStore() { Close(); }

bool OnlineStore::Open(const std::string& path) {
  Close();
  const std::string name = path.empty() ? ":memory:" : path;
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    quor::log::Write("online", quor::log::kError, "The online store {} could not be opened: {}", name,
                     std::string(db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"));
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") || !Exec(kSchema)) {
    Close();
    return false;
  }
  return true;
}

void OnlineStore::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool OnlineStore::Exec(const char* sql) {
  if (db_ == nullptr) return false;
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
  quor::log::Write("online", quor::log::kError, "The online store failed: {}", std::string(error != nullptr ? error : "?"));
  sqlite3_free(error);
  return false;
}

bool OnlineStore::WriteRow(uint32_t view, const StoredRow& row) {
  if (!Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement seq(db_, "SELECT COALESCE(MAX(seq), 0) + 1 FROM stats");
    ok = seq.Step() == SQLITE_ROW;
    const int64_t next = ok ? seq.Int(0) : 0;
    Statement put(db_, "INSERT OR REPLACE INTO stats (view, xuid, name, rating, seq) VALUES (?1, ?2, ?3, ?4, ?5)");
    ok = ok && put.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).BindText(3, row.name).Bind(4, row.rating)
                   .Bind(5, next).Run();
    Statement clear(db_, "DELETE FROM stat_columns WHERE view = ?1 AND xuid = ?2");
    ok = ok && clear.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).Run();
    for (const StoredColumn& column : row.columns) {
      if (!ok) break;
      Statement add(db_, "INSERT OR REPLACE INTO stat_columns (view, xuid, column_id, type, value)"
                         " VALUES (?1, ?2, ?3, ?4, ?5)");
      ok = add.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).Bind(3, column.column_id).Bind(4, column.type)
               .Bind(5, column.value).Run();
    }
  }
  if (!ok) {
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
}

uint32_t OnlineStore::TotalRows(uint32_t view) {
  if (db_ == nullptr) return 0;
  Statement count(db_, "SELECT COUNT(*) FROM stats WHERE view = ?1");
  return count.Bind(1, view).Step() == SQLITE_ROW ? static_cast<uint32_t>(count.Int(0)) : 0;
}

bool OnlineStore::ReadColumns(uint32_t view, StoredRow* row) {
  Statement columns(db_, "SELECT column_id, type, value FROM stat_columns WHERE view = ?1 AND xuid = ?2"
                         " ORDER BY column_id");
  columns.Bind(1, view).Bind(2, static_cast<int64_t>(row->xuid));
  int result;
  while ((result = columns.Step()) == SQLITE_ROW)
    row->columns.push_back(StoredColumn{static_cast<uint16_t>(columns.Int(0)), static_cast<uint8_t>(columns.Int(1)),
                                        columns.Int(2)});
  return result == SQLITE_DONE;
}

std::optional<StoredRow> OnlineStore::ReadRow(uint32_t view, uint64_t xuid) {
  if (db_ == nullptr) return std::nullopt;
  Statement find(db_, (std::string(kRankedRows) + " WHERE xuid = ?2").c_str());
  if (find.Bind(1, view).Bind(2, static_cast<int64_t>(xuid)).Step() != SQLITE_ROW) return std::nullopt;
  StoredRow row{static_cast<uint64_t>(find.Int(0)), find.Text(1), find.Int(2), static_cast<uint32_t>(find.Int(3)), {}};
  if (!ReadColumns(view, &row)) return std::nullopt;
  return row;
}

std::vector<StoredRow> OnlineStore::ReadRanks(uint32_t view, uint32_t first_rank, uint32_t count) {
  std::vector<StoredRow> rows;
  if (db_ == nullptr || count == 0) return rows;
  Statement page(db_, (std::string(kRankedRows) + " WHERE rnk BETWEEN ?2 AND ?3 ORDER BY rnk").c_str());
  page.Bind(1, view).Bind(2, first_rank).Bind(3, static_cast<int64_t>(first_rank) + count - 1);
  while (page.Step() == SQLITE_ROW)
    rows.push_back(StoredRow{static_cast<uint64_t>(page.Int(0)), page.Text(1), page.Int(2),
                             static_cast<uint32_t>(page.Int(3)), {}});
  for (StoredRow& row : rows) ReadColumns(view, &row);
  return rows;
}

bool OnlineStore::PutItem(const std::string& path, uint64_t owner, const std::vector<uint8_t>& data) {
  if (db_ == nullptr) return false;
  // One statement is one transaction: the old item stays until the new one is stored whole.
  Statement put(db_, "INSERT OR REPLACE INTO items (path, owner, data) VALUES (?1, ?2, ?3)");
  return put.BindText(1, path).Bind(2, static_cast<int64_t>(owner)).BindBlob(3, data).Run();
}

bool OnlineStore::DeleteItem(const std::string& path) {
  if (db_ == nullptr) return false;
  Statement remove(db_, "DELETE FROM items WHERE path = ?1");
  return remove.BindText(1, path).Run() && sqlite3_changes(db_) > 0;
}

std::optional<std::vector<uint8_t>> OnlineStore::GetItem(const std::string& path) {
  if (db_ == nullptr) return std::nullopt;
  Statement get(db_, "SELECT data FROM items WHERE path = ?1");
  if (get.BindText(1, path).Step() != SQLITE_ROW) return std::nullopt;
  return get.Blob(0);
}
