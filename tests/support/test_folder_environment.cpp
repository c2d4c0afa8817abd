// Each test program runs in a folder of its own, made when its tests start and removed when they end,
// so that what a test writes under a relative path (the player's data folder "profile", which holds the
// local online service's database) never lands in the checkout or the build, nor outlives the run.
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

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new TestFolderEnvironment);

}  // namespace
