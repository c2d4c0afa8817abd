#include "platform/sdk/online/online_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
  void ExpectKeptAsideAndFresh(OnlineStore& store, const std::string& kept) {
    EXPECT_TRUE(fs::exists(path_ + ".damaged"));
    EXPECT_EQ(ReadBytes(path_ + ".damaged"), kept) << "the damaged store is kept as it was";
    EXPECT_TRUE(log_control::Captured("is damaged; it is kept as " + path_ + ".damaged"));
    EXPECT_EQ(store.TotalRows(2), 0u);
    EXPECT_TRUE(store.WriteRow(2, StoredRow{1, "New", 3, 0, {}}));
    EXPECT_EQ(store.ReadRow(2, 1)->rating, 3);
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
