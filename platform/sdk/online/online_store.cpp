#include "platform/sdk/online/online_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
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
// The schema's version, kept in the database's user_version; 0 is a store written before it was kept.
constexpr int64_t kSchemaVersion = 1;

// The view's rows ranked, ties going to the row written first; the queries below are whole literals
// joined at compile time (g++ 12 warns falsely on a string built from a literal plus a literal at -O2).
#define RANKED_ROWS                                                  \
  "SELECT xuid, name, rating, rnk FROM (SELECT xuid, name, rating," \
  " ROW_NUMBER() OVER (ORDER BY rating DESC, seq ASC) AS rnk FROM stats WHERE view = ?1)"
constexpr const char* kRankedRowOfUser = RANKED_ROWS " WHERE xuid = ?2";
constexpr const char* kRankedPage = RANKED_ROWS " WHERE rnk BETWEEN ?2 AND ?3 ORDER BY rnk";
#undef RANKED_ROWS

constexpr const char* kDamagedSuffix = ".damaged";
constexpr const char* kOtherSchemaSuffix = ".other";
constexpr int kMostAsideNames = 1000;

// Whether a failed call says something of the database's contents, rather than of the moment: a lock, a
// full disk, a failed read or write, an interrupted call, a file the program may not write. (A database
// whose header asks for a newer writer is read-only however writable its file is.)
bool IsContentFault(int code, const std::string& path) {
  switch (code & 0xFF) {
    case SQLITE_READONLY:
      return code == SQLITE_READONLY && !path.empty() && access(path.c_str(), W_OK) == 0;
    case SQLITE_OK:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT:
    case SQLITE_AUTH:
      return false;
    default:
      return true;
  }
}

bool IsDamage(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Renames a database (and its journal) to the first free "<path><suffix>", "<path><suffix>2", ...; the name
// it took, or nothing when it could not be moved.
std::optional<std::string> SetAside(const std::string& path, const char* suffix) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int n = 1; n <= kMostAsideNames; ++n) {
    const std::string aside = path + suffix + (n == 1 ? std::string() : std::to_string(n));
    if (fs::exists(aside, ec) || fs::exists(aside + "-wal", ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) return std::nullopt;
    if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", aside + "-wal", ec);
    // The shared-memory index is rebuilt from the journal by whoever opens the copy.
    fs::remove(path + "-shm", ec);
    return aside;
  }
  return std::nullopt;
}

// Every table of the database with its columns (name, type, NOT NULL, place in the primary key), in one
// text; nothing when the schema could not be read.
std::optional<std::string> TableShape(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  const char* sql =
      "SELECT m.name, c.name, c.type, c.\"notnull\", c.pk FROM sqlite_schema AS m, pragma_table_info(m.name) AS c"
      " WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' ORDER BY m.name, c.cid";
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return std::nullopt;
  std::string shape;
  int step;
  while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
    for (int column = 0; column < 5; ++column) {
      const auto* text = sqlite3_column_text(stmt, column);
      shape += text != nullptr ? reinterpret_cast<const char*>(text) : "";
      shape += column < 4 ? ' ' : ';';
    }
  }
  sqlite3_finalize(stmt);
  if (step != SQLITE_DONE) return std::nullopt;
  return shape;
}

// The tables this build's schema makes, as TableShape gives them.
const std::string& SchemaShape() {
  static const std::string shape = [] {
    sqlite3* db = nullptr;
    std::optional<std::string> made;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK)
      made = TableShape(db);
    sqlite3_close(db);
    return made.value_or(std::string());
  }();
  return shape;
}

}  // namespace

// One prepared statement, finalised with its scope; a failure of its preparation or of a step is the
// store's failure.
class OnlineStore::Statement {
 public:
  Statement(OnlineStore* store, const char* sql) : store_(store) {
    const int code = store->db_ != nullptr ? sqlite3_prepare_v2(store->db_, sql, -1, &stmt_, nullptr) : SQLITE_MISUSE;
    if (code != SQLITE_OK) {
      store->Fail(code, store->db_ != nullptr ? sqlite3_errmsg(store->db_) : "the store is not open");
      sqlite3_finalize(stmt_);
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
  // SQLITE_ROW or SQLITE_DONE; anything else is a failure (logged, counted).
  int Step() {
    if (stmt_ == nullptr) return SQLITE_ERROR;
    const int code = sqlite3_step(stmt_);
    if (code != SQLITE_ROW && code != SQLITE_DONE) store_->Fail(code, sqlite3_errmsg(store_->db_));
    return code;
  }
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
  OnlineStore* store_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Spans one public operation: declared before its statements, it ends after them, and a store found
// damaged meanwhile is replaced only once nothing of the old database is in use.
class OnlineStore::Operation {
 public:
  explicit Operation(OnlineStore* store) : store_(store) {}
  ~Operation() {
    if (store_->damaged_) store_->Recover();
  }
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

 private:
  OnlineStore* store_;
};

OnlineStore::~OnlineStore() { Close(); }

bool OnlineStore::Open(const std::string& path) {
  Close();
  path_ = path;
  damaged_ = false;
  if (OpenDatabase()) return true;
  if (!damaged_) {
    Close();
    return false;
  }
  Recover();
  return IsOpen();
}

bool OnlineStore::OpenDatabase() {
  const std::string name = path_.empty() ? ":memory:" : path_;
  const int code =
      sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (code != SQLITE_OK) {
    Fail(code, "the store " + name + " could not be opened: " + (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"));
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  if (CheckDatabase(name)) return true;
  // A file whose checks fail for what it holds rather than for the moment (a lock, a full disk, a failed
  // read) would fail them at every open: it is kept aside like a damaged one. A schema format this SQLite
  // does not read is a store of another schema.
  if (!damaged_ && IsContentFault(last_code_, path_)) {
    if ((last_code_ & 0xFF) == SQLITE_ERROR && last_message_ == "unsupported file format")
      SetAsideOnRecovery("is of a file format this store does not read", kOtherSchemaSuffix);
    else
      SetAsideOnRecovery("cannot be read as a store (" + last_message_ + ")", kDamagedSuffix);
  }
  return false;
}

bool OnlineStore::CheckDatabase(const std::string& name) {
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL")) return false;
  // Damaged pages show only when they are read, and an index can disagree with its table on well-formed
  // pages: the whole file is checked once, at the start, indexes against their tables (the store is small).
  {
    Statement check(this, "PRAGMA integrity_check(4)");
    std::string verdict;
    int step;
    while ((step = check.Step()) == SQLITE_ROW) verdict += (verdict.empty() ? "" : "; ") + check.Text(0);
    if (step != SQLITE_DONE) return false;
    if (verdict != "ok") {
      Fail(SQLITE_CORRUPT, "the integrity check of " + name + " found: " + verdict);
      return false;
    }
  }
  return PrepareSchema();
}

bool OnlineStore::PrepareSchema() {
  // One write transaction: a second program opening a fresh store at the same time waits, then finds it made.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  auto refuse = [&](const std::string& why) {
    Exec("ROLLBACK");
    SetAsideOnRecovery(why, kOtherSchemaSuffix);
    return false;
  };
  std::optional<int64_t> version;
  {
    Statement version_of(this, "PRAGMA user_version");
    if (version_of.Step() == SQLITE_ROW) version = version_of.Int(0);
  }
  const std::optional<std::string> shape = version ? TableShape(db_) : std::nullopt;
  if (!shape) {
    // The failure is logged already when the version could not be read.
    if (version) Fail(sqlite3_errcode(db_), sqlite3_errmsg(db_));
    Exec("ROLLBACK");
    return false;
  }
  const bool fresh = *version == 0 && shape->empty();
  if (*version != 0 && *version != kSchemaVersion) {
    return refuse("holds schema version " + std::to_string(*version) + ", not " + std::to_string(kSchemaVersion));
  }
  if (!fresh && *shape != SchemaShape()) return refuse("holds tables of another shape than its schema version's");
  // A fresh store is made; one written before the version was kept (of the same shape) takes it on.
  if ((fresh && !Exec(kSchema)) ||
      (*version != kSchemaVersion && !Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str()))) {
    Exec("ROLLBACK");
    return false;
  }
  return Exec("COMMIT");
}

void OnlineStore::Close() {
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

void OnlineStore::Fail(int code, const std::string& message) {
  ++failures_;
  last_code_ = code;
  last_message_ = message;
  quor::log::Write("online", quor::log::kError, "The online store failed ({}): {}", code, message);
  if (IsDamage(code)) SetAsideOnRecovery("is damaged", kDamagedSuffix);
}

void OnlineStore::SetAsideOnRecovery(const std::string& why, const char* suffix) {
  // The first reason found is the one told.
  if (damaged_) return;
  damaged_ = true;
  aside_why_ = why;
  aside_suffix_ = suffix;
}

void OnlineStore::Recover() {
  damaged_ = false;
  Close();
  if (path_.empty()) {
    quor::log::Write("online", quor::log::kWarning, "The online store in memory {}; a fresh one is started.",
                     aside_why_);
  } else if (const std::optional<std::string> aside = SetAside(path_, aside_suffix_)) {
    quor::log::Write("online", quor::log::kWarning, "The online store {} {}; it is kept as {} and a fresh store is started.",
                     path_, aside_why_, *aside);
  } else {
    // Opening the same file again would fail again: this run keeps its results in memory.
    quor::log::Write("online", quor::log::kError,
                     "The online store {} {} and could not be moved aside; results are kept in memory.", path_,
                     aside_why_);
    path_.clear();
  }
  if (OpenDatabase()) return;
  Close();
  damaged_ = false;
}

bool OnlineStore::Exec(const char* sql) {
  if (db_ == nullptr) return false;
  char* error = nullptr;
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
  if (code == SQLITE_OK) return true;
  Fail(code, error != nullptr ? error : sqlite3_errmsg(db_));
  sqlite3_free(error);
  return false;
}

bool OnlineStore::WriteRow(uint32_t view, const StoredRow& row) { return WriteRows({{view, row}}); }

bool OnlineStore::WriteRows(const std::vector<std::pair<uint32_t, StoredRow>>& rows) {
  Operation operation(this);
  if (db_ == nullptr || !Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  for (const auto& [view, row] : rows) {
    ok = WriteRowInTransaction(view, row);
    if (!ok) break;
  }
  if (ok && Exec("COMMIT")) return true;
  // A failed statement or commit leaves the transaction open: nothing of it is kept.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) Exec("ROLLBACK");
  return false;
}

bool OnlineStore::WriteRowInTransaction(uint32_t view, const StoredRow& row) {
  Statement seq(this, "SELECT COALESCE(MAX(seq), 0) + 1 FROM stats");
  if (seq.Step() != SQLITE_ROW) return false;
  const int64_t next = seq.Int(0);
  Statement put(this, "INSERT OR REPLACE INTO stats (view, xuid, name, rating, seq) VALUES (?1, ?2, ?3, ?4, ?5)");
  if (!put.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).BindText(3, row.name).Bind(4, row.rating)
           .Bind(5, next).Run())
    return false;
  Statement clear(this, "DELETE FROM stat_columns WHERE view = ?1 AND xuid = ?2");
  if (!clear.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).Run()) return false;
  for (const StoredColumn& column : row.columns) {
    Statement add(this, "INSERT OR REPLACE INTO stat_columns (view, xuid, column_id, type, value)"
                        " VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!add.Bind(1, view).Bind(2, static_cast<int64_t>(row.xuid)).Bind(3, column.column_id).Bind(4, column.type)
             .Bind(5, column.value).Run())
      return false;
  }
  return true;
}

uint32_t OnlineStore::TotalRows(uint32_t view) {
  Operation operation(this);
  if (db_ == nullptr) return 0;
  Statement count(this, "SELECT COUNT(*) FROM stats WHERE view = ?1");
  return count.Bind(1, view).Step() == SQLITE_ROW ? static_cast<uint32_t>(count.Int(0)) : 0;
}

bool OnlineStore::ReadColumns(uint32_t view, StoredRow* row) {
  Statement columns(this, "SELECT column_id, type, value FROM stat_columns WHERE view = ?1 AND xuid = ?2"
                          " ORDER BY column_id");
  columns.Bind(1, view).Bind(2, static_cast<int64_t>(row->xuid));
  int result;
  while ((result = columns.Step()) == SQLITE_ROW)
    row->columns.push_back(StoredColumn{static_cast<uint16_t>(columns.Int(0)), static_cast<uint8_t>(columns.Int(1)),
                                        columns.Int(2)});
  return result == SQLITE_DONE;
}

std::optional<StoredRow> OnlineStore::ReadRow(uint32_t view, uint64_t xuid) {
  Operation operation(this);
  if (db_ == nullptr) return std::nullopt;
  Statement find(this, kRankedRowOfUser);
  if (find.Bind(1, view).Bind(2, static_cast<int64_t>(xuid)).Step() != SQLITE_ROW) return std::nullopt;
  StoredRow row{static_cast<uint64_t>(find.Int(0)), find.Text(1), find.Int(2), static_cast<uint32_t>(find.Int(3)), {}};
  if (!ReadColumns(view, &row)) return std::nullopt;
  return row;
}

std::vector<StoredRow> OnlineStore::ReadRanks(uint32_t view, uint32_t first_rank, uint32_t count) {
  Operation operation(this);
  std::vector<StoredRow> rows;
  if (db_ == nullptr || count == 0) return rows;
  {
    Statement page(this, kRankedPage);
    page.Bind(1, view).Bind(2, first_rank).Bind(3, static_cast<int64_t>(first_rank) + count - 1);
    while (page.Step() == SQLITE_ROW)
      rows.push_back(StoredRow{static_cast<uint64_t>(page.Int(0)), page.Text(1), page.Int(2),
                               static_cast<uint32_t>(page.Int(3)), {}});
  }
  for (StoredRow& row : rows)
    if (!ReadColumns(view, &row)) break;
  return rows;
}

bool OnlineStore::PutItem(const std::string& path, uint64_t owner, const std::vector<uint8_t>& data) {
  Operation operation(this);
  if (db_ == nullptr) return false;
  // One statement is one transaction: the old item stays until the new one is stored whole.
  Statement put(this, "INSERT OR REPLACE INTO items (path, owner, data) VALUES (?1, ?2, ?3)");
  return put.BindText(1, path).Bind(2, static_cast<int64_t>(owner)).BindBlob(3, data).Run();
}

bool OnlineStore::DeleteItem(const std::string& path) {
  Operation operation(this);
  if (db_ == nullptr) return false;
  Statement remove(this, "DELETE FROM items WHERE path = ?1");
  return remove.BindText(1, path).Run() && sqlite3_changes(db_) > 0;
}

std::optional<std::vector<uint8_t>> OnlineStore::GetItem(const std::string& path) {
  Operation operation(this);
  if (db_ == nullptr) return std::nullopt;
  Statement get(this, "SELECT data FROM items WHERE path = ?1");
  if (get.BindText(1, path).Step() != SQLITE_ROW) return std::nullopt;
  return get.Blob(0);
}
