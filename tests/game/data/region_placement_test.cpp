#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/light.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/region_table_fixture.h"

namespace {

using region_files::Group;
using region_files::LightRecord;
using region_files::Quad;
using region_files::RegionFileBytes;

class RegionPlacementTest : public data_test::RegionTableTest {
 protected:
  void SetUp() override {
    RegionTableTest::SetUp();
    StartLevel([](archive_builder::ArchiveBuilder& b) {
      const char* stone = "level_stone.dds";
      region_files::FrameSpec collision = Quad("collision_", 0, 0, 1, 1, stone);
      collision.children = {Quad("", 1, 1, 2, 2, stone)};
      AddGeometry(b, "place",
                  {Quad("a_", 0, 0, 1, 1, stone), Quad("b_", 0, 0, 1, 1, stone),
                   Group("group_", {Quad("c_", 1, 1, 2, 2, stone), Quad("", 1.5f, 2, 2.5f, 3, stone)}), collision,
                   Quad("high_", 7, 1, 8, 2, stone, 3.0f), Quad("low_", 7.5f, 1, 8, 2, stone, -1.0f),
                   Quad("near_", 6.5f, 1, 7, 2, stone)});
      b.Add("place.bin",
            RegionFileBytes({{"a_1"}, {"group_1"}, {"collision_1"}, {"high_1"}, {"low_1"}, {"near_1"}}, {},
                            {LightRecord{1, 5, 2, 0, {1, 1, 1}, 0.5f, 1.0f}, LightRecord{1, -1.5f, 2, 0, {1, 1, 1}, 1, 2},
                             LightRecord{1, 50, 50, 0, {1, 1, 1}, 1, 2}}),
            archive_builder::kStored, 7);
      b.Add("place.names", region_files::NamesFileBytes({{"a_", 0x100000}, {"c_", 0x40}, {"collision_", 0x200000}}),
            archive_builder::kStored, 7);
    });
    SetSolids({{0, 0, 5, 5}, {5, 0, 11, 5}, {20, 0, 25, 5}});
    LoadTable("place", "place.bin", "place.names");
    ASSERT_EQ(load_result_, 1);
  }
  LevelMeshContainer* Container(const char* name) {
    auto* f = static_cast<LevelFrame*>(GfxUtil_FrameFind(table_->geometry->frameRoot, name));
    return f != nullptr ? f->Container() : nullptr;
  }
  std::vector<LevelMeshContainer*> Placed(int region) {
    std::vector<LevelMeshContainer*> out;
    for (int i = 0; i < Region(region).meshCount; ++i) out.push_back(Region(region).meshes[i].container);
    return out;
  }
};

TEST_F(RegionPlacementTest, LightsGoToEveryRegionTheirReachTouches) {
  Light* lights = table_->lights;
  ASSERT_EQ(table_->lightCount, 3);
  ASSERT_EQ(Region(0).lightCount, 2);
  EXPECT_EQ(Region(0).lights[0], &lights[0]);
  EXPECT_EQ(Region(0).lights[1], &lights[1]);  // outside every solid, but reaching the first
  ASSERT_EQ(Region(1).lightCount, 1);
  EXPECT_EQ(Region(1).lights[0], &lights[0]);
  EXPECT_EQ(Region(2).lightCount, 0);
  EXPECT_EQ(Region(0).lightCapacity, 2 + kRegionPlayLightRoom);
}

TEST_F(RegionPlacementTest, MeshesArePlacedByTheirBoxWidenedByHeightAndTheMargin) {
  LevelFrame* root = table_->geometry->frameRoot;
  ASSERT_NE(root, nullptr);
  LevelFrame* collision = static_cast<LevelFrame*>(GfxUtil_FrameFind(root, "collision_"));
  ASSERT_NE(collision, nullptr);
  // The root entry's sibling b_ is not placed; the excluded frame is not, its unnamed child is; low_ lies
  // beyond the margin and has no height to widen it.
  LevelFrame* c = static_cast<LevelFrame*>(GfxUtil_FrameFind(root, "c_"));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Sibling(), nullptr);
  const std::vector<LevelMeshContainer*> expected = {Container("a_"), Container("c_"), c->Sibling()->Container(),
                                                     collision->FirstChild()->Container(), Container("high_"),
                                                     Container("near_")};
  EXPECT_EQ(Placed(0), expected);
  EXPECT_EQ(Placed(1), (std::vector<LevelMeshContainer*>{Container("high_"), Container("low_"), Container("near_")}));
  EXPECT_TRUE(Placed(2).empty());
}

TEST_F(RegionPlacementTest, NamesAreInheritedAndNameValuesForceTranslucency) {
  ASSERT_EQ(Region(0).meshCount, 6);
  const RegionMesh* m = Region(0).meshes;
  EXPECT_EQ(m[0].renderFlags, 0x100000u);  // a_
  EXPECT_EQ(m[1].renderFlags, 0x40u);      // c_
  EXPECT_EQ(m[2].renderFlags, 0x40u);      // c_'s unnamed sibling
  EXPECT_EQ(m[3].renderFlags, 0x200000u);  // the excluded frame's unnamed child
  EXPECT_EQ(m[4].renderFlags, 0u);
  // Forced into the blended list, while the shared container keeps its own flags for other users.
  RegionMesh& a = Region(0).meshes[0];
  EXPECT_TRUE(a.IsInListB());
  EXPECT_EQ(a.container->translucentPass, 0);
  EXPECT_FALSE(Region(0).meshes[4].IsInListB());
  // The entry's transform and the container's sphere.
  EXPECT_FLOAT_EQ(a.boundingCentre.x, 0.5f);
  EXPECT_FLOAT_EQ(a.boundingRadius, a.container->boundingRadius);
  // Lights were gathered for the meshes once placed.
  ASSERT_EQ(a.lights.countA, 1);
  EXPECT_EQ(a.lights.listA[0], &table_->lights[1]);
  EXPECT_EQ(Region(0).lightSelection.countA, 2);
}

TEST(RegionMeshBoundsTest, AMeshWithoutVerticesHasTheEmptyBox) {
  int32_t v[6] = {1, 1, 1, 1, 1, 1};
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  GfxMesh* mesh = nullptr;
  ASSERT_GE(GfxMesh::Create(0, 0, 0, guest_data::kVertexElements[6], nullptr, &mesh), 0);
  ComputeMeshBounds(mesh, &identity, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  GfxUtil_MeshRelease(mesh);
  for (int32_t x : v) EXPECT_EQ(x, 0);
}

}  // namespace
