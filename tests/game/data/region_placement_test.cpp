/*
 * Checks which regions receive the meshes, lights and particle systems of a level when its region
 * table loads, and with what transforms and flags. Each level is packed into an archive first,
 * then solids give the regions their boxes in x and y, and only then is the table loaded, since
 * placement is finished when loading returns. One fixture loads a fixed level for several tests,
 * the other lets a test build its own. Expected results follow from the distance between a frame's
 * box or a light's reach and the solids. The last test covers the update of regions that are
 * already placed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "platform/quor/log_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/region_table_fixture.h"
#include "tests/support/particle_files.h"

namespace {

using region_files::Group;
using region_files::LightRecord;
using region_files::Quad;
using region_files::RegionFileBytes;

// One level holds every placement case: a plain frame, a group with named and unnamed children, an
// excluded frame with a child, and three frames at different distances from region 0, whose solid
// ends at x 5.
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
      // Entries find frames by name without the trailing digit: a_1 places a_. No entry names b_,
      // so it should appear in no region.
      b.Add("place.bin",
            RegionFileBytes({{"a_1"}, {"group_1"}, {"collision_1"}, {"high_1"}, {"low_1"}, {"near_1"}}, {},
                            {LightRecord{1, 5, 2, 0, {1, 1, 1}, 0.5f, 1.0f}, LightRecord{1, -1.5f, 2, 0, {1, 1, 1}, 1, 2},
                             LightRecord{1, 50, 50, 0, {1, 1, 1}, 1, 2}}),
            archive_builder::kStored, 7);
      // The value 0x100000 on a_ forces blending, 0x200000 on collision_ keeps that frame from
      // being placed, and 0x40 on c_ shows how a value is inherited.
      b.Add("place.names", region_files::NamesFileBytes({{"a_", 0x100000}, {"c_", 0x40}, {"collision_", 0x200000}}),
            archive_builder::kStored, 7);
    });
    // The first two solids share the edge at x 5, so things near it can belong to both regions;
    // the third lies far from every mesh and light.
    SetSolids({{0, 0, 5, 5}, {5, 0, 11, 5}, {20, 0, 25, 5}});
    LoadTable("place.lvg", "place.bin", "place.names");
    ASSERT_EQ(load_result_, 1);
  }
  // Gives null for an unknown frame name as well as for a frame without a container.
  LevelMeshContainer* Container(const char* name) {
    auto* f = static_cast<LevelFrame*>(GfxUtil_FrameFind(table_->geometry->frameRoot, name));
    return f != nullptr ? f->Container() : nullptr;
  }
  // Keeps the order in which the region stores its meshes, so comparing with a list also checks
  // the placement order.
  std::vector<LevelMeshContainer*> Placed(int region) {
    std::vector<LevelMeshContainer*> out;
    for (int i = 0; i < Region(region).meshCount; ++i) out.push_back(Region(region).meshes[i].container);
    return out;
  }
};

// Light 0 at x 5 with outer range 1 reaches x 4 to 6 and so touches both regions. Light 1 at x
// -1.5 with range 2 reaches x 0.5, inside the first. Light 2 at (50, 50) touches none, yet stays
// in the table's own array.
TEST_F(RegionPlacementTest, LightsGoToEveryRegionTheirReachTouches) {
  Light* lights = table_->lights;
  ASSERT_EQ(table_->lightCount, 3);
  ASSERT_EQ(Region(0).lightCount, 2);
  EXPECT_EQ(Region(0).lights[0], &lights[0]);
  EXPECT_EQ(Region(0).lights[1], &lights[1]);  // outside every solid, but reaching the first
  ASSERT_EQ(Region(1).lightCount, 1);
  EXPECT_EQ(Region(1).lights[0], &lights[0]);
  EXPECT_EQ(Region(2).lightCount, 0);
  // Capacity is the number of lights placed at load plus the room kept for lights added during
  // play.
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
  // The margin is 2.0. near_ starts at x 6.5, only 1.5 from region 0, while low_ starts at 7.5,
  // which is 2.5 away. The sibling of c_ ends at x 2.5, also 2.5 short of region 1, so it stays in
  // region 0 alone.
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
  // A frame without a name takes the value of the named frame before it, whether that is a sibling
  // or, as in the next check but one line down, its parent.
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
  // Starting from ones shows that all six outputs are written even when there is no vertex to
  // measure.
  int32_t v[6] = {1, 1, 1, 1, 1, 1};
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  GfxMesh* mesh = nullptr;
  ASSERT_GE(GfxMesh::Create(0, 0, 0, guest_data::kVertexElements[6], nullptr, &mesh), 0);
  ComputeMeshBounds(mesh, &identity, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  GfxUtil_MeshRelease(mesh);
  for (int32_t x : v) EXPECT_EQ(x, 0);
}

// Placement over a level made for the test: geometry "detail", region file "detail.bin", names "detail.names".
class RegionPlacementDetailTest : public data_test::RegionTableTest {
 protected:
  // Only packs the files. The test must still set its solids and call Load, in that order, or
  // there would be no regions to place into.
  void Build(const std::vector<region_files::FrameSpec>& frames, const std::vector<region_files::MeshEntry>& entries,
             const std::vector<particle_files::SystemRecord>& systems, const std::vector<LightRecord>& lights,
             const std::vector<std::pair<std::string, uint32_t>>& names = {}) {
    StartLevel([&](archive_builder::ArchiveBuilder& b) {
      AddGeometry(b, "detail", frames);
      b.Add("detail.bin", RegionFileBytes(entries, systems, lights), archive_builder::kStored, 7);
      b.Add("detail.names", region_files::NamesFileBytes(names), archive_builder::kStored, 7);
    });
  }
  RegionTable& Load() { return LoadTable("detail.lvg", "detail.bin", "detail.names"); }
};

// Compares with a small tolerance because the rotations are built from sines and cosines; a
// mismatch prints its row and column.
void ExpectMatrix(const GfxMatrix& actual, const GfxMatrix& expected) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << r << "," << c;
}

TEST_F(RegionPlacementDetailTest, AnEntryPlacesItsRootFrameByItsOwnTransformAndTheChildrenBelowIt) {
  region_files::FrameSpec a = Quad("a_", 0, 0, 1, 1, "level_stone.dds");
  a.translate[0] = 5;  // the root's own transform: not applied
  region_files::FrameSpec child = Quad("", 0, 0, 1, 1, "level_stone.dds");
  child.translate[1] = 1;
  a.children = {child};
  region_files::MeshEntry entry{"a_1"};
  entry.x = 1;
  entry.y = 2;
  entry.z = 3;
  // Three different angles make the order of the rotations matter, so a swapped axis or product
  // would change the matrix.
  entry.rotation[0] = 0.25f;
  entry.rotation[1] = 0.5f;
  entry.rotation[2] = 0.75f;
  entry.c = 0.25f;  // the second scroll speed alone makes it scroll
  Build({a}, {entry}, {}, {});
  // A solid this large holds everything, leaving only the transforms to be tested.
  SetSolids({{-100, -100, 100, 100}});
  Load();
  ASSERT_EQ(Region(0).meshCount, 2);
  GfxMatrix rx, ry, rz, expected;
  GfxUtil_MatrixRotationX(&rx, 0.25f);
  GfxUtil_MatrixRotationY(&ry, 0.5f);
  GfxUtil_MatrixRotationZ(&rz, 0.75f);
  GfxUtil_MatrixMultiply(&expected, &rx, &ry);
  GfxUtil_MatrixMultiply(&expected, &expected, &rz);
  // The position is written after the rotations are multiplied, so it is not itself rotated.
  expected.m[3][0] = 1;
  expected.m[3][1] = 2;
  expected.m[3][2] = 3;
  ExpectMatrix(Region(0).meshes[0].transform, expected);
  // The child's own transform, then its parent's.
  GfxMatrix up, below;
  GfxUtil_MatrixTranslation(&up, 0, 1, 0);
  // With the child first, its offset of 1 in y is turned by the parent's rotation. The other order
  // would add it unturned and give a translation of (1, 3, 3).
  GfxUtil_MatrixMultiply(&below, &up, &expected);
  ExpectMatrix(Region(0).meshes[1].transform, below);
  EXPECT_NE(Region(0).meshes[0].renderFlags & kRegionMeshScrolling, 0u);
}

// A reflective entry's mesh is no region mesh: each region it reaches gets it as a reflective level mesh,
// placed by the entry and at the entry's opacity, up to the 32 a region holds.
TEST_F(RegionPlacementDetailTest, AReflectiveEntryGivesTheRegionsItReachesAReflectiveMesh) {
  const char* stone = "level_stone.dds";
  region_files::MeshEntry mirror{"mirror_1"};
  mirror.flags = guest_data::kRegionEntryReflective;
  mirror.a = 0.5f;
  mirror.x = 1;
  std::vector<region_files::MeshEntry> entries = {{"floor_1"}, mirror};
  // 33 more reflective entries of a frame in the third region alone: one more than it holds.
  region_files::MeshEntry far_mirror{"far_1"};
  far_mirror.flags = guest_data::kRegionEntryReflective;
  // Thirty-three identical entries overfill the region, so the last must be refused without
  // failing the load.
  for (int i = 0; i < 33; ++i) entries.push_back(far_mirror);
  Build({Quad("floor_", 0, 0, 4, 1, stone), Quad("mirror_", 0, 0, 6, 1, stone), Quad("far_", 40, 0, 41, 1, stone)},
        entries, {}, {});
  SetSolids({{0, 0, 5, 5}, {7, 0, 10, 5}, {38, 0, 45, 5}, {20, 0, 25, 5}});
  // The log is captured around the load alone, so the message about reflective meshes found below
  // was written by it.
  quor::log::control::BeginCapture();
  Load();
  quor::log::control::EndCapture();
  ASSERT_EQ(load_result_, 1);
  // The mirror spans x 1 to 7: the first two regions.
  EXPECT_EQ(Region(0).meshCount, 1);
  EXPECT_EQ(Region(1).meshCount, 0);
  for (int r : {0, 1}) {
    SCOPED_TRACE(r);
    ASSERT_EQ(Region(r).specialMeshCount, 1);
    const LevelMesh* m = Region(r).specialMeshes[0];
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->meshCount, 1);
    EXPECT_EQ(m->meshOpacity, 0.5f);
    EXPECT_EQ(m->targetSize, guest_data::kRegionReflectionSize);
    // The first element of the fourth row is the x translation, here the entry's own 1.
    EXPECT_EQ(m->meshMatrices[0].m[3][0], 1.0f);
  }
  // Each region gets a level mesh of its own instead of sharing one.
  EXPECT_NE(Region(0).specialMeshes[0], Region(1).specialMeshes[0]);
  EXPECT_EQ(Region(2).specialMeshCount, kRegionSpecialMeshCapacity);
  EXPECT_EQ(Region(2).meshCount, 0);
  EXPECT_EQ(Region(3).specialMeshCount, 0);
  EXPECT_TRUE(quor::log::control::Captured("reflective meshes"));
}

TEST_F(RegionPlacementDetailTest, MarginHeightLightsAndSystemsReachRegionsAlongBothAxes) {
  const char* stone = "level_stone.dds";
  particle_files::SystemRecord system;
  system.position[0] = 2;
  system.position[1] = 12;  // y: in the upper solid
  system.position[2] = 1;   // z: the lower one's height, were it taken for y
  // tall_ starts at y 19, 4 above the upper solid's edge at 15; the margin of 2 plus its height of
  // 3 covers that. The light at y 7.5 with outer range 3 spans y 4.5 to 10.5, touching the lower
  // solid's edge at 5 and the upper one's at 10.
  Build({Quad("edge_", 7, 1, 8, 2, stone), Quad("tall_", 1, 19, 2, 20, stone, 3.0f)}, {{"edge_1"}, {"tall_1"}},
        {system}, {LightRecord{1, 2, 7.5f, 0, {1, 1, 1}, 0.5f, 3.0f}}, {{"Edge_", 0x40}});
  SetSolids({{0, 0, 5, 5}, {0, 10, 5, 15}});
  RegionTable& t = Load();
  ASSERT_EQ(load_result_, 1);
  // edge_ lies exactly the 2.0 margin beside the lower solid; tall_ reaches the upper one by its height.
  ASSERT_EQ(Region(0).meshCount, 1);
  EXPECT_EQ(Region(0).meshes[0].container,
            static_cast<LevelFrame*>(GfxUtil_FrameFind(t.geometry->frameRoot, "edge_"))->Container());
  ASSERT_EQ(Region(1).meshCount, 1);
  EXPECT_EQ(Region(1).meshes[0].container,
            static_cast<LevelFrame*>(GfxUtil_FrameFind(t.geometry->frameRoot, "tall_"))->Container());
  // The light's outer range reaches up and down into both solids.
  EXPECT_EQ(Region(0).lightCount, 1);
  EXPECT_EQ(Region(1).lightCount, 1);
  EXPECT_EQ(Region(0).particleSystemCount, 0);
  EXPECT_EQ(Region(1).particleSystemCount, 1);
  // Names match byte for byte: "Edge_" is not "edge_".
  EXPECT_EQ(Region(0).meshes[0].renderFlags, 0u);
  // A name that is not in the names file yields 0, the same as no flags.
  EXPECT_EQ(t.FindNameValue("edge_"), 0u);
  EXPECT_EQ(t.FindNameValue("Edge_"), 0x40u);
}

TEST_F(RegionPlacementDetailTest, ASolidNamingARegionThatIsNotThereHoldsNothing) {
  Build({Quad("a_", 0, 0, 1, 1, "level_stone.dds")}, {{"a_1"}}, {particle_files::SystemRecord{}},
        {LightRecord{1, 0.5f, 0.5f, 0, {1, 1, 1}, 1, 2}});
  // The solid is made by hand to carry region number 7. Its box covers the whole level, so only
  // that number keeps the mesh, light and system out.
  solids_.push_back(std::make_unique<data_test::BoxSolid>(7, -10, -10, 10, 10));
  pointers_.push_back(solids_.back().get());
  list_.count = 1;
  // The list borrows the vector's storage, so this must follow the push, which may move it.
  list_.solids = pointers_.data();
  quor::log::control::BeginCapture();
  RegionTable& t = Load();
  quor::log::control::EndCapture();
  ASSERT_EQ(t.regionCount, 1);
  EXPECT_EQ(Region(0).meshCount, 0);
  EXPECT_EQ(Region(0).lightCount, 0);
  EXPECT_EQ(Region(0).particleSystemCount, 0);
  EXPECT_TRUE(quor::log::control::Captured("a solid names region 7 of 1"));
}

TEST_F(RegionPlacementDetailTest, TheSecondRegionIsUpdatedWithOrWithoutACurrentOne) {
  region_files::MeshEntry a{"a_1"}, b{"b_1"};
  a.b = b.b = 0.5f;
  Build({Quad("a_", 1, 1, 2, 2, "level_stone.dds"), Quad("b_", 21, 1, 22, 2, "level_stone.dds")}, {a, b}, {}, {});
  // The solids lie 15 apart, so each region gets exactly one of the two scrolling meshes.
  SetSolids({{0, 0, 5, 5}, {20, 0, 25, 5}});
  RegionTable& t = Load();
  ASSERT_EQ(Region(0).meshCount, 1);
  ASSERT_EQ(Region(1).meshCount, 1);
  // The indices are set directly: -1 means no current region, and the second region must still
  // advance.
  t.currentRegion = -1;
  t.secondRegion = 1;
  t.Update(0.5f);
  EXPECT_FLOAT_EQ(Region(1).meshes[0].scroll[0], 0.25f);
  EXPECT_EQ(Region(0).meshes[0].scroll[0], 0.0f);
  t.currentRegion = 0;
  t.Update(0.5f);
  EXPECT_FLOAT_EQ(Region(0).meshes[0].scroll[0], 0.25f);
  // Each update adds 0.5 * 0.5 = 0.25. Region 1 was updated both times and region 0 only once, so
  // neither is advanced twice in one call.
  EXPECT_FLOAT_EQ(Region(1).meshes[0].scroll[0], 0.5f);
}

}  // namespace
