// Each test program runs in a folder of its own, made when its tests start and removed when they end,
// so that what a test writes under a relative path (the player's data folder "profile", which holds the
// local online service's database) never lands in the checkout or the build, nor outlives the run.
// The software rasteriser draws on the test's own thread: its worker threads keep blocks of dynamic
// thread-local storage that the leak checker's exit-time scan can trip over once the media libraries
// are loaded too. Its shader cache is off for the same reason: on a machine where the cache is still
// cold, the cache's own thread is writing new entries when the program exits.
// Without a session bus, the message-bus library that SDL's audio and video start-up use would start one
// by forking this many-threaded process, and a sanitizer's lock held by another thread at that moment
// leaves the child spinning for ever: the bus is turned off instead (a bus the caller has stays).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

class TestFolderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::error_code error;
    previous_ = std::filesystem::current_path(error);
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("orvandel-test-" + std::to_string(getpid()) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("cannot make the test folder");
      std::abort();
    }
    folder_ = pattern;
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::current_path(previous_, error);
    std::filesystem::remove_all(folder_, error);
  }

 private:
  std::filesystem::path previous_;
  std::filesystem::path folder_;
};

// Before any test makes a drawing context; a value set by the caller stays.
[[maybe_unused]] const int kRasteriserThreads = setenv("LP_NUM_THREADS", "0", 0);
[[maybe_unused]] const int kNoShaderCache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
[[maybe_unused]] const int kNoBusStart = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestFolderEnvironment);

}  // namespace
