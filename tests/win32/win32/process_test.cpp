/*
 * Starts the test host program through CreateProcessW and compares what the host recorded about
 * itself with what was passed in. The fixture points the host at a record file inside a temporary
 * folder, so a missing record shows that no host ran. Environment variables set before a start
 * choose the host's exit code, sleep or descriptor check. TearDown expects no open handles, so a
 * test that starts a host must close both its process and its thread handle.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32/win32.h"
#include "platform/win32/win32_control.h"
#include "tests/launcher/support/test_host.h"

namespace win32 {
namespace {

namespace fs = std::filesystem;
using orvandel_test::ScopedEnv;

std::wstring Wide(const fs::path& path) { return WideFromUtf8(path.native()).value(); }

class ProcessTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(control::OpenHandleCount(), 0); }
  fs::path record() const { return temp_.path() / "record"; }

  orvandel_test::TempFolder temp_;
  // Declared after temp_ because its value is built from temp_.path(), and members are initialised
  // in declaration order.
  ScopedEnv record_env_{"ORVANDEL_TEST_HOST_RECORD", (temp_.path() / "record").string()};
};

TEST_F(ProcessTest, ArgumentsArriveAsGivenInTheGivenFolder) {
  ScopedEnv exit_code("ORVANDEL_TEST_HOST_EXIT", "5");
  // Quotes, a trailing backslash, an empty argument, shell syntax and non-ASCII text each break a
  // different kind of careless quoting or conversion. A shell would run the touch and leave a file
  // "x" in the working folder.
  const std::vector<std::wstring> arguments = {L"host", L"a \"b\" c\\", L"", L"$(touch x); `y` *",
                                               L"\u00e9\u20ac"};
  ProcessInformation info;
  ASSERT_TRUE(CreateProcessW(Wide(ORVANDEL_TEST_HOST), arguments, Wide(temp_.path()), &info));
  EXPECT_NE(info.process, kNullHandle);
  EXPECT_NE(info.thread, kNullHandle);
  EXPECT_TRUE(CloseHandle(info.thread));
  EXPECT_EQ(WaitForSingleObject(info.process, kInfinite), kWaitObject0);
  Dword code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.process, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_TRUE(CloseHandle(info.process));
  // A second close of the same value must be refused, which shows that the first one really gave
  // the handle up.
  EXPECT_FALSE(CloseHandle(info.process));
  EXPECT_EQ(GetLastError(), kErrorInvalidHandle);

  const auto host = orvandel_test::ReadHostRecord(record());
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->directory, temp_.path().string());
  std::vector<std::string> expected;
  for (const auto& a : arguments) expected.push_back(Utf8FromWide(a).value());
  EXPECT_EQ(host->arguments, expected);
  EXPECT_FALSE(fs::exists(temp_.path() / "x"));  // no shell saw the arguments
}

TEST_F(ProcessTest, TimedWaitAndStillActive) {
  // The sleep keeps the host running while the zero wait and the exit code query below look at it.
  ScopedEnv sleep("ORVANDEL_TEST_HOST_SLEEP_MS", "300");
  const std::vector<std::wstring> arguments = {L"host"};
  ProcessInformation info;
  ASSERT_TRUE(CreateProcessW(Wide(ORVANDEL_TEST_HOST), arguments, L"", &info));
  CloseHandle(info.thread);
  EXPECT_EQ(WaitForSingleObject(info.process, 0), kWaitTimeout);
  Dword code = 0;
  EXPECT_TRUE(GetExitCodeProcess(info.process, &code));
  // Asking a running process for its code succeeds and yields this marker in place of an exit
  // code.
  EXPECT_EQ(code, kErrorStillActive);
  EXPECT_EQ(WaitForSingleObject(info.process, 20000), kWaitObject0);
  EXPECT_TRUE(GetExitCodeProcess(info.process, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.process);
}

TEST_F(ProcessTest, HandlesAreNotInherited) {
  // Deliberately without close-on-exec, and above the lowest free number, which the host's own
  // record file takes.
  const int low = open("/dev/null", O_RDONLY);
  ASSERT_GE(low, 3);
  // F_DUPFD picks the lowest free number from 50 up and leaves close-on-exec clear, so only the
  // start itself can keep the descriptor from the host.
  const int fd = fcntl(low, F_DUPFD, 50);
  close(low);
  ASSERT_GE(fd, 50);
  ScopedEnv check("ORVANDEL_TEST_HOST_CHECK_FD", std::to_string(fd));
  const std::vector<std::wstring> arguments = {L"host"};
  ProcessInformation info;
  ASSERT_TRUE(CreateProcessW(Wide(ORVANDEL_TEST_HOST), arguments, L"", &info));
  WaitForSingleObject(info.process, kInfinite);
  CloseHandle(info.thread);
  CloseHandle(info.process);
  close(fd);
  const auto host = orvandel_test::ReadHostRecord(record());
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->arguments.back(), "fd-closed");
}

TEST_F(ProcessTest, FailedStartsReportTheirErrorNumber) {
  orvandel_test::WriteFile(temp_.path() / "not-executable", "data");
  struct Case {
    fs::path program;
    fs::path directory;
    Dword error;
  };
  const Case cases[] = {
      {temp_.path() / "missing", "", kErrorFileNotFound},
      {temp_.path() / "not-executable", "", kErrorAccessDenied},
      {ORVANDEL_TEST_HOST, temp_.path() / "no-such-folder", kErrorFileNotFound},
  };
  for (const auto& c : cases) {
    const std::vector<std::wstring> arguments = {L"x"};
    ProcessInformation info;
    // Cleared in each round so that an error left by the previous case cannot satisfy the check.
    SetLastError(kErrorSuccess);
    EXPECT_FALSE(CreateProcessW(Wide(c.program), arguments, Wide(c.directory), &info)) << c.program;
    EXPECT_EQ(GetLastError(), c.error) << c.program;
    EXPECT_EQ(info.process, kNullHandle);
  }
  EXPECT_FALSE(fs::exists(record()));

  // The explicit length 3 keeps the embedded NUL. Passed on as a C string the argument would be
  // cut to "a", so the call has to refuse it.
  const std::vector<std::wstring> cut = {L"host", std::wstring(L"a\0b", 3)};
  ProcessInformation info;
  EXPECT_FALSE(CreateProcessW(Wide(ORVANDEL_TEST_HOST), cut, L"", &info));
  EXPECT_EQ(GetLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace win32
