#pragma once
// The engine started on a packed level for the background loader: textures, a level geometry, a map mesh and
// a model (all of archive 7), a text file of the language archive, a file of no preload kind, the weights
// file and the preload lists a test adds; the front end's level list answered through the loader's seam.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/framework/guest_data.h"
#include "game/services/background_loader.h"
#include "game/services/level_file_queries.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/region_files.h"

namespace loader_test {

using archive_builder::ArchiveBuilder;
using archive_builder::Bytes;

inline void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A count word, then the words.
inline Bytes CountedWords(uint32_t count, const std::vector<uint32_t>& words) {
  Bytes out;
  PutWord(out, count);
  for (uint32_t w : words) PutWord(out, w);
  return out;
}
inline Bytes Words(const std::vector<uint32_t>& words) {
  return CountedWords(static_cast<uint32_t>(words.size()), words);
}

// One triangle, no materials.
inline constexpr char kMapMeshText[] = R"(xof 0303txt 0032
Mesh Map {
 3;
 0.0;0.0;0.0;, 0.0;1.0;0.0;, 1.0;0.0;0.0;;
 1;
 3;0,1,2;;
}
)";

class Levels : public LevelFileQueries {
 public:
  bool HasLevelWithGeometryId(int32_t file_id) const override { return geometry.count(file_id) != 0; }
  bool HasEntryWithId(int32_t file_id) const override { return maps.count(file_id) != 0; }
  std::set<int32_t> geometry;
  std::set<int32_t> maps;
};

struct PackedLevel {
  int texture_a = -1, texture_b = -1, geometry = -1, map = -1, model = -1, text = -1, other = -1;
};

class LoaderTest : public render_test::ModelEngineTest {
 protected:
  using Weights = std::function<Bytes(const PackedLevel&)>;
  // Weights 10 for each texture, 30 for the geometry, 20 for the map and 40 for the model.
  static Bytes DefaultWeights(const PackedLevel& l) {
    return Words({static_cast<uint32_t>(l.texture_a), 10, static_cast<uint32_t>(l.texture_b), 10,
                  static_cast<uint32_t>(l.geometry), 30, static_cast<uint32_t>(l.map), 20,
                  static_cast<uint32_t>(l.model), 40});
  }

  // `more` adds further files (preload lists) once the level's ids are known.
  void StartLevel(const Weights& weights = DefaultWeights,
                  const std::function<void(ArchiveBuilder&, const PackedLevel&)>& more = {}) {
    Start([&](ArchiveBuilder& b) {
      region_files::FrameSpec floor;
      floor.name = "floor_";
      floor.mesh = true;
      floor.x1 = floor.y1 = 4;
      const std::string x = region_files::LevelXText({floor});
      b.Add("level.x", Bytes(x.begin(), x.end()), archive_builder::kStored, 7);
      level_.geometry = b.Add("level.m", model_files::DescriptorBytes("level.x", {}), archive_builder::kStored, 7);
      level_.texture_a = b.Add("a.dds", model_files::OpaqueDds(), archive_builder::kStored, 7);
      level_.map = b.Add("map.m", std::string(kMapMeshText), archive_builder::kStored, 7);
      for (const auto& [name, bytes] : model_files::SampleModelFiles())
        if (name == "sample.mdl") level_.model = b.Add("hero.m", bytes, archive_builder::kStored, 7);
      level_.texture_b = b.Add("b.dds", model_files::TranslucentDds(), archive_builder::kStored, 7);
      level_.text = b.Add("menu.strtab", archive_builder::TextFileBytes(std::vector<std::string>{"Start"}),
                          archive_builder::kStored, 0);
      level_.other = b.Add("notes.bin", std::string("notes"), archive_builder::kStored, 7);
      if (more) more(b, level_);
      if (weights) b.Add(guest_data::kPreloadWeightsFileName, weights(level_), archive_builder::kStored, 7);
    });
    levels_.geometry = {level_.geometry};
    levels_.maps = {level_.map};
    SetLevelFileQueries(&levels_);
  }

  BackgroundLoader& MakeLoader() {
    loader_ = std::make_unique<BackgroundLoader>();
    return *loader_;
  }

  void TearDown() override {
    loader_.reset();
    SetLevelFileQueries(nullptr);
    ModelEngineTest::TearDown();
  }

  // Polls `done` for up to ten seconds.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Starts the loader's current list and waits until the thread has worked through it.
  void RunToLoaded(BackgroundLoader& loader) {
    loader.Start();
    ASSERT_TRUE(WaitFor([&] { return loader.IsLoaded(); })) << "state " << loader.state();
  }

  uint32_t LoaderOwner() const { return Gfx_QueryThreadOwnership(renderer_->loaderDevice); }

  PackedLevel level_;
  Levels levels_;
  std::unique_ptr<BackgroundLoader> loader_;
};

}  // namespace loader_test
