// Runs of the loading thread over a packed level: what it loads on the loader device, the progress it
// reports, and what the main thread prepares and draws afterwards.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/data/level_geometry_record.h"
#include "game/render/mesh/mesh_record.h"
#include "game/render/model/static_model.h"
#include "game/render/model_resource.h"
#include "game/render/renderer.h"
#include "game/services/background_loader.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/sys/sys.h"
#include "tests/game/services/loader_test_fixture.h"

namespace {

using loader_test::ArchiveBuilder;
using loader_test::LoaderTest;
using loader_test::PackedLevel;
using loader_test::Words;

uint32_t U(int id) { return static_cast<uint32_t>(id); }

class BackgroundLoaderRunTest : public LoaderTest {
 protected:
  // Lists "one.pre" (texture a, the model, texture a again) and "two.pre" (texture a, texture b, the map).
  void StartWithLists() {
    StartLevel(LoaderTest::DefaultWeights, [](ArchiveBuilder& b, const PackedLevel& l) {
      b.Add("one.pre", Words({U(l.texture_a), U(l.model), U(l.texture_a)}), archive_builder::kStored, 7);
      b.Add("two.pre", Words({U(l.texture_a), U(l.texture_b), U(l.map)}), archive_builder::kStored, 7);
      b.Add("stop.pre", Words({U(l.model), U(l.map)}), archive_builder::kStored, 7);
    });
  }
  std::vector<gfx::control::DrawRecord> MainDraws() const {
    return gfx::control::CurrentFrameDraws(renderer_->mainDevice);
  }
};

TEST_F(BackgroundLoaderRunTest, LoadsALevelOnTheLoadingThreadThenDrawsItOnTheMainDevice) {
  StartLevel();
  BackgroundLoader& loader = MakeLoader();
  gfx::control::ClearErrors(renderer_->loaderDevice);
  gfx::control::ClearErrors(renderer_->mainDevice);
  const uint32_t main_thread = Gfx_CurrentThreadId();
  int32_t done = -1, total = -1;
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(total, 110);

  loader.BuildLoadList();
  loader.Start();
  EXPECT_TRUE(loader.IsActive());
  int32_t last = 0;
  bool monotonic = true;
  ASSERT_TRUE(WaitFor([&] {
    loader.GetProgress(&done, &total);
    monotonic = monotonic && done >= last && done <= total;
    last = done;
    return loader.IsLoaded();
  }));
  EXPECT_TRUE(monotonic);
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done * 100 / total, 100);
  // The thread runs on hardware thread 1 (setting it again reports the one it had).
  EXPECT_EQ(Sys_SetThreadProcessor(loader.thread(), 1), 1);
  // While loaded the thread sleeps and still owns the loader device.
  EXPECT_NE(LoaderOwner(), main_thread);
  EXPECT_NE(LoaderOwner(), 0u);
  EXPECT_TRUE(loader.IsIdle());

  auto* model = static_cast<ModelResource*>(loader.entry(level_.model).record);
  auto* map = static_cast<MeshRecord*>(loader.entry(level_.map).record);
  auto* geometry = dynamic_cast<LevelGeometryRecord*>(loader.entry(level_.geometry).record);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(map, nullptr);
  ASSERT_NE(geometry, nullptr);
  ASSERT_NE(loader.entry(level_.texture_b).record, nullptr);
  ASSERT_NE(map->mesh, nullptr);
  EXPECT_EQ(map->mesh->device(), renderer_->loaderDevice);
  ASSERT_NE(geometry->frameRoot, nullptr);
  const LevelMeshContainer* floor = geometry->frameRoot->Container();
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->firstClone, nullptr);  // cloned for the main device only when prepared

  loader.Finish(true);
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
  EXPECT_EQ(loader.thread(), kSysNullHandle);
  EXPECT_EQ(loader.list_count(), 0);
  EXPECT_EQ(LoaderOwner(), main_thread);
  for (int id : {level_.model, level_.map, level_.geometry, level_.texture_a}) EXPECT_EQ(loader.entry(id).state, 2u);
  EXPECT_EQ(map->mesh->device(), renderer_->mainDevice);
  ASSERT_NE(floor->firstClone, nullptr);
  EXPECT_EQ(floor->firstClone->device(), renderer_->mainDevice);

  // Drawn on the main device by the main thread; no device saw a call from a thread that did not own it.
  StaticModel instance;
  ASSERT_TRUE(instance.SetModel(level_.model, renderer_));
  EXPECT_EQ(instance.model, model);
  instance.UpdateMatrix();
  renderer_->SetPass(kPassOpaque);
  const size_t before = MainDraws().size();
  instance.Draw(renderer_);
  map->Draw(renderer_, 0x20, nullptr);
  const std::vector<gfx::control::DrawRecord> draws = MainDraws();
  EXPECT_GE(draws.size(), before + 2);
  for (const auto& e : gfx::control::CurrentFrame(renderer_->mainDevice)) {
    if (e.kind == gfx::control::EventKind::kDraw) {
      EXPECT_EQ(e.thread, main_thread);
    }
  }
  for (GfxDevice* device : {renderer_->loaderDevice, renderer_->mainDevice})
    for (const auto& error : gfx::control::Errors(device)) ADD_FAILURE() << error.call << ": " << error.what;
}

TEST_F(BackgroundLoaderRunTest, FinishingFromLoadedPreparesThisAndEarlierUnpreparedRuns) {
  StartWithLists();
  BackgroundLoader& loader = MakeLoader();
  loader.LoadListFromFile(Id("one.pre"));
  RunToLoaded(loader);
  loader.Finish(false);
  EXPECT_EQ(loader.entry(level_.model).state, 1u);
  auto* model = static_cast<ModelResource*>(loader.entry(level_.model).record);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->boundingRadius, 0.0f);  // not prepared yet

  loader.LoadListFromFile(Id("two.pre"));
  RunToLoaded(loader);
  EXPECT_EQ(loader.state(), BackgroundLoader::kLoaded);
  loader.Finish(true);
  EXPECT_EQ(loader.state(), BackgroundLoader::kFinished);
  EXPECT_EQ(loader.thread(), kSysNullHandle);
  EXPECT_EQ(loader.list_count(), 0);
  for (int id : {level_.model, level_.texture_a, level_.texture_b, level_.map}) EXPECT_EQ(loader.entry(id).state, 2u);
  EXPECT_GT(model->boundingRadius, 0.0f);
  // Texture a, listed three times over two runs, was acquired once.
  EXPECT_EQ(loader.entry(level_.texture_a).record->reference_count, 1);
}

TEST_F(BackgroundLoaderRunTest, ProgressCarriesAcrossRunsAndCountsEachFileOnce) {
  StartWithLists();
  BackgroundLoader& loader = MakeLoader();
  int32_t done = -1, total = -1;
  loader.LoadListFromFile(Id("one.pre"));
  RunToLoaded(loader);
  loader.Finish(false);
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done, 10 + 40);
  // The second run starts from the first's totals; texture a adds nothing again.
  const int32_t at_open = done;
  loader.LoadListFromFile(Id("two.pre"));
  RunToLoaded(loader);
  loader.Finish(true);
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done, at_open + 10 + 20);
  // A built list then reaches the whole total, never beyond it.
  loader.BuildLoadList();
  RunToLoaded(loader);
  loader.Finish(true);
  loader.GetProgress(&done, &total);
  EXPECT_EQ(done, total);
  EXPECT_EQ(total, 110);
}

TEST_F(BackgroundLoaderRunTest, AStopDuringALoadEndsAfterThatFile) {
  StartWithLists();
  BackgroundLoader& loader = MakeLoader();
  loader.LoadListFromFile(Id("stop.pre"));
  const uint32_t main_thread = Gfx_CurrentThreadId();
  {
    // The thread waits for the model's lock, inside its first file.
    std::lock_guard<std::recursive_mutex> hold(*manager_->FileLock(level_.model));
    loader.Start();
    ASSERT_TRUE(WaitFor([&] { return loader.cursor() == level_.model; }));
    loader.RequestStop();
    EXPECT_EQ(loader.state(), BackgroundLoader::kStopRequested);
    EXPECT_FALSE(loader.IsIdle());
  }
  ASSERT_TRUE(WaitFor([&] { return loader.state() == BackgroundLoader::kFinished; }));
  EXPECT_TRUE(loader.IsIdle());
  EXPECT_EQ(loader.entry(level_.model).state, 1u);
  EXPECT_EQ(loader.entry(level_.map).kind, kKindNone);
  loader.Finish(true);
  EXPECT_EQ(loader.thread(), kSysNullHandle);
  EXPECT_EQ(LoaderOwner(), main_thread);
  EXPECT_EQ(loader.entry(level_.model).state, 2u);
  EXPECT_EQ(manager_->FindRecord(level_.map), nullptr);
}

}  // namespace
