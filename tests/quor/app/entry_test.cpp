#include "platform/quor/app/entry.h"

#include <errno.h>
#include <gtest/gtest.h>

#include "platform/quor/log_control.h"

namespace quor::app::detail {
namespace {

TEST(Entry, CommandLineIsTheProcessOwn) {
  const CLIArgList args = GetWindowsCommandLine();
  EXPECT_EQ(args.program(), program_invocation_name);
  // gtest's own options are on this process's command line whenever a filter was given.
  const std::string filter = ::testing::GTEST_FLAG(filter);
  if (filter != "*") {
    ASSERT_TRUE(args.Find("gtest_filter").has_value());
    EXPECT_EQ(*args.Find("gtest_filter"), filter);
  }
}

TEST(Entry, FailureIsReportedWithANonZeroExitCode) {
  log::control::BeginCapture();
  EXPECT_NE(ReportEntryFailure("the disk is on fire"), 0);
  EXPECT_TRUE(log::control::Captured("the disk is on fire"));
  log::control::EndCapture();
}

}  // namespace
}  // namespace quor::app::detail
