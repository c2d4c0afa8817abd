/*
 * Tests level geometry from archive file to prepared meshes. Acquire reads a descriptor, loads the
 * .x file it names into a tree of frames with mesh containers, and shares one counted record per
 * file id. Preparation then optimises each mesh, makes two clones of it and sets its pass flags,
 * while ticks keep the loading screen drawn. The tests end their records with a forced Release,
 * and those that change the clock or the top state manager put them back, since both outlive a
 * single record.
 */
#include "game/data/level_geometry_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/data/level_hierarchy_allocator.h"
#include "game/data/loading_screen_tick.h"
#include "game/framework/framework_control.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/state_machine.h"
#include "game/framework/tagged_alloc.h"
#include "platform/quor/kernel/kernel_control.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "tests/game/data/level_engine.h"

namespace {

class LevelGeometryTest : public data_test::LevelEngineTest {};

// The cast relies on the record's frames having been created as LevelFrame. Most callers use the
// result directly, so the name must exist in the tree.
LevelFrame* Find(LevelGeometryRecord* record, const char* name) {
  return static_cast<LevelFrame*>(GfxUtil_FrameFind(record->frameRoot, name));
}

TEST_F(LevelGeometryTest, OneSharedRecordPerDescriptorUntilAForcedRelease) {
  StartLevel();
  LevelGeometryRecord* first = AcquireGeometry(region_files::kLevelGeometryName);
  ASSERT_NE(first, nullptr);
  LevelGeometryRecord* second = AcquireGeometry(region_files::kLevelGeometryName);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->reference_count, 2);
  EXPECT_EQ(first->file_id, Id(region_files::kLevelGeometryName));
  // The file stream is needed only during the load and is not kept in the finished record.
  EXPECT_EQ(first->stream, nullptr);
  EXPECT_EQ(first->loaderBuffer, renderer_->GetLoaderBuffer());
  ASSERT_NE(Find(first, "floor_"), nullptr);

  // An unforced release leaves the record cached for the next request.
  LevelGeometryCache::Release(manager_, first, 0);
  EXPECT_EQ(manager_->FindRecord(Id(region_files::kLevelGeometryName)), first);
  // After the forced release the manager no longer knows the record, so neither first nor second
  // may be used again.
  LevelGeometryCache::Release(manager_, first, 1);
  EXPECT_EQ(manager_->FindRecord(Id(region_files::kLevelGeometryName)), nullptr);
  // The next request loads a new record.
  LevelGeometryRecord* again = AcquireGeometry(region_files::kLevelGeometryName);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->reference_count, 1);
  LevelGeometryCache::Release(manager_, again, 1);
}

TEST_F(LevelGeometryTest, AFailedLoadIsNotCached) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    // The descriptor itself is sound; it is the .x file it names that does not exist. The next one
    // names a file that breaks off inside its mesh.
    b.Add("missing.lvg", model_files::DescriptorBytes("nowhere.x", {}), archive_builder::kStored, 7);
    b.Add("broken.x", std::string("xof 0303txt 0032\nFrame a { Mesh { 3; 0;0;0;, "), archive_builder::kStored, 7);
    b.Add("broken.lvg", model_files::DescriptorBytes("broken.x", {}), archive_builder::kStored, 7);
  });
  for (const char* name : {"missing.lvg", "broken.lvg"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AcquireGeometry(name), nullptr);
    EXPECT_EQ(manager_->FindRecord(Id(name)), nullptr);
  }
  EXPECT_EQ(LevelGeometryCache::Acquire(manager_, -1, __FILE__, __LINE__, renderer_), nullptr);
  // None of these failures is a data fault, so the null result is all that tells the caller.
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(LevelGeometryTest, AShortDescriptorIsADataFaultNamingIt) {
  // Cut inside the name, inside the count, inside an entry, and a count beyond the file.
  model_files::DescriptorEntry entry;
  entry.name = "stone";
  entry.textures[0] = "stone.dds";  // longer than the least entry, so only the entry's own read sees the cut
  const archive_builder::Bytes whole = model_files::DescriptorBytes("level.x", {entry});
  // The name is a length byte and its characters, so the count starts at 1 + 7 = 8. The cut at 4
  // bytes thus falls inside the name, and the cut at 8 + 2 = 10 inside the count.
  const size_t count_at = 1 + std::string("level.x").size();
  archive_builder::Bytes in_entry(whole.begin(), whole.end() - 3);
  archive_builder::Bytes beyond = model_files::DescriptorBytes("level.x", {});
  // Changes the count alone, so the descriptor promises entries that are not there.
  beyond[count_at] = 9;
  const std::pair<const char*, archive_builder::Bytes> cases[] = {
      {"cut_name.lvg", archive_builder::Bytes(whole.begin(), whole.begin() + 4)},
      {"cut_count.lvg", archive_builder::Bytes(whole.begin(), whole.begin() + count_at + 2)},
      {"cut_entry.lvg", in_entry},
      {"beyond.lvg", beyond}};
  StartLevel([&](archive_builder::ArchiveBuilder& b) {
    for (const auto& [name, bytes] : cases) b.Add(name, bytes, archive_builder::kStored, 7);
  });
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    data_fault_control::ResetFaults();
    EXPECT_EQ(AcquireGeometry(name), nullptr);
    EXPECT_EQ(manager_->FindRecord(Id(name)), nullptr);
    ExpectFault(name, "descriptor is cut short");
  }
}

TEST_F(LevelGeometryTest, ContainersKeepHeapMeshesMaterialsAndBounds) {
  StartLevel();
  LevelGeometryRecord* record = AcquireGeometry(region_files::kLevelGeometryName);
  ASSERT_NE(record, nullptr);
  LevelMeshContainer* floor = Find(record, "floor_")->Container();
  ASSERT_NE(floor, nullptr);
  ASSERT_NE(floor->Mesh(), nullptr);
  EXPECT_EQ(floor->mesh_data.type, kGfxMeshDataMesh);
  // The container's mesh is the conversion made outside the region, which later loads rewind.
  const LinearRegionInfo region = GetLinearRegionInfo();
  const auto* address = reinterpret_cast<const uint8_t*>(floor->Mesh());
  EXPECT_FALSE(address >= region.base && address < region.base + region.size);
  EXPECT_EQ(GfxUtil_MeshGetVertexStride(floor->Mesh()), 44u);  // layout C
  ASSERT_EQ(floor->num_materials, 1u);
  EXPECT_NE(floor->materialArray[0].textures.texture[0], nullptr);  // from the effect instance
  EXPECT_NE(floor->adjacency, nullptr);
  EXPECT_FLOAT_EQ(floor->boundingCentre.x, 2.0f);
  EXPECT_FLOAT_EQ(floor->boundingCentre.y, 2.0f);
  // A centre of (2, 2) fits a floor reaching from 0 to 4 on both axes. Half its diagonal is sqrt(2
  // x 2 + 2 x 2), about 2.83, so a radius above 2.8 takes in the corners.
  EXPECT_GT(floor->boundingRadius, 2.8f);
  // A frame that only groups others has no container, so code that walks the tree must check for
  // null.
  EXPECT_EQ(Find(record, "level")->Container(), nullptr);
  LevelGeometryCache::Release(manager_, record, 1);
}

// Each round lets `skip` allocations through and fails the next one, which moves the failure step
// by step through the whole load. A load may return null or cope with the failure, but a record it
// does return must have its material.
TEST_F(LevelGeometryTest, AnAllocationThatFailsDuringALoadFailsItOrLosesNoMaterial) {
  StartLevel();
  bool failed_any = false;
  for (int skip = 0; skip < 200; ++skip) {
    SCOPED_TRACE(skip);
    framework_control::FailGameAllocations(skip, 1);
    LevelGeometryRecord* record = AcquireGeometry(region_files::kLevelGeometryName);
    // The armed failure is used up once an allocation meets it. This has to be read before the
    // next line disarms it, or every round would look as if it had been reached.
    const bool reached = !framework_control::GameAllocationsFailing();
    // A failure still pending would otherwise strike in later code, outside the load under test.
    framework_control::FailGameAllocations(0, 0);
    if (record == nullptr) {
      failed_any = true;
    } else {
      LevelMeshContainer* floor = Find(record, "floor_")->Container();
      ASSERT_NE(floor, nullptr);
      EXPECT_EQ(floor->num_materials, 1u);
      EXPECT_NE(floor->materialArray, nullptr);
      LevelGeometryCache::Release(manager_, record, 1);
    }
    if (!reached) break;  // the load made fewer allocations than skipped
  }
  // Guards against a loop that passes because no failure ever reached the load.
  EXPECT_TRUE(failed_any);
}

TEST_F(LevelGeometryTest, PreparationClonesMeshesAndSetsPassFlagsFromTheFirstTexture) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    AddGeometry(b, "mixed", {region_files::Group("group", {region_files::Quad("plain", 0, 0, 1, 1, "")}),
                             region_files::Quad("", 0, 0, 1, 1, "level_glass.dds")});
  });
  LevelGeometryRecord* record = AcquireGeometry("mixed.lvg");
  ASSERT_NE(record, nullptr);
  LevelGeometryRecord* level = AcquireGeometry(region_files::kLevelGeometryName);
  ASSERT_NE(level, nullptr);
  record->PrepareMeshes();
  level->PrepareMeshes();

  LevelMeshContainer* plain = Find(record, "plain")->Container();
  // The second quad has no name to search for, so it is reached as the sibling of the group.
  LevelFrame* unnamed = Find(record, "group")->Sibling();
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->name, nullptr);
  // A mesh without a texture gets neither flag. The glass quad and the wall go to the translucent
  // pass, the floor to the opaque one.
  struct Case {
    LevelMeshContainer* container;
    uint8_t translucent, opaque;
  } cases[] = {{plain, 0, 0},
               {unnamed->Container(), 1, 0},
               {Find(level, "floor_")->Container(), 0, 1},
               {Find(level, "wall_")->Container(), 1, 0}};
  for (const Case& c : cases) {
    ASSERT_NE(c.container, nullptr);
    EXPECT_EQ(c.container->translucentPass, c.translucent);
    EXPECT_EQ(c.container->opaquePass, c.opaque);
    ASSERT_NE(c.container->firstClone, nullptr);
    ASSERT_NE(c.container->secondClone, nullptr);
    // The clones have vertex layouts of their own, 32 and 36 bytes, against the 44 bytes of the
    // floor's mesh as loaded.
    EXPECT_EQ(GfxUtil_MeshGetVertexStride(c.container->firstClone), 32u);
    EXPECT_EQ(GfxUtil_MeshGetVertexStride(c.container->secondClone), 36u);
    ASSERT_EQ(c.container->attributeRangeCount, 1u);
    EXPECT_EQ(c.container->attributeTable[0].attrib_id, 0u);
    // A quad is two triangles, and with a single material both fall into one attribute range.
    EXPECT_EQ(c.container->attributeTable[0].face_count, 2u);
  }
  LevelGeometryCache::Release(manager_, record, 1);
  LevelGeometryCache::Release(manager_, level, 1);
}

TEST_F(LevelGeometryTest, CallbacksRefuseWhatALevelCannotHold) {
  StartLevel();
  LevelHierarchyAllocator allocator(renderer_, nullptr);
  GfxFrame* frame = nullptr;
  ASSERT_EQ(allocator.CreateFrame(nullptr, &frame), 0);
  EXPECT_EQ(frame->name, nullptr);
  EXPECT_EQ(static_cast<LevelFrame*>(frame)->attached, nullptr);
  EXPECT_EQ(allocator.DestroyFrame(frame), 0);
  // Starting from a pointer that is not null shows that the refusing callback itself clears the
  // output.
  GfxMeshContainer* container = reinterpret_cast<GfxMeshContainer*>(1);
  // The data claims to be a mesh but carries none, which must give the general failure code
  // 0x80004005.
  GfxMeshData none{kGfxMeshDataMesh, nullptr};
  EXPECT_EQ(allocator.CreateMeshContainer("x", &none, nullptr, nullptr, 0, nullptr, nullptr, &container),
            static_cast<int32_t>(0x80004005u));
  EXPECT_EQ(container, nullptr);
}

// A state that counts its draws, so that a test can tell how many frames a tick produced.
class CountingState : public State {
 public:
  CountingState(StateMachine* owner, int id) : State(owner), id_(id) {}
  void Render(Renderer*) override { ++renders; }
  int GetId() const override { return id_; }
  int renders = 0;

 private:
  int id_;
};

// The tick draws this state through DrawLoadingScreenFrame and not through Render; the separate
// counters show which way was taken.
class GameplayLoadingState : public CountingState, public LoadingScreenSource {
 public:
  using CountingState::CountingState;
  void DrawLoadingScreenFrame(Renderer*) override { ++loading_frames; }
  int loading_frames = 0;
};

TEST_F(LevelGeometryTest, LoadingTicksDrawAtMostOneFramePerSixteenMilliseconds) {
  StartLevel();
  // With a virtual clock the elapsed time is exact, so both sides of the 16 ms limit can be
  // tested.
  quor::kernel::UseVirtualClock(1000);
  auto* machine = GameNew<StateMachine>(4);
  CountingState front(machine, 1);
  GameplayLoadingState gameplay(machine, 2);
  machine->Register(&front);
  machine->Register(&gameplay);
  GetEngine()->SetTopStateManager(machine);
  machine->SwitchStateNow(1);

  LevelGeometryRecord record;
  record.loadTimeStamp = 1000;
  LoadingScreenTick(&record, renderer_);
  quor::kernel::AdvanceVirtualClock(16);
  LoadingScreenTick(&record, renderer_);  // 16 ms is not more than 16
  EXPECT_EQ(front.renders, 0);
  // At 1017 the difference is 17 and a frame is drawn. The draw moves the time stamp to 1017, so
  // the second tick finds 0 ms elapsed and draws nothing.
  quor::kernel::AdvanceVirtualClock(1);
  LoadingScreenTick(&record, renderer_);
  LoadingScreenTick(&record, renderer_);
  EXPECT_EQ(front.renders, 1);
  EXPECT_EQ(record.loadTimeStamp, 1017);

  machine->SwitchStateNow(2);
  quor::kernel::AdvanceVirtualClock(17);
  LoadingScreenTick(&record, renderer_);
  EXPECT_EQ(gameplay.loading_frames, 1);
  EXPECT_EQ(gameplay.renders, 0);
  // The registered states are locals of this test, so the engine must let go of the machine before
  // they are destroyed.
  GetEngine()->SetTopStateManager(nullptr);
  quor::kernel::UseRealClock();
}

// Every loading frame moves the clock on, so that every tick of a preparation draws one, and notes the
// frames whose meshes were cloned since the last one: the order in which preparation reached them.
class PreparationOrder : public GameplayLoadingState {
 public:
  using GameplayLoadingState::GameplayLoadingState;
  void DrawLoadingScreenFrame(Renderer*) override {
    // 17 ms is just over the limit, so the next tick draws again.
    quor::kernel::AdvanceVirtualClock(17);
    Note(record->frameRoot);
  }
  // Frames found in the same call are listed in the order of this walk, not of preparation. The
  // result is therefore exact only when no more than one mesh was cloned since the last draw,
  // which is why every tick has to draw.
  void Note(LevelFrame* frame) {
    for (LevelFrame* f = frame; f != nullptr; f = f->Sibling()) {
      // A first clone marks a frame as prepared. Frames already listed are passed over, because
      // each call walks the whole tree again.
      if (f->Container() != nullptr && f->Container()->firstClone != nullptr && f->name != nullptr &&
          std::find(order.begin(), order.end(), f->name) == order.end())
        order.emplace_back(f->name);
      Note(f->FirstChild());
    }
  }
  LevelGeometryRecord* record = nullptr;
  std::vector<std::string> order;
};

TEST_F(LevelGeometryTest, PreparationTakesEverySiblingBeforeTheChildrenOfTheLastFirst) {
  StartLevel([](archive_builder::ArchiveBuilder& b) {
    region_files::FrameSpec a = region_files::Quad("a", 0, 0, 1, 1, "");
    a.children = {region_files::Quad("a1", 0, 0, 1, 1, "")};
    region_files::FrameSpec b_frame = region_files::Quad("b", 0, 0, 1, 1, "");
    b_frame.children = {region_files::Quad("b1", 0, 0, 1, 1, "")};
    AddGeometry(b, "tree", {a, b_frame});
  });
  LevelGeometryRecord* record = AcquireGeometry("tree.lvg");
  ASSERT_NE(record, nullptr);
  quor::kernel::UseVirtualClock(1000);
  auto* machine = GameNew<StateMachine>(4);
  PreparationOrder gameplay(machine, 2);
  gameplay.record = record;
  machine->Register(&gameplay);
  GetEngine()->SetTopStateManager(machine);
  machine->SwitchStateNow(2);
  // With the clock at 1000 the first tick already sees far more than 16 ms and draws, so the first
  // frame is noted by itself.
  record->loadTimeStamp = 0;
  record->PrepareFrameMeshes(record->frameRoot, renderer_);
  // The siblings a and b come first, then b1 under the last sibling, then a1. Names are noted only
  // while drawing, so a1 also shows that a tick follows the last clone.
  EXPECT_EQ(gameplay.order, (std::vector<std::string>{"a", "b", "b1", "a1"}));
  GetEngine()->SetTopStateManager(nullptr);
  quor::kernel::UseRealClock();
  LevelGeometryCache::Release(manager_, record, 1);
}

TEST_F(LevelGeometryTest, PreparationOptimisesTheMeshInPlace) {
  // A quad with a fifth vertex no face uses: only the in-place optimisation drops it.
  const std::string x =
      "xof 0303txt 0032\nFrame spare {\n FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, "
      "0.0,0.0,0.0,1.0;; }\n Mesh {\n  5;\n  0;0;0;, 0;1;0;, 9;9;9;, 1;1;0;, 1;0;0;;\n  2;\n  3;0,1,3;, 3;0,3,4;;\n"
      "  MeshTextureCoords { 5; 0.0;1.0;, 0.0;0.0;, 0.5;0.5;, 1.0;0.0;, 1.0;1.0;; }\n"
      "  MeshMaterialList { 1; 2; 0, 0;;\n   Material { 1.0;1.0;1.0;1.0;; 1.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; }\n  }\n"
      " }\n}\n";
  StartLevel([&](archive_builder::ArchiveBuilder& b) {
    b.Add("spare.x", archive_builder::Bytes(x.begin(), x.end()), archive_builder::kStored, 7);
    b.Add("spare.lvg", model_files::DescriptorBytes("spare.x", {}), archive_builder::kStored, 7);
  });
  LevelGeometryRecord* record = AcquireGeometry("spare.lvg");
  ASSERT_NE(record, nullptr);
  LevelMeshContainer* c = Find(record, "spare")->Container();
  ASSERT_NE(c, nullptr);
  // Loading keeps all five vertices, although the faces 0,1,3 and 3,0,4 never use vertex 2.
  ASSERT_EQ(GfxUtil_MeshGetVertexCount(c->Mesh()), 5u);
  record->PrepareMeshes();
  // The count is taken from the container's own mesh and not from a clone, so the drop from 5 to 4
  // shows that this mesh was changed. Both faces must survive it.
  EXPECT_EQ(GfxUtil_MeshGetVertexCount(c->Mesh()), 4u);
  EXPECT_EQ(GfxUtil_MeshGetFaceCount(c->Mesh()), 2u);
  LevelGeometryCache::Release(manager_, record, 1);
}

}  // namespace
