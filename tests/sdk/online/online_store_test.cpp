#include "platform/sdk/online/online_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/quor/log_control.h"
#include "tests/support/storage_folder.h"

namespace {

namespace fs = std::filesystem;
namespace log_control = quor::log::control;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  if (!out) out.open(path, std::ios::binary | std::ios::out);
  out.seekp(at);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs SQL on the file through a connection of its own, as another program would.
void Outside(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A whole number the query gives, through a connection of its own.
int64_t OutsideValue(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* stmt = nullptr;
  int64_t value = -1;
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    value = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return value;
}

class DamagedStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { log_control::BeginCapture(); }
  void TearDown() override { log_control::EndCapture(); }
  // A store with 200 rows, closed: several pages of table and index.
  void Fill() {
    OnlineStore store;
    ASSERT_TRUE(store.Open(path_));
    for (uint32_t i = 0; i < 200; ++i)
      ASSERT_TRUE(store.WriteRow(2, StoredRow{5000 + i, "Player " + std::to_string(i), i, 0, {{1, 1, i}}}));
  }
  // Every page after the first (the header and schema) overwritten.
  void DamagePages() {
    const std::string bytes = ReadBytes(path_);
    ASSERT_GT(bytes.size(), 8192u);
    WriteBytes(path_, std::string(bytes.size() - 4096, '\x5A'), 4096);
  }
  // The store is kept as it was under `suffix`, the log says why, and a fresh store takes whole rows.
  void ExpectKeptAsideAndFresh(OnlineStore& store, const std::string& kept, const std::string& why = "is damaged",
                               const std::string& suffix = ".damaged") {
    EXPECT_TRUE(fs::exists(path_ + suffix));
    EXPECT_EQ(ReadBytes(path_ + suffix), kept) << "the store set aside is kept as it was";
    EXPECT_TRUE(log_control::Captured(why + "; it is kept as " + path_ + suffix + " and a fresh store is started"));
    EXPECT_EQ(store.TotalRows(2), 0u);
    EXPECT_TRUE(store.WriteRow(2, StoredRow{1, "New", 3, 0, {{4, 1, 40}}}));
    const std::optional<StoredRow> row = store.ReadRow(2, 1);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->rating, 3);
    ASSERT_EQ(row->columns.size(), 1u);
    EXPECT_EQ(row->columns[0].value, 40);
  }

  test_support::StorageFolder folder_;
  const std::string path_ = (fs::path(folder_.root()) / "online.db").string();
};

TEST_F(DamagedStoreTest, AStoreThatCannotBeOpenedSaysWhy) {
  // The folder itself: no database can be opened there, and nothing is damaged or moved.
  OnlineStore store;
  EXPECT_FALSE(store.Open(folder_.root()));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_TRUE(log_control::Captured("could not be opened: unable to open database file"));
  EXPECT_FALSE(fs::exists(folder_.root() + ".damaged"));
}

TEST_F(DamagedStoreTest, AFileThatIsNoDatabaseIsKeptAsideAndAFreshStoreStarts) {
  const std::string garbage(8192, '#');
  WriteBytes(path_, garbage);
  OnlineStore store;
  ASSERT_TRUE(store.Open(path_));
  ExpectKeptAsideAndFresh(store, garbage);
  EXPECT_TRUE(log_control::Captured("not a database"));
}

TEST_F(DamagedStoreTest, DamagedPagesFoundByTheCheckAtOpenAreKeptAside) {
  Fill();
  DamagePages();
  const std::string kept = ReadBytes(path_);
  OnlineStore store;
  ASSERT_TRUE(store.Open(path_));
  ExpectKeptAsideAndFresh(store, kept);
  // A second damaged store takes the next name.
  store.Close();
  WriteBytes(path_, std::string(8192, '#'));
  ASSERT_TRUE(store.Open(path_));
  EXPECT_TRUE(fs::exists(path_ + ".damaged2"));
}

// An index whose entries no longer match its table, on pages that are all well formed: a read through it
// would find the row without its columns.
TEST_F(DamagedStoreTest, AnIndexThatDisagreesWithItsTableIsFoundAtOpen) {
  constexpr uint64_t kXuid = 0x424242424242;  // six bytes in a record, easy to find
  {
    OnlineStore store;
    ASSERT_TRUE(store.Open(path_));
    ASSERT_TRUE(store.WriteRow(2, StoredRow{kXuid, "Indexed", 7, 0, {{1, 1, 10}, {2, 1, 20}, {3, 1, 30}}}));
  }
  const int64_t page_size = OutsideValue(path_, "PRAGMA page_size");
  const int64_t root = OutsideValue(
      path_, "SELECT rootpage FROM sqlite_schema WHERE tbl_name = 'stat_columns' AND type = 'index'");
  ASSERT_GT(page_size, 0);
  ASSERT_GT(root, 1);
  // Each of the index's three entries names another player.
  std::string bytes = ReadBytes(path_);
  const std::string key(6, '\x42');
  const size_t page = static_cast<size_t>((root - 1) * page_size);
  int changed = 0;
  for (size_t at = bytes.find(key, page); at != std::string::npos && at < page + page_size;
       at = bytes.find(key, at + 6), ++changed)
    bytes[at + 5] = '\x43';
  ASSERT_EQ(changed, 3);
  WriteBytes(path_, bytes);
  ASSERT_EQ(OutsideValue(path_, "SELECT quick_check = 'ok' FROM pragma_quick_check"), 1) << "no page is malformed";

  OnlineStore store;
  ASSERT_TRUE(store.Open(path_));
  EXPECT_TRUE(log_control::Captured("missing from index"));
  ExpectKeptAsideAndFresh(store, bytes);
}

// A store of another schema version, or whose tables lack a column, would refuse every write: it is set
// aside as one of another schema. One of the same shape written before the version was kept is kept.
TEST_F(DamagedStoreTest, AStoreOfAnotherSchemaIsKeptAsideAndAnOlderOneOfTheSameShapeIsKept) {
  struct Case {
    const char* outside;  // run on a store of one row
    const char* why;      // "" when the store is kept
  };
  const Case cases[] = {
      {"ALTER TABLE stat_columns DROP COLUMN type;", "holds tables of another shape than its schema version's"},
      {"ALTER TABLE stat_columns RENAME COLUMN type TO kind;", "holds tables of another shape than its schema version's"},
      {"ALTER TABLE stat_columns DROP COLUMN type; PRAGMA user_version = 0;",
       "holds tables of another shape than its schema version's"},
      {"CREATE TABLE extra (x INTEGER);", "holds tables of another shape than its schema version's"},
      {"PRAGMA user_version = 7;", "holds schema version 7, not 1"},
      {"PRAGMA user_version = 0;", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outside);
    fs::remove(path_ + ".other");
    fs::remove(path_);
    {
      OnlineStore store;
      ASSERT_TRUE(store.Open(path_));
      ASSERT_TRUE(store.WriteRow(2, StoredRow{9, "Kept", 5, 0, {{1, 1, 50}}}));
    }
    EXPECT_EQ(OutsideValue(path_, "PRAGMA user_version"), 1);
    Outside(path_, c.outside);
    const std::string kept = ReadBytes(path_);
    log_control::BeginCapture();
    OnlineStore store;
    ASSERT_TRUE(store.Open(path_));
    if (c.why[0] != '\0') {
      ExpectKeptAsideAndFresh(store, kept, c.why, ".other");
      EXPECT_FALSE(fs::exists(path_ + ".damaged"));
      continue;
    }
    EXPECT_FALSE(fs::exists(path_ + ".other"));
    const std::optional<StoredRow> row = store.ReadRow(2, 9);
    ASSERT_TRUE(row.has_value());
    ASSERT_EQ(row->columns.size(), 1u);
    EXPECT_EQ(row->columns[0].value, 50);
    store.Close();
    EXPECT_EQ(OutsideValue(path_, "PRAGMA user_version"), 1) << "it takes on the version";
  }
}

// A header SQLite reads but cannot use makes every open fail the same way: the store is kept aside, not left
// to fail at every run. A schema format number it does not read (bytes 44 to 47) is another schema; a
// write version newer than it writes (byte 18) leaves the database read-only, however writable the file.
TEST_F(DamagedStoreTest, AHeaderSqliteCannotUseIsKeptAsideAndAFreshStoreStarted) {
  struct Case {
    std::streamoff at;
    std::string bytes;
    const char* why;
    const char* suffix;
  };
  const Case cases[] = {
      {44, std::string("\0\0\0\x05", 4), "is of a file format this store does not read", ".other"},
      {18, std::string("\x03", 1), "cannot be read as a store (attempt to write a readonly database)", ".damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (const char* aside : {".other", ".damaged"}) fs::remove(path_ + aside);
    fs::remove(path_);
    Fill();
    Outside(path_, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;");
    WriteBytes(path_, c.bytes, c.at);
    const std::string kept = ReadBytes(path_);
    OnlineStore store;
    ASSERT_TRUE(store.Open(path_));
    ExpectKeptAsideAndFresh(store, kept, c.why, c.suffix);
  }
}

TEST_F(DamagedStoreTest, DamageMetLaterIsKeptAsideAndTheReadSaysItFailed) {
  Fill();
  OnlineStore store;
  ASSERT_TRUE(store.Open(path_));
  ASSERT_EQ(store.TotalRows(2), 200u);
  // Another program moves everything into the file, then the pages go bad under the open store.
  Outside(path_, "PRAGMA wal_checkpoint(TRUNCATE);");
  DamagePages();
  const std::string kept = ReadBytes(path_);
  const uint64_t failures = store.failure_count();
  const std::vector<StoredRow> page = store.ReadRanks(2, 1, 10);
  EXPECT_GT(store.failure_count(), failures) << "the read is not an empty page";
  EXPECT_TRUE(log_control::Captured("malformed"));
  ExpectKeptAsideAndFresh(store, kept);
}

// A writer killed in the middle of its writes leaves every write it saw committed, and a store
// that opens.
TEST(OnlineStore, AKilledWriterLosesNothingItCommitted) {
  test_support::StorageFolder folder;
  const std::string path = (std::filesystem::path(folder.root()) / "online.db").string();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    OnlineStore store;
    if (!store.Open(path)) _exit(2);
    for (uint32_t i = 0;; ++i) {
      StoredRow row{1000 + i, "Writer", static_cast<int64_t>(i), 0, {{1, 1, i}, {2, 1, i * 2}}};
      if (!store.WriteRow(2, row)) _exit(3);
      if (write(pipe_ends[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  close(pipe_ends[1]);
  uint32_t last = 0;
  for (int n = 0; n < 40; ++n) ASSERT_EQ(read(pipe_ends[0], &last, sizeof last), static_cast<ssize_t>(sizeof last));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipe_ends[0]);
  ASSERT_TRUE(WIFSIGNALED(status));

  OnlineStore store;
  ASSERT_TRUE(store.Open(path));
  EXPECT_GE(store.TotalRows(2), last + 1);
  for (uint32_t i = 0; i <= last; ++i) {
    const auto row = store.ReadRow(2, 1000 + i);
    ASSERT_TRUE(row.has_value()) << i;
    ASSERT_EQ(row->columns.size(), 2u) << i;
    EXPECT_EQ(row->columns[1].value, i * 2);
  }
}

}  // namespace
