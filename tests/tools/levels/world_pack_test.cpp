/*
 * Packs a sample world of rooms, markers, a map mesh and regions, then checks what the game loads
 * from it and how the title ends on a damaged part file. PackSampleWorld writes the archives
 * before an application starts. Build then fills a World in steps that rest on each other: the
 * level, the objects of every part, the collision indices, the regions. The first test compares
 * the result with the sample's values; the second cuts one part file short and loads objects from
 * that part alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/data/region_table.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/world/collision_map.h"
#include "game/world/entity.h"
#include "game/world/level.h"
#include "game/world/level_info.h"
#include "game/world/solid_block.h"
#include "game/world/world.h"
#include "game/world/world_holder.h"
#include "platform/quor/kernel/title_exit.h"
#include "platform/quor/log_control.h"
#include "platform/quor/title_state.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/level_files.h"
#include "tests/tools/models/model_pack.h"

namespace {

// One whole unit of the coordinates and sizes compared below: 8 * U is 524288.
constexpr int32_t U = 0x10000;

class WorldPackTest : public data_test::GameFolderTest {
 protected:
  // Packs the sample world with the packer; the description names the ids the packed archive gives (a
  // first packing finds them, the names and so the ids stay). `damage` may change the files first.
  using Files = std::vector<std::pair<std::string, archive_builder::Bytes>>;
  void PackSampleWorld(const std::function<void(Files&)>& damage = {}) {
    // No ids exist before the first packing, so each name gets -1 for now; this pass only needs
    // the names.
    auto files = level_files::SampleWorldFiles([](const std::string&) { return -1; });
    ASSERT_TRUE(model_pack::PackWithModel(files));
    ArchiveManager& packed = LoadWritten();
    files = level_files::SampleWorldFiles([&packed](const std::string& name) { return packed.FindFile(name.c_str()); });
    // The second file set already holds its ids, so the manager can go before the packer writes
    // the archives anew.
    manager_.reset();
    // The damage comes before the packing, so the archive is built from the altered bytes and the
    // fault shows up only when the game reads the file.
    if (damage) damage(files);
    ASSERT_TRUE(model_pack::PackWithModel(files));
  }
  // What the level construction does: the description, the world, every object of every part, the regions.
  void Build(World& world) {
    world.level = new Level(&world);
    for (int32_t p = 0; p < world.levelInfo->partCount; ++p) {
      const int32_t file = world.levelInfo->partFileIds[p];
      // A part file begins with its object count, and the objects are loaded by index from 0 to
      // count - 1.
      const int32_t count = static_cast<int32_t>(ReadFirstU32OfFile(file));
      for (int32_t i = 0; i < count; ++i) ASSERT_TRUE(LoadLevelEntities(world.level, file, i));
    }
    world.level->FinishLoading();
    world.collisionMap->BuildIndices();
    // The solids come from the collision map once all objects are loaded and indexed; the region
    // table needs them before Load, which makes a region for each solid.
    world.regionTable->collisionMap = world.collisionMap->SolidList();
    ASSERT_EQ(world.regionTable->Load(world.levelInfo->regionFileId, GetEngine()->renderer()), 1);
  }
};

TEST_F(WorldPackTest, APackedLevelLoadsIntoAWorldAsWritten) {
  PackSampleWorld();
  {
    Application application;
    ASSERT_TRUE(application.Init());
    ArchiveManager* manager = GetArchiveManager();
    LevelInfo info(manager->FindFile(level_files::kSampleDescriptionName));
    ASSERT_EQ(info.partCount, 2);
    EXPECT_EQ(info.partFileIds[1], manager->FindFile(level_files::kSamplePartNames[1]));
    EXPECT_EQ(info.mapMeshFileId, manager->FindFile(level_files::kSampleMapName));
    EXPECT_EQ(info.lightCount, 1);
    EXPECT_FLOAT_EQ(info.lightOffsets[0][2], -4.0f);
    EXPECT_EQ(info.bandCount, 1);
    EXPECT_FLOAT_EQ(info.bandHighs[0], 0.9f);
    EXPECT_EQ(info.backdropScale, 3.0f);
    ASSERT_EQ(info.overlayCount, 1);
    EXPECT_EQ(info.overlayFileIds[0], -1);

    WorldHolder holder;
    World world(&holder, &info, nullptr, nullptr);
    Build(world);
    ASSERT_EQ(world.level->entityCount, 4);
    // Entities keep their load order: the rooms of part 0, then the markers of part 1.
    const char* names[] = {"room_a", "room_b", "start", "exit"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(world.level->entities[i]->name, names[i]);
    auto* room_a = dynamic_cast<SolidBlock*>(world.level->entities[0]);
    auto* room_b = dynamic_cast<SolidBlock*>(world.level->entities[1]);
    ASSERT_TRUE(room_a != nullptr && room_b != nullptr);
    EXPECT_EQ(room_b->x, 8 * U);
    EXPECT_EQ(room_b->w, 8 * U);
    EXPECT_EQ(room_b->flag, 1);
    Entity* start = world.FindEntityByName("start");
    Entity* exit = world.FindEntityByName("exit");
    EXPECT_EQ(start->linkedEntity, exit);
    EXPECT_EQ(start->region, room_a);
    EXPECT_EQ(exit->region, room_b);
    EXPECT_EQ(exit->h, 2 * U);
    EXPECT_EQ(world.level->typeCounts[1], 2);
    // The regions' walls join the map's segments; the map mesh's floors, ledge and walls answer.
    EXPECT_EQ(world.collisionMap->solidCount, 2);
    EXPECT_EQ(world.collisionMap->blockCount, 2 + 4);
    EXPECT_EQ(world.collisionMap->TestCell(2, 0, 0), 2);
    EXPECT_EQ(world.collisionMap->TestCell(10, 2, 0), -1);
    EXPECT_EQ(world.collisionMap->TestCell(12, 2, 0), 1);
    EXPECT_EQ(world.collisionMap->TestCell(-1, 2, 0), 3);
    EXPECT_EQ(world.collisionMap->TestCell(16, 2, 0), 3);
    EXPECT_EQ(world.collisionMap->TestCell(8, 2, kQueryObjectBlocks), 0);  // the walls start disabled
    // Column 8 is the left edge of room_b, whose x is 8 * U, so enabling its left wall turns the
    // answer for that cell from 0 to 3.
    room_b->SetLeftWallEnabled(1);
    EXPECT_EQ(world.collisionMap->TestCell(8, 2, kQueryObjectBlocks), 3);
    int32_t left = 0, row = 0;
    EXPECT_EQ(world.collisionMap->MeasureRunWidth(3 * U, 0, &left, &row, 0), 6);
    EXPECT_EQ(left, -1);
    // The region table built one region per solid.
    EXPECT_EQ(world.regionTable->regionCount, 2);
    EXPECT_TRUE(world.LoadHints());
    EXPECT_EQ(world.hintCount, 7);
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  }
  quor::app::ResetTitleState();
}

// The title's own quit path: the fault is logged naming the file, and the title ends with code 1.
TEST_F(WorldPackTest, ADamagedPartFileEndsTheTitleWithCodeOneNamingIt) {
  PackSampleWorld([](Files& files) {
    // Ten bytes go from the end, so the last object, "exit", is the one cut short.
    for (auto& [name, bytes] : files)
      if (name == level_files::kSamplePartNames[1]) bytes.resize(bytes.size() - 10);
  });
  // With no handler set, a data fault takes the title's own exit. The reset that follows clears
  // earlier exit state, so the checks at the end see this run's request and code.
  data_fault_control::SetQuitHandler(nullptr);
  quor::app::ResetTitleState();
  {
    Application application;
    ASSERT_TRUE(application.Init());
    ArchiveManager* manager = GetArchiveManager();
    LevelInfo info(manager->FindFile(level_files::kSampleDescriptionName));
    WorldHolder holder;
    World world(&holder, &info, nullptr, nullptr);
    world.level = new Level(&world);
    const int32_t part = info.partFileIds[1];
    quor::log::control::BeginCapture();
    bool unwound = false;
    try {
      LoadLevelEntities(world.level, part, 0);
      LoadLevelEntities(world.level, part, 1);
    } catch (const quor::kernel::TitleExitUnwind&) {
      unwound = true;
    }
    quor::log::control::EndCapture();
    EXPECT_TRUE(unwound);
    // The exception passes out through the loader, and the level's stream pointer must be null
    // again even so.
    EXPECT_EQ(world.level->objectStream, nullptr);
    EXPECT_TRUE(quor::log::control::Captured("data file \"sample_markers.obj\" in "));
    EXPECT_TRUE(quor::log::control::Captured(".bar: object \"exit\""));
  }
  // The exit request outlives the application, so it is read after the block and cleared before
  // the test ends.
  EXPECT_TRUE(quor::app::TitleExitRequested());
  EXPECT_EQ(quor::app::TitleExitCode(), 1);
  quor::app::ResetTitleState();
}

}  // namespace
