#pragma once
// A world over the sample world's level files in a started engine, and fakes for the entity classes that
// other areas build.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/world/collision_map.h"
#include "game/world/entity.h"
#include "game/world/entity_types.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "tests/game/render/model_engine.h"
#include "tests/support/level_files.h"

namespace world_test {

// Records what the level and the world call on it.
class RecordingEntity : public Entity {
 public:
  RecordingEntity(int32_t type_code, World* world) : Entity(type_code, world) {}
  bool Read(MemoryStream& stream) override {
    read_at = stream.Tell();
    return Entity::Read(stream);
  }
  void ResolveLinks() override {
    calls.push_back("resolve " + std::to_string(levelIndex));
    Entity::ResolveLinks();
  }
  void Update() override { calls.push_back("update"); }
  void Halt() override { calls.push_back("halt"); }
  void Interact(Entity* initiator) override { calls.push_back(std::string("interact ") + initiator->name); }
  void OnVisibilityChanged(Renderer* renderer) override {
    calls.push_back("visibility");
    Entity::OnVisibilityChanged(renderer);
  }
  void SyncRender(Renderer* renderer) override {
    calls.push_back("sync");
    Entity::SyncRender(renderer);
  }
  void OnRegionChanged(Entity* previous) override {
    calls.push_back(std::string("region from ") + (previous != nullptr ? previous->name : "none"));
  }
  void OnTouch(Entity* other) override { calls.push_back(std::string("touch ") + other->name); }
  void Activate(intptr_t a, intptr_t b, intptr_t c) override {
    calls.push_back("activate " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
  }

  int read_at = -1;
  std::vector<std::string> calls;
};

// The world's display, recording the hints it is asked to show.
class RecordingDisplay : public WorldDisplay {
 public:
  void ShowHint(int32_t message_id) override { hints.push_back(message_id); }
  void ShowScreen(int32_t, int32_t) override {}
  void ClearScreens() override {}
  uint8_t IsEmpty() override { return 1; }
  void SetShowCountdown(int32_t steps) override { countdown = steps; }
  std::vector<int32_t> hints;
  int32_t countdown = 0;
};

class WorldTest : public render_test::ModelEngineTest {
 protected:
  // The engine over the sample world's files and `more` (all in archive 7).
  void StartWorld(const std::function<void(archive_builder::ArchiveBuilder&)>& more = {}) {
    Start([&](archive_builder::ArchiveBuilder& b) {
      level_files::AddSampleWorld(b, 7);
      if (more) more(b);
    });
  }
  // A world over the description file, with the recording display in its holder.
  World& MakeWorld(const char* description = level_files::kSampleDescriptionName) {
    info_ = std::make_unique<LevelInfo>(Id(description));
    holder_.display = &display_;
    world_ = std::make_unique<World>(&holder_, info_.get(), progress_, nullptr);
    holder_.world = world_.get();
    return *world_;
  }
  // What the level construction does with the part files: every object, then the finish.
  bool LoadParts(World& world) {
    world.level = new Level(&world);
    bool ok = true;
    for (int32_t p = 0; p < world.levelInfo->partCount && ok; ++p) {
      const int32_t file = world.levelInfo->partFileIds[p];
      const int32_t count = static_cast<int32_t>(ReadFirstU32OfFile(file));
      for (int32_t i = 0; i < count && ok; ++i) ok = LoadLevelEntities(world.level, file, i);
    }
    world.level->FinishLoading();
    world.collisionMap->BuildIndices();
    return ok;
  }
  void TearDown() override {
    world_.reset();
    info_.reset();
    ResetEntityTypes();
    render_test::ModelEngineTest::TearDown();
  }

  WorldHolder holder_;
  RecordingDisplay display_;
  ProgressData* progress_ = nullptr;
  std::unique_ptr<LevelInfo> info_;
  std::unique_ptr<World> world_;
};

}  // namespace world_test
