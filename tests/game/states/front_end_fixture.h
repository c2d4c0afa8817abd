#pragma once
// A front end without an engine over a catalogue of plain level descriptions (ids 100 and up), its level
// order applied from rows, a storage manager of its own and a working progress record.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/services/progress_data.h"
#include "game/services/storage_manager.h"
#include "game/states/front_end_state.h"
#include "game/states/level_order.h"
#include "game/world/level_info.h"
#include "tests/support/level_order_files.h"

namespace front_end_test {

inline constexpr int32_t kFirstId = 100;
inline constexpr int kLevels = 8;

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_fault_control::SetQuitHandler([] {});
    data_fault_control::ResetFaults();
    for (int i = 0; i < kLevels; ++i) {
      state_.levels[i] = GameNew<LevelInfo>();
      state_.levels[i]->fileId = kFirstId + i;
      state_.levels[i]->geometryFileId = 200 + i;
      state_.levels[i]->mapMeshFileId = 300 + i;
    }
    state_.levelCount = kLevels;
    state_.storage = &storage_;
    state_.progress = GameNew<ProgressData>();
    state_.progress->slot = 0;
  }
  void TearDown() override { data_fault_control::SetQuitHandler(nullptr); }

  // The level order file of those rows read and applied; false after a fault.
  bool Apply(const std::vector<level_order_files::Row>& rows) {
    const archive_builder::Bytes bytes = level_order_files::LevelOrderBytes(rows);
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    stream.set_source_name("order.bin");
    LevelOrderRow read[kLevelOrderRows];
    if (!ReadLevelOrder(stream, read)) return false;
    return ApplyLevelOrder(
        read, [this](int32_t id) { return state_.FindLevel(id); }, state_.rowLevels, state_.rowAlternates, "order.bin");
  }
  LevelInfo* Level(int i) { return state_.levels[i]; }
  static int32_t Id(int i) { return kFirstId + i; }
  // Rows 0 to count - 1 finished in `steps` each.
  void Finish(int count, uint32_t steps) {
    for (int r = 0; r < count; ++r) state_.progress->SetStat(r, 0, steps);
  }

  StorageManager storage_;
  FrontEndState state_{nullptr, nullptr};
};

}  // namespace front_end_test
