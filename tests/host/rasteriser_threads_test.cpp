// The host gives Mesa's software rasteriser a thread count only where the player gave none.
#include "host/rasteriser_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

// Runs host::LimitRasteriserThreads once per case, with LP_NUM_THREADS set or removed beforehand,
// and compares the value it leaves.
TEST(RasteriserThreadsTest, ThePlayersOwnCountStaysAndNoneGivenBecomesTheCoresAtMostEight) {
  const char* was = std::getenv("LP_NUM_THREADS");
  // Copied into a string because later setenv and unsetenv calls can invalidate the pointer from
  // getenv.
  const std::optional<std::string> before = was ? std::optional<std::string>(was) : std::nullopt;
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  struct Case {
    const char* given;
    std::string expected;
  };
  // With 16 cores the first case expects "8", with 4 cores "4"; "12" stays above that limit.
  const Case cases[] = {{nullptr, std::to_string(std::min(cores, 8u))}, {"2", "2"}, {"0", "0"}, {"12", "12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "none");
    if (c.given) {
      setenv("LP_NUM_THREADS", c.given, 1);
    } else {
      unsetenv("LP_NUM_THREADS");
    }
    host::LimitRasteriserThreads();
    const char* now = std::getenv("LP_NUM_THREADS");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(std::string(now), c.expected);
  }
  if (before) {
    setenv("LP_NUM_THREADS", before->c_str(), 1);
  } else {
    unsetenv("LP_NUM_THREADS");
  }
}

}  // namespace
