// The sample game's levels as its files give them: each level loaded through its own preload list has
// every model its objects and characters use and its level geometry prepared for the main device, and in
// play the scene files them into its draw lists and the device's frame holds their draws.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_fault_control.h"
#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/data/region_record.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/mesh_container.h"
#include "game/render/model/drawn_model.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "game/character/character.h"
#include "game/render/scene/scene_renderer.h"
#include "platform/quor/kernel/xam_control.h"
#include "game/services/background_loader.h"
#include "game/states/front_end_state.h"
#include "game/states/gameplay_state.h"
#include "game/states/title_state.h"
#include "game/states/top_state_manager.h"
#include "game/world/level_info.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/xam_user_control.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/character_files.h"
#include "tests/support/engine_driver.h"
#include "tests/support/game_folder.h"
#include "tests/support/level_files.h"
#include "tests/support/object_files.h"
#include "tests/support/world_files.h"
#include "tools/sample_keep.h"

namespace {

using engine_driver::CurrentState;
using engine_driver::FrontEndScreen;
using engine_driver::Press;
using engine_driver::RunFrames;
using engine_driver::RunUntil;
using engine_driver::RunUntilThreadDone;
using engine_driver::StartPlay;
using engine_driver::TopName;
using engine_driver::WorldInPlay;

using engine_driver::kPadA;
using engine_driver::kPadStart;

using Buffers = std::set<const GfxVertexBuffer*>;

void AddBuffers(const Frame* frame, Buffers* out) {
  for (; frame != nullptr; frame = frame->Sibling()) {
    for (const MeshContainer* c = frame->FirstContainer(); c != nullptr; c = c->Next())
      if (c->Mesh() != nullptr && c->Mesh()->vertex_buffer() != nullptr) out->insert(c->Mesh()->vertex_buffer());
    AddBuffers(frame->FirstChild(), out);
  }
}

// What a world's scene holds: the names of the models its drawables show, the vertex buffers of those
// models (with the model's name) and of the level geometry's region meshes.
struct SceneContents {
  std::set<std::string> models;
  std::map<const GfxVertexBuffer*, std::string> modelBuffers;
  Buffers geometryBuffers;
  int regionMeshes = 0;
};

// Every model of the scene and every region mesh of the level, each checked to be prepared for drawing.
SceneContents CheckPrepared(World* world) {
  SceneContents contents;
  SceneRenderer* scene = world->GetDrawList();
  ArchiveManager* archives = GetArchiveManager();
  for (int32_t i = 0; i < scene->drawableCount; ++i) {
    if (const ModelResource* model = DrawnModel(scene->drawables[i])) {
      const std::string name = archives->GetFileName(model->file_id);
      EXPECT_EQ(model->prepared, 1) << name;
      EXPECT_TRUE(model->hasOpaque != 0 || model->hasTranslucent != 0) << name;
      contents.models.insert(name);
      Buffers buffers;
      AddBuffers(model->frameRoot, &buffers);
      for (const GfxVertexBuffer* b : buffers) contents.modelBuffers[b] = name;
    }
  }
  // The level geometry's meshes, placed in the regions.
  for (int32_t r = 0; world->regionTable != nullptr && r < world->regionTable->regionCount; ++r) {
    const RegionRecord& region = world->regionTable->regions[r];
    for (int32_t m = 0; m < region.meshCount; ++m) {
      const LevelMeshContainer* c = region.meshes[m].container;
      if (c == nullptr) continue;
      ++contents.regionMeshes;
      EXPECT_TRUE(c->opaquePass != 0 || c->translucentPass != 0) << c->name;
      if (c->Mesh() != nullptr) contents.geometryBuffers.insert(c->Mesh()->vertex_buffer());
    }
  }
  const int32_t geometry_id = world->regionTable != nullptr ? world->regionTable->geometryFileId : -1;
  auto* geometry = dynamic_cast<LevelGeometryRecord*>(archives->FindRecord(geometry_id));
  EXPECT_TRUE(geometry != nullptr && geometry->prepared == 1) << "the level geometry, file " << geometry_id;
  return contents;
}

bool SaidNotPreloaded() {
  for (const auto& line : quor::log::control::CapturedLines())
    if (line.text.find("is not in the preload list") != std::string::npos) return true;
  return false;
}

class SampleLevelDrawTest : public data_test::GameFolderTest {
 protected:
  void SetUp() override {
    data_test::GameFolderTest::SetUp();
    ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
    engine_driver::BeginConsole();
    quor::kernel::SignInLocalProfile("Player");
    quor::log::control::BeginCapture();
  }
  void TearDown() override {
    quor::log::control::EndCapture();
    engine_driver::EndConsole();
    data_test::GameFolderTest::TearDown();
  }
  // The level of `description` loaded by the gameplay state before the title has run, through a loader
  // given to the title (which deletes it): its built list, which preloads every file of a preload kind, never
  // ran, so what is prepared is what the level's own list named. `before` runs once the engine is up.
  World* LoadBeforeTheTitle(const char* description, const std::function<void()>& before = {}) {
    GameplayState* play = GetGameplayState();
    TitleState* title = GetTitleState();
    if (play == nullptr || title == nullptr || title->loader != nullptr) return nullptr;
    title->loader = GameNew<BackgroundLoader>();
    if (before) before();
    // The world keeps its level's record.
    level_ = std::make_unique<LevelInfo>(GetArchiveManager()->FindFile(description));
    play->StartLoading(level_.get(), nullptr);
    play->FinishLoading();
    return play->IsWorldReady() ? play->activeHolder->world : nullptr;
  }

  std::unique_ptr<LevelInfo> level_;
};

// Each level alone, loaded before the title has run: every model and the geometry it shows are prepared.
TEST_F(SampleLevelDrawTest, EachLevelsPreloadListPreparesEveryModelAndTheGeometryItShows) {
  struct Case {
    const char* description;
    std::vector<std::string> models;  // among those its scene shows
  };
  const std::string gate = guest_data::kReflectionGateModelName;
  const std::vector<Case> cases = {
      {level_files::kSampleDescriptionName, {object_files::kSlabModelName, object_files::kTrapModelName, gate}},
      {world_files::kSampleRunDescriptionName,
       {character_files::kActorModelName, object_files::kBlockModelName, object_files::kShotModelName,
        object_files::kPickupModelName}},
      {sample_keep::kDescriptionName,
       {character_files::kActorModelName, object_files::kSlabModelName, object_files::kBlockModelName,
        object_files::kTrapModelName, object_files::kShotModelName}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    quor::log::control::BeginCapture();
    {
      Application application;
      ASSERT_TRUE(application.Init());
      World* world = LoadBeforeTheTitle(c.description);
      ASSERT_NE(world, nullptr);
      const SceneContents contents = CheckPrepared(world);
      EXPECT_GT(contents.regionMeshes, 0);
      for (const std::string& model : c.models) EXPECT_EQ(contents.models.count(model), 1u) << model;
      EXPECT_FALSE(SaidNotPreloaded());
    }
    engine_driver::EndConsole();
    engine_driver::BeginConsole();
    quor::kernel::SignInLocalProfile("Player");
  }
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// A level whose preload list leaves out what it shows (here the run level given the world's list, which
// names none of the characters' files) still builds and plays; the log names each such file and the list.
TEST_F(SampleLevelDrawTest, AModelTheLevelsListLeavesOutIsReportedAndTheLevelStillPlays) {
  Application application;
  ASSERT_TRUE(application.Init());
  FrontEndState* front_end = GetFrontEndState();
  ASSERT_NE(front_end, nullptr);
  ASSERT_EQ(front_end->levelCount, 3);
  ArchiveManager* archives = GetArchiveManager();
  const int32_t run_id = archives->FindFile(world_files::kSampleRunDescriptionName);
  World* world = LoadBeforeTheTitle(world_files::kSampleRunDescriptionName, [&] {
    // The run level first among the levels: it is given the first list, the world's.
    if (front_end->levels[0]->fileId != run_id) std::swap(front_end->levels[0], front_end->levels[1]);
  });
  ASSERT_NE(world, nullptr);

  const std::string actor = character_files::kActorModelName;
  const std::string line = "Level: the model \"" + actor + "\" (file " +
                           std::to_string(archives->FindFile(actor.c_str())) +
                           ") is not in the preload list \"level00.pre\", so it is not drawn";
  int said = 0;
  for (const auto& l : quor::log::control::CapturedLines()) {
    said += l.text == line ? 1 : 0;
    // The world's list names the objects' models and the geometry.
    EXPECT_EQ(l.text.find("level geometry"), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find(object_files::kSlabModelName), std::string::npos) << l.text;
  }
  EXPECT_EQ(said, 1) << "once, though three characters show the model";
  GetTopStateManager()->RequestState(kGameplayStateId);
  const uint32_t first = world->stepCount;
  ASSERT_TRUE(RunUntil([&] { return world->stepCount - first >= 10; }, 60));
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

// Played as the player reaches it, the run level's models and geometry are in the scene's draw lists and
// the device's frame draws their meshes.
TEST_F(SampleLevelDrawTest, PlayDrawsTheLevelsModelsAndGeometry) {
  Application application;
  ASSERT_TRUE(application.Init());
  TitleState* title = GetTitleState();
  FrontEndState* front_end = GetFrontEndState();
  ASSERT_NE(title, nullptr);
  ASSERT_NE(front_end, nullptr);
  ASSERT_TRUE(RunUntil([&] { return title->countdown == TitleState::kPromptWaiting; }, 3000));
  Press(kPadStart);
  ASSERT_TRUE(RunUntil([] { return CurrentState() == kFrontEndStateId; }, 120));
  RunFrames(10);
  Press(kPadA);
  ASSERT_TRUE(RunUntil([] { return FrontEndScreen() == "levels"; }, 30)) << FrontEndScreen();
  RunFrames(10);
  Press(kPadA);  // the first button: the run level
  ASSERT_TRUE(RunUntilThreadDone([&] { return WorldInPlay() != nullptr && front_end->pendingLevel == nullptr; }, 900));
  ASSERT_TRUE(StartPlay()) << FrontEndScreen();
  World* world = WorldInPlay();
  EXPECT_EQ(world->levelInfo->fileId, GetArchiveManager()->FindFile(world_files::kSampleRunDescriptionName));
  const uint32_t first = world->stepCount;
  ASSERT_TRUE(RunUntil([&] { return world->stepCount - first >= 30; }, 120));
  GetGameplayState()->activeHolder->WaitForFrame(0);

  const SceneContents contents = CheckPrepared(world);
  EXPECT_EQ(contents.models.count(character_files::kActorModelName), 1u);
  SceneRenderer* scene = world->GetDrawList();
  int listed_models = 0, listed_geometry = 0;
  for (const auto& [list, count] : {std::pair{scene->listA, scene->listACount}, {scene->listB, scene->listBCount}})
    for (int32_t i = 0; i < count; ++i) {
      listed_models += DrawnModel(list[i]) != nullptr ? 1 : 0;
      listed_geometry += dynamic_cast<RegionMesh*>(list[i]) != nullptr ? 1 : 0;
    }
  EXPECT_GT(listed_models, 0);
  EXPECT_GT(listed_geometry, 0);

  std::set<std::string> drawn_models;
  int geometry_draws = 0;
  const auto frames = gfx::control::CompletedFrames(GetEngine()->renderer()->mainDevice);
  ASSERT_FALSE(frames.empty());
  for (const auto& event : frames.back()) {
    if (event.kind != gfx::control::EventKind::kDraw) continue;
    if (auto it = contents.modelBuffers.find(event.draw.stream0); it != contents.modelBuffers.end())
      drawn_models.insert(it->second);
    geometry_draws += contents.geometryBuffers.count(event.draw.stream0) != 0 ? 1 : 0;
  }
  // The player's character and the objects about it.
  EXPECT_EQ(drawn_models.count(character_files::kActorModelName), 1u);
  EXPECT_GT(drawn_models.size(), 1u);
  EXPECT_GT(geometry_draws, 0);
  EXPECT_FALSE(SaidNotPreloaded());

  // The left stick (the keyboard's movement keys) moves the player once the opening shot lets it go, also
  // after the player has stood still long enough to go idle (six seconds).
  ASSERT_NE(world->player, nullptr);
  ASSERT_TRUE(RunUntil([&] { return world->stepCount - first >= 190 + 6 * 60; }, 800));
  const int32_t from = world->player->x;  // 1 unit is 65536
  XamGamepad right;
  right.left_x = 32767;
  quor::kernel::SetPadState(0, right);
  RunFrames(40);
  quor::kernel::SetPadState(0, XamGamepad{});
  EXPECT_GT(world->player->x, from + 32768) << "from " << from;

  for (const auto& e : gfx::control::Errors(GetEngine()->renderer()->mainDevice)) ADD_FAILURE() << e.call << ": " << e.what;
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
}

}  // namespace
