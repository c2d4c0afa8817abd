/*
 * Packs a sample level into a game folder, starts the application on it and checks that its
 * regions select, collect and draw their content. The packed files are found again by name through
 * the archive manager. The geometry's meshes are prepared first, and the region table gets its
 * names and solids before it loads the regions. The renderer is shared state: selecting a region
 * changes its particle engine and the colours that the draw is checked with.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/renderer.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/box_solid.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/particle_files.h"
#include "tests/support/region_files.h"
#include "tests/support/renderer_files.h"
#include "tests/tools/models/model_pack.h"

namespace {

class LevelPackTest : public data_test::GameFolderTest {};

// The level as the world uses it: geometry prepared by the loader, the table over two solids, each region
// selected in turn, its meshes collected and drawn with its lights.
TEST_F(LevelPackTest, APackedLevelLoadsIntoRegionsThatDrawTheirMeshesAndLights) {
  // The level's files with the particle kinds, so that its system finds its kind.
  std::vector<std::pair<std::string, archive_builder::Bytes>> files = region_files::SampleLevelFiles();
  const std::vector<particle_files::Kind> kinds = particle_files::SampleKinds();
  files.emplace_back(guest_data::kParticleDefinitionFileName, particle_files::KindFileBytes(kinds));
  for (const particle_files::Kind& k : kinds)
    if (!k.texture.empty()) files.emplace_back(k.texture, renderer_files::PlainDds(8, 8, 0x80FFFFFF));
  for (const auto& [name, text] : particle_files::ParticleEffectFiles())
    files.emplace_back(name, archive_builder::Bytes(text.begin(), text.end()));
  ASSERT_TRUE(model_pack::PackWithModel(files));

  {
    Application application;
    ASSERT_TRUE(application.Init());
    Renderer* renderer = GetEngine()->renderer();
    ArchiveManager* manager = GetArchiveManager();
    const int geometry_id = manager->FindFile(region_files::kLevelGeometryName);
    LevelGeometryRecord* geometry = LevelGeometryCache::Acquire(manager, geometry_id, __FILE__, __LINE__, renderer);
    ASSERT_NE(geometry, nullptr);
    geometry->PrepareMeshes();

    data_test::BoxSolid first(0, 0, 0, 5, 5), second(1, 8, 0, 16, 5);
    RegionSolid* solids[2] = {&first, &second};
    CollisionSolidList list{2, solids};
    RegionTable table(geometry_id);
    table.LoadNames(manager->FindFile(guest_data::kRegionNamesFileName));
    // The list must be in place before Load: it names two solids, and the table is expected to
    // hold two regions afterwards.
    table.collisionMap = &list;
    EXPECT_EQ(table.Load(manager->FindFile("regions.bin"), renderer), 1);
    ASSERT_EQ(table.regionCount, 2);
    EXPECT_EQ(table.particleSystemCount, 1);
    EXPECT_EQ(table.lightCount, 2);

    // The first colour component expected after each selection: 1 for region 0, 0 for region 1, so
    // a colour left over from region 0 fails the second turn.
    const float red[2] = {1, 0};
    for (int region = 0; region < 2; ++region) {
      SCOPED_TRACE(region);
      ASSERT_EQ(table.SelectRegion(renderer, region, -1), 1);
      // Region 0 holds the table's one particle system and region 1 none, so the count must fall
      // from 1 to 0: selecting also takes out the former region's system.
      EXPECT_EQ(renderer->particleEngines[0]->registeredCount, region == 0 ? 1 : 0);
      if (region == 0) {
        EXPECT_EQ(renderer->particleEngines[0]->systems[0], &table.particleSystems[0]);
        EXPECT_NE(table.particleSystems[0].kind, nullptr);
      }
      Drawable* opaque[2048];
      Drawable* blended[2048];
      int32_t opaque_count = 0, blended_count = 0;
      table.DrawCurrentRegionA(opaque, &opaque_count, 2048, blended, &blended_count, 2048);
      // A sum of 1 means that just one list got the mesh. The non-zero count tells which one to
      // read; the other array's slots are uninitialised.
      ASSERT_EQ(opaque_count + blended_count, 1);
      auto* mesh = static_cast<RegionMesh*>(opaque_count != 0 ? opaque[0] : blended[0]);
      renderer->passKind = 0;
      // The frame may already hold events, so they are counted just before Draw; one more means a
      // single draw, found at the back.
      const size_t before = gfx::control::CurrentFrame(renderer->mainDevice).size();
      mesh->Draw(renderer);
      const auto events = gfx::control::CurrentFrame(renderer->mainDevice);
      ASSERT_EQ(events.size(), before + 1);
      EXPECT_EQ(events.back().kind, gfx::control::EventKind::kDraw);
      EXPECT_EQ(events.back().draw.stream0, mesh->container->Mesh()->vertex_buffer());
      float colours[3] = {};
      renderer->mainEffect->Get()->GetFloatArray(renderer->GetHandle(0), colours, 3);
      EXPECT_EQ(colours[0], red[region]);
    }
    EXPECT_EQ(table.SelectRegion(renderer, -1, -1), 1);
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  }
  quor::app::ResetTitleState();
}

}  // namespace
