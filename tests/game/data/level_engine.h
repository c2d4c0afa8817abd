#pragma once
// The engine started with the renderer's files, the sample model's and the sample level's (archive 7).

#include <functional>

#include "game/data/level_geometry_record.h"
#include "game/framework/guest_data.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/region_files.h"

namespace data_test {

class LevelEngineTest : public render_test::ModelEngineTest {
 protected:
  void StartLevel(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    Start([&](archive_builder::ArchiveBuilder& b) {
      region_files::AddSampleLevel(b, 7);
      if (more) more(b);
    });
  }
  // A descriptor "name.lvg" naming "name.x" with these frames.
  static void AddGeometry(archive_builder::ArchiveBuilder& b, const std::string& name,
                          const std::vector<region_files::FrameSpec>& frames) {
    const std::string x = region_files::LevelXText(frames);
    b.Add(name + ".x", archive_builder::Bytes(x.begin(), x.end()), archive_builder::kStored, 7);
    b.Add(name + ".lvg", model_files::DescriptorBytes(name + ".x", {}), archive_builder::kStored, 7);
  }
  LevelGeometryRecord* AcquireGeometry(const char* name) {
    return LevelGeometryCache::Acquire(manager_, Id(name), __FILE__, __LINE__, renderer_);
  }
};

}  // namespace data_test
