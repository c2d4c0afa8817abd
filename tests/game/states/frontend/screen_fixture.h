#pragma once
// A manager that makes plain elements for every type but kUnknownType and records the commands it is
// handed, and streams over screen files written by the builders; faults are recorded, not fatal.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/states/frontend/screen.h"
#include "game/states/frontend/screen_manager.h"
#include "tests/support/screen_files.h"

namespace screen_test {

inline constexpr uint32_t kUnknownType = 999;

class TestManager : public ScreenManager {
 public:
  Screen* CreateScreen(uint32_t type, Screen* parent) override {
    if (type == kUnknownType) return nullptr;
    return new Screen(static_cast<int32_t>(type), this, parent);
  }
  bool HandleCommand(const uint32_t* words, int32_t count, Screen* issuer) override {
    handled.emplace_back(words, words + count);
    issuers.push_back(issuer);
    return ScreenManager::HandleCommand(words, count, issuer);
  }
  void OnScreenLoaded(Screen* element) override { announced.push_back(element); }

  std::vector<std::vector<uint32_t>> handled;
  std::vector<Screen*> issuers;
  std::vector<Screen*> announced;
};

inline void NoQuit() {}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_fault_control::ResetFaults();
    data_fault_control::SetQuitHandler(&NoQuit);
  }
  void TearDown() override { data_fault_control::SetQuitHandler(nullptr); }

  // A stream over the element's file, named "menu.scr" for fault reports.
  MemoryStream& StreamOf(const screen_files::Element& element) {
    files_.push_back(std::make_unique<archive_builder::Bytes>(screen_files::ElementBytes(element)));
    streams_.push_back(std::make_unique<MemoryStream>(kStreamRead, static_cast<int>(files_.back()->size()),
                                                      files_.back()->data()));
    streams_.back()->set_source_name("menu.scr");
    return *streams_.back();
  }
  std::unique_ptr<Screen> Load(const screen_files::Element& element, uint32_t argument = 0) {
    return std::unique_ptr<Screen>(manager_.CreateScreenFromStream(StreamOf(element), nullptr, argument));
  }

  TestManager manager_;
  std::vector<std::unique_ptr<archive_builder::Bytes>> files_;
  std::vector<std::unique_ptr<MemoryStream>> streams_;
};

}  // namespace screen_test
