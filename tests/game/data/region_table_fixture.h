#pragma once
// A region table over the level engine's files and a row of box solids.

#include <memory>
#include <string>
#include <vector>

#include "game/data/region_table.h"
#include "tests/game/data/box_solid.h"
#include "tests/game/data/level_engine.h"

namespace data_test {

class RegionTableTest : public LevelEngineTest {
 protected:
  struct Box {
    float x0, y0, x1, y1;
  };
  void SetSolids(const std::vector<Box>& boxes) {
    solids_.clear();
    pointers_.clear();
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      solids_.push_back(std::make_unique<BoxSolid>(static_cast<int32_t>(i), b.x0, b.y0, b.x1, b.y1));
      pointers_.push_back(solids_.back().get());
    }
    list_.count = static_cast<uint32_t>(pointers_.size());
    list_.solids = pointers_.data();
  }
  // A table over the geometry descriptor `geometry` and the region file `regions`, with the sample names file.
  RegionTable& LoadTable(const std::string& geometry, const std::string& regions,
                         const std::string& names = guest_data::kRegionNamesFileName) {
    table_ = std::make_unique<RegionTable>(Id(geometry.c_str()));
    table_->LoadNames(Id(names.c_str()));
    table_->collisionMap = &list_;
    load_result_ = table_->Load(Id(regions.c_str()), renderer_);
    return *table_;
  }
  void TearDown() override {
    table_.reset();
    LevelEngineTest::TearDown();
  }
  RegionRecord& Region(int i) { return table_->regions[i]; }

  std::vector<std::unique_ptr<BoxSolid>> solids_;
  std::vector<RegionSolid*> pointers_;
  CollisionSolidList list_;
  std::unique_ptr<RegionTable> table_;
  int32_t load_result_ = -1;
};

}  // namespace data_test
