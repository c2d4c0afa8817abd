#include "platform/sdk/online/online_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/storage_folder.h"

namespace {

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
