#pragma once
// A game folder for one test: written by the archive builder into this process's search root, read
// through an ArchiveManager; faults are recorded instead of ending the process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "tests/support/archive_builder.h"
#include "tests/support/game_folder.h"

namespace data_test {

// One game folder per process, reached as the game reaches it: through the search root "game:", the
// game data folder (the first root decides); each test rewrites its files.
inline const std::string& Root() {
  static const std::string root =
      (std::filesystem::temp_directory_path() / ("orvandel-data-" + std::to_string(getpid()))).string();
  static const bool registered = [] {
    std::filesystem::create_directories(root);
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(root, error);
    });
    return true;
  }();
  (void)registered;
  test_support::UseGameFolder(root);
  return root;
}

inline void WriteRootFile(const std::string& name, const archive_builder::Bytes& bytes) {
  ASSERT_TRUE(archive_builder::WriteFile(Root() + "/" + name, bytes));
}

inline void RecordingQuit() {}

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all(Root());  // Root() also makes "game:" name it again
    std::filesystem::create_directories(Root());
    data_fault_control::ResetFaults();
    data_fault_control::SetQuitHandler(&RecordingQuit);
  }
  void TearDown() override { data_fault_control::SetQuitHandler(nullptr); }

  // Writes the builder's files and loads the index into a new manager.
  ArchiveManager& Load(const archive_builder::ArchiveBuilder& builder) {
    EXPECT_TRUE(builder.Write(Root()));
    return LoadWritten();
  }
  ArchiveManager& LoadWritten() {
    manager_ = std::make_unique<ArchiveManager>();
    manager_->LoadIndex();
    return *manager_;
  }

  static std::string Contents(const MemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.buffer()), static_cast<size_t>(stream.size()));
  }

  // The one fault reported, which must name `file` and contain `text`.
  static void ExpectFault(const std::string& file, const std::string& text) {
    EXPECT_EQ(data_fault_control::FaultCount(), 1) << data_fault_control::LastFault();
    const std::string fault = data_fault_control::LastFault();
    EXPECT_EQ(fault.rfind(file + ": ", 0), 0u) << fault;
    EXPECT_NE(fault.find(text), std::string::npos) << fault;
  }

  std::unique_ptr<ArchiveManager> manager_;
};

}  // namespace data_test
