/*
 * Checks that map meshes are cached as one record per archive file, loaded on the loader device,
 * and that a file that fails to load still gets a record. StartMaps has to run before Acquire,
 * since it packs the files whose ids the tests look up.
 */
#include "game/services/map_texture_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/quor/log_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/services/loader_test_fixture.h"

namespace {

class MapTextureCacheTest : public render_test::ModelEngineTest {
 protected:
  void StartMaps() {
    Start([](archive_builder::ArchiveBuilder& b) {
      b.Add("map.m", std::string(loader_test::kMapMeshText), archive_builder::kStored, 7);
      // Announces 9 vertices but ends inside the first, so parsing fails.
      b.Add("broken.m", std::string("xof 0303txt 0032\nMesh Broken { 9; 0.0;"), archive_builder::kStored, 7);
    });
  }
  MeshRecord* Acquire(int id) { return AcquireMapTexture(manager_, id, __FILE__, __LINE__, renderer_); }
};

TEST_F(MapTextureCacheTest, OneRecordPerFileLoadedOnTheLoaderDeviceAndKeptUntilForced) {
  StartMaps();
  MeshRecord* map = Acquire(Id("map.m"));
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->mesh, nullptr);
  EXPECT_EQ(map->mesh->device(), renderer_->GetLoaderDevice());
  EXPECT_GT(map->boundingRadius, 0.0f);
  EXPECT_EQ(Acquire(Id("map.m")), map);
  EXPECT_EQ(map->reference_count, 2);
  EXPECT_EQ(Acquire(-1), nullptr);

  // The last argument forces removal: with 0 the record stays findable, with 1 it is gone and map
  // must not be used again.
  ReleaseMapTexture(manager_, map, 0);
  EXPECT_EQ(manager_->FindRecord(Id("map.m")), map);
  ReleaseMapTexture(manager_, map, 1);
  EXPECT_EQ(manager_->FindRecord(Id("map.m")), nullptr);
}

TEST_F(MapTextureCacheTest, AMeshFileThatDoesNotLoadIsLoggedAndKeptEmpty) {
  StartMaps();
  quor::log::control::BeginCapture();
  MeshRecord* broken = Acquire(Id("broken.m"));
  quor::log::control::EndCapture();
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->mesh, nullptr);
  EXPECT_EQ(broken->materialCount, 0u);
  EXPECT_TRUE(quor::log::control::Captured("\"broken.m\""));
  // A failed load is cached too, so callers must test mesh as well as the record.
  EXPECT_EQ(Acquire(Id("broken.m")), broken);
}

}  // namespace
