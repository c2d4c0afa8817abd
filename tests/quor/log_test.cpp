#include "platform/quor/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/quor/log_control.h"

namespace quor::log {
namespace {

TEST(LogTest, FormatsPlaceholdersInOrder) {
  EXPECT_EQ(FormatArgs("a {} b {} c", {"1", "2"}), "a 1 b 2 c");
  EXPECT_EQ(FormatArgs("{{}} {}", {"x"}), "{} x");
  EXPECT_EQ(FormatArgs("missing {}", {}), "missing ");
}

TEST(LogTest, LevelsGateWhatIsWritten) {
  LogCategory& category = Category("test-levels");
  category.SetMaxLevel(kInfo);
  EXPECT_TRUE(category.IsEnabled(kInfo));
  EXPECT_FALSE(category.IsEnabled(kDebug));
  control::BeginCapture();
  Write(category, kDebug, "hidden {}", 1);
  Write("test-levels", kWarning, "shown {} of {}", 2, "three");
  control::EndCapture();
  auto lines = control::CapturedLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "shown 2 of three");
  EXPECT_EQ(lines[0].category, "test-levels");
  EXPECT_EQ(&Category("test-levels"), &category);
}

}  // namespace
}  // namespace quor::log

namespace quor::log {
namespace {

// A thread still writing while the process exits (a title thread left running, or a display gone from
// under the window) must not touch a log that the exit has already destroyed.
TEST(LogDeathTest, AThreadWritingWhileTheProcessExitsIsSafe) {
  EXPECT_EXIT(
      {
        std::atomic<bool> writing{false};
        std::thread([&writing] {
          for (int i = 0;; ++i) {
            Write(i % 2 == 0 ? "late-a" : "late-b", kDebug, "still writing {}", i);
            writing.store(true);
          }
        }).detach();
        while (!writing.load()) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quor::log
