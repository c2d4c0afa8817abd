/*
 * Builds region files in memory, loads them over a row of box solids and checks what RegionTable
 * makes of them: meshes, lights, particle systems and name values. Level tests go in a fixed
 * order: StartLevel puts the files into an archive, SetSolids lays the boxes, and LoadTable then
 * creates the table and leaves its result in load_result_. The boxes become the regions, so their
 * order gives the region indices. Loading selects nothing; the last two tests call SelectRegion
 * first and then look at the particle engine and the light list.
 */
#include "game/data/region_table.h"

#include <gtest/gtest.h>

#include "game/data/level_geometry_record.h"
#include "game/data/region_mesh.h"
#include "game/render/light.h"
#include "game/render/particles/particle_engine.h"
#include "game/render/particles/particle_system.h"
#include "game/framework/framework_control.h"
#include "platform/quor/log_control.h"
#include "tests/game/data/region_table_fixture.h"
#include "tests/support/particle_files.h"

namespace {

using region_files::LightRecord;
using region_files::MeshEntry;
using region_files::RegionFileBytes;

class RegionTableLoadTest : public data_test::RegionTableTest {};

TEST_F(RegionTableLoadTest, AnEmptyRegionFileGivesEmptyRegions) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    b.Add("empty.bin", RegionFileBytes({}, {}, {}), archive_builder::kStored, 7);
  });
  SetSolids({{0, 0, 5, 5}, {5, 0, 10, 5}});
  RegionTable& t = LoadTable(region_files::kLevelGeometryName, "empty.bin");
  EXPECT_EQ(load_result_, 1);
  ASSERT_EQ(t.regionCount, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Region(i).meshCount, 0);
    EXPECT_EQ(Region(i).lightCount, 0);
    EXPECT_EQ(Region(i).lightCapacity, kRegionPlayLightRoom);
    EXPECT_EQ(Region(i).particleSystemCount, 0);
  }
  // Box 1 runs from 5 to 10 in x and from 0 to 5 in y, and the region's position is its centre: (5
  // + 10) / 2 = 7.5 and (0 + 5) / 2 = 2.5.
  EXPECT_FLOAT_EQ(Region(1).position.x, 7.5f);
  EXPECT_FLOAT_EQ(Region(1).position.y, 2.5f);
  EXPECT_EQ(t.lights, nullptr);
  EXPECT_EQ(t.particleSystems, nullptr);

  // Nothing is current yet: the queries leave the caller's values alone.
  int32_t count = 77;
  Light* out[4] = {};
  EXPECT_EQ(t.GetCurrentRegionLights(&count, out, 4), -1);
  EXPECT_EQ(count, 77);
  Drawable* list[2];
  int32_t a = 0, b = 0;
  t.DrawCurrentRegionA(list, &a, 2, list, &b, 2);
  EXPECT_EQ(a + b, 0);
  t.Update(1.0f);
  t.DrawCurrentRegionB(nullptr, 0);
}

TEST_F(RegionTableLoadTest, EntryNamesAreCutAfterTheirLastUnderscore) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    b.Add("names.bin",
          RegionFileBytes({{"floor_01"}, {"floor"}, {"wall_x_3"}, {"wall_02", 0, 0, 0, {}, 0, 1.0f, 0.5f, 0}}, {}, {}),
          archive_builder::kStored, 7);
  });
  SetSolids({{-100, -100, 100, 100}});
  RegionTable& t = LoadTable(region_files::kLevelGeometryName, "names.bin");
  // "floor" has no '_' and is dropped; "wall_x_" names no frame and places nothing.
  ASSERT_EQ(Region(0).meshCount, 2);
  // Meshes keep the order of the file. The names are cut to "floor_", "wall_x_" and "wall_", so
  // entry 0 becomes mesh 0 and entry 3, "wall_02", becomes mesh 1 once the two between them have
  // dropped out.
  const RegionMesh& floor = Region(0).meshes[0];
  const RegionMesh& wall = Region(0).meshes[1];
  EXPECT_EQ(floor.container,
            static_cast<LevelFrame*>(GfxUtil_FrameFind(t.geometry->frameRoot, "floor_"))->Container());
  EXPECT_EQ(floor.renderFlags, 0u);
  // The sample names file gives "wall_" 0x100000; a scroll speed adds the scrolling bit.
  EXPECT_EQ(wall.renderFlags, 0x100000u | kRegionMeshScrolling);
  EXPECT_FLOAT_EQ(wall.entryValues[1], 0.5f);
}

TEST_F(RegionTableLoadTest, TheLastOfEqualNamesGivesTheValue) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    std::vector<std::pair<std::string, uint32_t>> names = {{"a_", 1}, {"b_", 2}, {"a_", 3}};
    for (int i = 0; i < 130; ++i) names.push_back({"late_", 9});
    b.Add("many.names", region_files::NamesFileBytes(names), archive_builder::kStored, 7);
  });
  RegionTable t(-1);
  t.LoadNames(Id("many.names"));
  // The file lists 3 + 130 = 133 names, yet the count comes out at kRegionNameCapacity and no
  // fault is recorded.
  EXPECT_EQ(t.nameCount, kRegionNameCapacity);
  EXPECT_EQ(t.FindNameValue("a_"), 3u);
  EXPECT_EQ(t.FindNameValue("b_"), 2u);
  EXPECT_EQ(t.FindNameValue("late_"), 9u);
  EXPECT_EQ(t.FindNameValue("c_"), 0u);
  EXPECT_EQ(t.FindNameValue(nullptr), 0u);
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(RegionTableLoadTest, MalformedRegionFilesAreFaultsNamingTheFile) {
  archive_builder::Bytes negative = RegionFileBytes({{"floor_01"}}, {}, {});
  // 0x90 is 144 as an unsigned byte and 144 - 256 = -112 as a signed one, which is the length the
  // fault text reports.
  negative[4 + 40] = 0x90;  // the name length byte
  archive_builder::Bytes short_light = RegionFileBytes({}, {}, {LightRecord{}});
  // The light count still says 1, but its record now lacks its last 4 bytes.
  short_light.resize(short_light.size() - 4);
  archive_builder::Bytes huge = RegionFileBytes({}, {}, {});
  // The file opens with the mesh count, low byte first, so setting byte 3 turns a count of 0 into
  // 0x7F000000, about 2.1 billion entries.
  huge[3] = 0x7F;
  struct Case {
    const char* file;
    archive_builder::Bytes bytes;
    const char* fault;
  } cases[] = {{"negative.bin", negative, "name length of -112"},
               {"light.bin", short_light, "light count does not fit"},
               {"huge.bin", huge, "do not fit"}};
  StartLevel([&](archive_builder::ArchiveBuilder& b) {
    for (const Case& c : cases) b.Add(c.file, c.bytes, archive_builder::kStored, 7);
  });
  SetSolids({{-100, -100, 100, 100}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    data_fault_control::ResetFaults();
    RegionTable& t = LoadTable(region_files::kLevelGeometryName, c.file);
    EXPECT_EQ(load_result_, 0);
    ExpectFault(c.file, c.fault);
    EXPECT_EQ(t.regionCount, 1);
    EXPECT_EQ(Region(0).meshCount, 0);
  }
}

TEST_F(RegionTableLoadTest, AParticleCountBeyondTheLeastRecordsIsRefusedBeforeAnyIsMade) {
  // 100 systems announced, 200 bytes after the count: one byte each would fit, a least record would not.
  archive_builder::Bytes bytes = RegionFileBytes({}, {}, {});
  // Keeps only the mesh count of 0; the loop then writes the particle count, 100, as four bytes
  // with the low one first.
  bytes.resize(4);
  for (uint8_t b : {100, 0, 0, 0}) bytes.push_back(b);
  bytes.resize(bytes.size() + 200, 0);
  StartLevel([&](archive_builder::ArchiveBuilder& b) { b.Add("crowd.bin", bytes, archive_builder::kStored, 7); });
  SetSolids({{-100, -100, 100, 100}});
  RegionTable& t = LoadTable(region_files::kLevelGeometryName, "crowd.bin");
  EXPECT_EQ(load_result_, 0);
  ExpectFault("crowd.bin", "particle-system count does not fit");
  EXPECT_EQ(t.particleSystems, nullptr);
  EXPECT_EQ(t.particleSystemCount, 0);
}

TEST_F(RegionTableLoadTest, NothingIsReadAfterTheSystemsFoundNoMemory) {
  std::vector<particle_files::SystemRecord> systems(40);
  StartLevel([&](archive_builder::ArchiveBuilder& b) {
    b.Add("many.bin", RegionFileBytes({{"floor_01"}}, systems, {LightRecord{1, 2, 2, 1, {1, 0, 0}}}),
          archive_builder::kStored, 7);
  });
  SetSolids({{-100, -100, 100, 100}});
  // The table's own allocations up to the systems' array: the geometry is cached already.
  AcquireGeometry(region_files::kLevelGeometryName);
  // The steps of LoadTable are spelled out here because the failure has to be armed between
  // LoadNames and Load; armed earlier, it could hit another allocation.
  table_ = std::make_unique<RegionTable>(Id(region_files::kLevelGeometryName));
  table_->LoadNames(Id(guest_data::kRegionNamesFileName));
  table_->collisionMap = &list_;
  // Skips no allocation and fails one: the first that Load makes, which is the systems' array. The
  // call with two zeros after Load disarms it.
  framework_control::FailGameAllocations(0, 1);
  quor::log::control::BeginCapture();
  load_result_ = table_->Load(Id("many.bin"), renderer_);
  quor::log::control::EndCapture();
  framework_control::FailGameAllocations(0, 0);
  RegionTable& t = *table_;
  EXPECT_TRUE(quor::log::control::Captured("no memory for 40 particle systems"));
  EXPECT_EQ(load_result_, 0);
  EXPECT_EQ(t.particleSystems, nullptr);
  EXPECT_EQ(t.particleSystemCount, 0);
  EXPECT_EQ(t.lights, nullptr) << "the lights after the systems are not read";
  EXPECT_EQ(t.lightCount, 0);
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << "no memory is no fault of the file";
  // The meshes read before the systems are still placed.
  EXPECT_EQ(Region(0).meshCount, 1);
}

TEST_F(RegionTableLoadTest, SelectingARegionResetsTheEngineAndRegistersItsSystems) {
  StartLevel();
  SetSolids({{0, 0, 5, 5}, {5, 0, 11, 5}});
  RegionTable& t = LoadTable(region_files::kLevelGeometryName, "regions.bin");
  ParticleEngine* engine = renderer_->particleEngines[0];
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(t.particleSystemCount, 1);
  ASSERT_EQ(Region(0).particleSystemCount, 1);
  EXPECT_EQ(Region(1).particleSystemCount, 0);

  EXPECT_EQ(t.SelectRegion(renderer_, 0, 1), 1);
  EXPECT_EQ(engine->registeredCount, 1);
  EXPECT_EQ(engine->systems[0], &t.particleSystems[0]);
  EXPECT_FLOAT_EQ(engine->origin.x, 2.5f);
  // The same index changes nothing, the second index included.
  EXPECT_EQ(t.SelectRegion(renderer_, 0, -1), 0);
  EXPECT_EQ(t.secondRegion, 1);
  EXPECT_EQ(t.SelectRegion(renderer_, 1, -1), 1);
  // Region 1 has no system of its own, so a count of 0 shows that the system of region 0 was taken
  // out by the change.
  EXPECT_EQ(engine->registeredCount, 0);
  EXPECT_EQ(t.secondRegion, -1);
  EXPECT_EQ(t.SelectRegion(renderer_, -1, -1), 1);
  EXPECT_EQ(t.currentRegion, -1);
  // An index beyond the table selects none rather than a stray record.
  EXPECT_EQ(t.SelectRegion(renderer_, 5, -1), 0);
  // Index 5 is taken as -1, which is already current, so the call before this line reports no
  // change with 0.
  EXPECT_EQ(t.currentRegion, -1);
}

TEST_F(RegionTableLoadTest, CurrentRegionLightsFitTheCallersArray) {
  StartLevel();
  SetSolids({{0, 0, 5, 5}, {5, 0, 11, 5}});
  RegionTable& t = LoadTable(region_files::kLevelGeometryName, "regions.bin");
  ASSERT_EQ(t.lightCount, 2);
  t.SelectRegion(renderer_, 0, -1);
  Light extra;
  Light* extras[1] = {&extra};
  // Hands the caller's light to the current region, so it has to come before the query. The list
  // keeps the pointer itself, as out[1] shows, so extra must outlive the queries that follow.
  t.DrawCurrentRegionB(extras, 1);
  Light* out[8] = {};
  int32_t count = 0;
  EXPECT_EQ(t.GetCurrentRegionLights(&count, out, 8), 0);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(out[0], &t.lights[0]);
  EXPECT_EQ(out[1], &extra);
  // With room for 1, the count tells what fitted, not the 2 lights the region holds; the result is
  // 0 as before.
  EXPECT_EQ(t.GetCurrentRegionLights(&count, out, 1), 0);
  EXPECT_EQ(count, 1);
}

}  // namespace
