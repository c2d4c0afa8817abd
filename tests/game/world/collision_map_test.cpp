#include "game/world/collision_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/data_fault_control.h"
#include "game/world/solid_block.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/level_files.h"

namespace {

constexpr int32_t U = 0x10000;

using level_files::BlockTriangle;
using level_files::FloorTriangle;
using level_files::Triangle;

// A map mesh loaded from X text, released with the test.
class MapMesh {
 public:
  explicit MapMesh(const std::vector<Triangle>& triangles) {
    const std::string text = level_files::MapMeshText(triangles);
    EXPECT_GE(GfxUtil_LoadMeshFromXInMemory(text.data(), static_cast<uint32_t>(text.size()), 0x110, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, &mesh_),
              0);
  }
  ~MapMesh() {
    if (mesh_ != nullptr) mesh_->Release();
  }
  GfxMesh* get() const { return mesh_; }

 private:
  GfxMesh* mesh_ = nullptr;
};

class CollisionMapTest : public data_test::GameFolderTest {
 protected:
  // A floor from b to c on row 0, a block in column 6 (rows 0 to 3), and an object floor from 8 to 10 that
  // counts only when asked for.
  void Standard() {
    map_.AddFloorSegment(0, 2 * U, 5 * U, kMeshSegmentFlags);
    map_.AddBlock(6 * U, 0, 3 * U, kMeshSegmentFlags);
    map_.AddFloorSegment(0, 8 * U, 10 * U, kObjectSegmentFlags);
    map_.BuildIndices();
  }
  CollisionMap map_;
};

TEST_F(CollisionMapTest, AFloorMarksItsEndsAndTheCellsBetween) {
  Standard();
  // Cell -> code, without and with object floors.
  struct Case {
    int32_t cx, cy;
    int32_t plain, with_objects;
  };
  const Case cases[] = {{1, 0, 0, 0},  {2, 0, -1, -1}, {3, 0, 2, 2},  {4, 0, 2, 2},  {5, 0, 1, 1},
                        {6, 0, 3, 3},  {7, 0, 0, 0},   {8, 0, 0, -1}, {9, 0, 0, 2},  {10, 0, 0, 1},
                        {3, 1, 0, 0},  {6, 3, 0, 0},   {6, 2, 3, 3},  {3, -1, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << c.cx << "," << c.cy);
    EXPECT_EQ(map_.TestCell(c.cx, c.cy, 0), c.plain);
    EXPECT_EQ(map_.TestCell(c.cx, c.cy, kQueryObjectFloors), c.with_objects);
  }
  // The nearest cell of a point, and its centre.
  int32_t cx = 0, cy = 0;
  EXPECT_EQ(map_.TestPoint(3 * U + 0x7FFF, 0x8000 - 1, &cx, &cy, 0), 2);
  EXPECT_EQ(cx, 3 * U);
  EXPECT_EQ(cy, 0);
  EXPECT_EQ(map_.TestPoint(4 * U + 0x8000, 0, &cx, &cy, 0), 1);
  EXPECT_EQ(cx, 5 * U);
}

TEST_F(CollisionMapTest, ObjectBlocksAndDisabledSegmentsCountOnlyAsAsked) {
  const int32_t wall = map_.AddBlock(2 * U, 0, 2 * U, kObjectSegmentFlags);
  const int32_t floor = map_.AddFloorSegment(U, 0, 4 * U, kMeshSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.TestCell(2, 0, 0), 0);
  EXPECT_EQ(map_.TestCell(2, 0, kQueryObjectBlocks), 3);
  map_.SetBlockEnabled(wall, 0);
  EXPECT_EQ(map_.IsBlockEnabled(wall), 0);
  EXPECT_EQ(map_.TestCell(2, 0, kQueryObjectBlocks), 0);
  EXPECT_EQ(map_.TestCell(2, 1, 0), 2);
  map_.SetFloorSegmentEnabled(floor, 0);
  EXPECT_EQ(map_.IsFloorSegmentEnabled(floor), 0);
  EXPECT_EQ(map_.TestCell(2, 1, 0), 0);
  map_.SetFloorSegmentEnabled(floor, 1);
  EXPECT_EQ(map_.IsFloorSegmentEnabled(floor), 1);
  EXPECT_EQ(map_.floors[floor].flags, kMeshSegmentFlags);
  // Handles that name nothing change nothing.
  map_.SetBlockEnabled(-1, 1);
  map_.SetBlockEnabled(5, 1);
  EXPECT_EQ(map_.IsFloorSegmentEnabled(7), 0);
}

TEST_F(CollisionMapTest, MergeableSegmentsThatTouchMergeAndObjectOnesNever) {
  EXPECT_EQ(map_.AddFloorSegment(0, 0, 2 * U, kMeshSegmentFlags), 0);
  EXPECT_EQ(map_.AddFloorSegment(0, 2 * U, 4 * U, kMeshSegmentFlags), 0);  // touching
  EXPECT_EQ(map_.AddFloorSegment(0, -3 * U, U, kMeshSegmentFlags), 0);     // overlapping
  EXPECT_EQ(map_.AddFloorSegment(U, 0, U, kMeshSegmentFlags), 1);          // another row
  EXPECT_EQ(map_.AddFloorSegment(0, 5 * U, 6 * U, kMeshSegmentFlags), 2);  // apart
  EXPECT_EQ(map_.AddFloorSegment(0, 0, U, kObjectSegmentFlags), 3);
  EXPECT_EQ(map_.AddFloorSegment(0, 0, U, kObjectSegmentFlags), 4);
  ASSERT_EQ(map_.floorCount, 5);
  EXPECT_EQ(map_.floors[0].low, -3 * U);
  EXPECT_EQ(map_.floors[0].high, 4 * U);

  // Blocks merge unless the object bit is set.
  EXPECT_EQ(map_.AddBlock(U, 0, U, kSegmentEnabled), 0);
  EXPECT_EQ(map_.AddBlock(U, U, 3 * U, kMeshSegmentFlags), 0);
  EXPECT_EQ(map_.AddBlock(U, 0, U, kObjectSegmentFlags), 1);
  EXPECT_EQ(map_.AddBlock(U, 0, U, kObjectSegmentFlags), 2);
  EXPECT_EQ(map_.blocks[0].high, 3 * U);
}

TEST_F(CollisionMapTest, TheSearchesFindTheFirstSegmentInTheRangeInEitherDirection) {
  map_.AddFloorSegment(3 * U, 0, 4 * U, kMeshSegmentFlags);
  map_.AddFloorSegment(U, 0, 4 * U, kMeshSegmentFlags);
  map_.AddFloorSegment(2 * U, 0, 4 * U, kObjectSegmentFlags);
  map_.AddBlock(5 * U, 0, U, kMeshSegmentFlags);
  map_.BuildIndices();
  int32_t to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(U, 0, &to, 0), 1);
  EXPECT_EQ(to, U);
  to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(U, U, &to, 0), 1);  // the lower bound itself is left out
  EXPECT_EQ(to, 3 * U);
  to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(U, U, &to, 1), 1);
  EXPECT_EQ(to, 2 * U);
  // Downwards: the lowest floor above the lower end.
  to = 0;
  EXPECT_EQ(map_.QueryBlocks(U, 3 * U, &to, 0), 1);
  EXPECT_EQ(to, U);
  // Equal bounds, an x outside the extent ([low, high)) and an empty range find nothing, leaving the bound.
  to = U;
  EXPECT_EQ(map_.FindFloorBetween(U, U, &to, 1), 0);
  to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(4 * U, 0, &to, 1), 0);
  EXPECT_EQ(to, 4 * U);
  to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(U, 3 * U, &to, 1), 0);
  // Blocks along a row, both ways.
  int32_t x = 9 * U;
  EXPECT_EQ(map_.QueryCell(0, 0, &x, 0), 1);
  EXPECT_EQ(x, 5 * U);
  x = 0;
  EXPECT_EQ(map_.FindBlockBetween(9 * U, 0, &x, 0), 1);
  EXPECT_EQ(x, 5 * U);
  x = 9 * U;
  EXPECT_EQ(map_.FindBlockBetween(0, U, &x, 0), 0);
  // The upper bound itself counts.
  to = 3 * U;
  EXPECT_EQ(map_.FindFloorBetween(U, 2 * U, &to, 0), 1);
  EXPECT_EQ(to, 3 * U);
  // An empty index finds nothing, and so does a map never indexed.
  CollisionMap empty;
  to = U;
  EXPECT_EQ(empty.TestCell(0, 0, 3), 0);
  empty.AddBlock(0, -U, U, kMeshSegmentFlags);
  EXPECT_EQ(empty.TestCell(0, 0, 3), 0);
  EXPECT_EQ(empty.FindFloorBetween(0, -U, &to, 1), 0);
  empty.BuildIndices();
  EXPECT_EQ(empty.TestCell(0, 0, 3), 3);
}

TEST_F(CollisionMapTest, LowerBoundIsTheFirstKeyAtLeastTheOneAskedFor) {
  const int32_t keys[] = {-4, 1, 1, 3, 7, 7, 7, 9};
  CollisionSegment segments[8];
  const CollisionSegment* index[8];
  for (int i = 0; i < 8; ++i) {
    segments[i] = {keys[i], 0, 0, 0};
    index[i] = &segments[i];
  }
  const int32_t asked[] = {-9, -4, 0, 1, 2, 3, 4, 7, 8, 9, 10};
  const int32_t first[] = {0, 0, 1, 1, 3, 3, 4, 4, 7, 7, -1};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(CollisionMap::LowerBound(asked[i], index, 8), first[i]) << asked[i];
  EXPECT_EQ(CollisionMap::LowerBound(5, index, 1), -1);
  EXPECT_EQ(CollisionMap::LowerBound(-5, index, 1), 0);
}

TEST_F(CollisionMapTest, TheIndicesAreSortedByKeyWhateverTheOrderAdded) {
  for (int32_t key : {5, -2, 9, 0, 0x7FFF0000, -0x7FFF0000}) map_.AddFloorSegment(key, 0, U, kObjectSegmentFlags);
  map_.BuildIndices();
  for (int i = 1; i < map_.floorCount; ++i) EXPECT_LT(map_.floorIndex[i - 1]->key, map_.floorIndex[i]->key);
  // Segments added after the indices are not searched until they are built again.
  map_.AddFloorSegment(3 * U, 0, U, kMeshSegmentFlags);
  int32_t to = 4 * U;
  EXPECT_EQ(map_.FindFloorBetween(0, 2 * U, &to, 0), 0);
  map_.BuildIndices();
  EXPECT_EQ(map_.FindFloorBetween(0, 2 * U, &to, 0), 1);
}

// A room: a floor from 0 to 6, a ledge from 2 to 4 one row up, walls in columns 7 (rows 0 and 1) and -1
// (rows -1 to 1).
class CollisionScanTest : public CollisionMapTest {
 protected:
  void SetUp() override {
    CollisionMapTest::SetUp();
    map_.AddFloorSegment(0, 0, 6 * U, kMeshSegmentFlags);
    map_.AddFloorSegment(U, 2 * U, 4 * U, kMeshSegmentFlags);
    map_.AddBlock(7 * U, 0, 2 * U, kMeshSegmentFlags);
    map_.AddBlock(-U, -U, 2 * U, kMeshSegmentFlags);
    map_.BuildIndices();
  }
};

TEST_F(CollisionScanTest, EachScanOnBothFacings) {
  struct Case {
    const char* scan;
    int32_t x, y, step;
    int32_t code, cell_x;
  };
  const Case cases[] = {
      // Along the floor to its end: right the cell over its right end (1), left its left end (-1).
      {"row", 2 * U + 0x4000, 0, 1, 1, 6},
      {"row", 2 * U + 0x4000, 0, -1, -1, 0},
      // Past the ledge's ends on row 1.
      {"row", 3 * U, U, 1, 1, 4},
      {"row", 3 * U, U, -1, -1, 2},
      // To the wall: the code of the cell in front of it.
      {"edge", 3 * U, 0, 1, 1, 7},
      {"edge", 3 * U, U, -1, 0, -1},
      // The near end of a floor facing the scan, or a cell above a block.
      {"floor edge", 0, U, 1, -1, 2},
      {"floor edge", U / 4, U, 1, -1, 2},
      {"floor edge", 6 * U - U / 4, U, -1, 1, 4},
      {"floor edge", 6 * U, U, -1, 1, 4},
      {"floor edge", 9 * U, 2 * U, -1, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scan << " from " << c.x / double(U) << " step " << c.step);
    int32_t cell_x = 99, cell_y = 99;
    int32_t code = 0;
    if (std::string(c.scan) == "row") code = map_.ScanRow(c.x, c.y, c.step, &cell_x, &cell_y, 0, -1);
    if (std::string(c.scan) == "edge") code = map_.ScanRowForEdge(c.x, c.y, c.step, &cell_x, &cell_y, 0, -1);
    if (std::string(c.scan) == "floor edge") code = map_.ScanForLedge(c.x, c.y, c.step, &cell_x, &cell_y, 0, -1);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(cell_x, c.cell_x);
    EXPECT_EQ(cell_y, c.y / U);
  }
}

TEST_F(CollisionScanTest, TheDistanceLimitEndsAScan) {
  int32_t cell_x = 0, cell_y = 0;
  // With a limit of 0 a scan whose start column lies on or behind x tests no cell.
  EXPECT_EQ(map_.ScanRow(2 * U, 0, -1, &cell_x, &cell_y, 0, 0), kScanLimit);
  EXPECT_EQ(cell_x, 2);
  // Columns 3 and 4 lie less than 2.0 ahead of x and are tested; column 5 is not.
  EXPECT_EQ(map_.ScanRow(2 * U + 1, 0, 1, &cell_x, &cell_y, 0, 2 * U), kScanLimit);
  EXPECT_EQ(cell_x, 5);
  // The distance runs from x itself: from 0 the limit of 3.0 stops at column 3, from 0.25 at column 4.
  EXPECT_EQ(map_.ScanRowForEdge(0, 0, 1, &cell_x, &cell_y, 0, 3 * U), kScanLimit);
  EXPECT_EQ(cell_x, 3);
  EXPECT_EQ(map_.ScanRowForEdge(U / 4, 0, 1, &cell_x, &cell_y, 0, 3 * U), kScanLimit);
  EXPECT_EQ(cell_x, 4);
  EXPECT_EQ(map_.ScanRowForEdge(7 * U - U / 4, 0, -1, &cell_x, &cell_y, 0, 3 * U), kScanLimit);
  EXPECT_EQ(cell_x, 3);
  EXPECT_EQ(map_.ScanRowForFloorEdge(0, U, 1, &cell_x, &cell_y, 0, U), kScanLimit);
  EXPECT_EQ(cell_x, 1);
  EXPECT_EQ(map_.ScanRowForFloorEdge(U / 4, U, 1, &cell_x, &cell_y, 0, U), kScanLimit);
  EXPECT_EQ(cell_x, 2);
  // A start left of zero begins one column further left (here: column 0, the floor's left end).
  EXPECT_EQ(map_.ScanRow(-0x4000, 0, 1, &cell_x, &cell_y, 0, -1), -1);
  EXPECT_EQ(cell_x, 0);
  // With no limit and nothing ahead a scan still ends, at the edge of what 16.16 can hold.
  EXPECT_EQ(map_.ScanRowForEdge(0, 5 * U, 1, &cell_x, &cell_y, 0, -1), kScanLimit);
  EXPECT_EQ(map_.ScanRowForEdge(0, 5 * U, -1, &cell_x, &cell_y, 0, -1), kScanLimit);
  // A step of 0 tests one cell.
  EXPECT_EQ(map_.ScanRow(3 * U, 0, 0, &cell_x, &cell_y, 0, -1), 2);
  EXPECT_EQ(map_.ScanRowForEdge(3 * U, 0, 0, &cell_x, &cell_y, 0, -1), kScanLimit);
}

TEST_F(CollisionScanTest, TheRunWidthAtAWallAndAtAnEdge) {
  int32_t left = 99, row = 99;
  // Row 0: between the floor's two ends.
  EXPECT_EQ(map_.MeasureRunWidth(3 * U, 0, &left, &row, 0), 6);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(row, 0);
  // From a point over the floor's left end cell; left of zero the walk starts one cell further left.
  EXPECT_EQ(map_.MeasureFloorSpan(U / 4, 0, &left, &row, 0), 6);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(map_.MeasureFloorSpan(0, 0, &left, &row, 0), 6);
  // The ledge: from its left end to its right end.
  EXPECT_EQ(map_.MeasureFloorSpan(3 * U + 0x4000, U, &left, &row, 0), 2);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(row, 1);
  // A floor closed by a wall: the wall's cell ends the run (3).
  map_.AddFloorSegment(3 * U, 0, 7 * U, kMeshSegmentFlags);
  map_.AddBlock(7 * U, 2 * U, 4 * U, kMeshSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.MeasureFloorSpan(3 * U, 3 * U, &left, &row, 0), 7);
  EXPECT_EQ(left, 0);
  // And one closed by a wall at its left: from the wall's cell (-1) to the floor's right end (3).
  map_.AddFloorSegment(8 * U, -2 * U, 3 * U, kMeshSegmentFlags);
  map_.AddBlock(-U, 7 * U, 9 * U, kMeshSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.MeasureFloorSpan(U, 8 * U, &left, &row, 0), 4);
  EXPECT_EQ(left, -1);
  EXPECT_EQ(row, 8);
  // A floor that runs past the lowest cell (whose left half, wrapped, lies on a second floor at the far
  // right) has no left end: 0.
  map_.AddFloorSegment(10 * U, INT32_MIN, 2 * U, kMeshSegmentFlags);
  map_.AddFloorSegment(10 * U, 0x7FFF0000, INT32_MAX, kMeshSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.MeasureFloorSpan(0, 10 * U, &left, &row, 0), 0);
  // Open at one end: 0, the outputs untouched when the right side is open.
  left = row = 99;
  map_.AddFloorSegment(5 * U, 0, 30 * U, kObjectSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.MeasureFloorSpan(3 * U, 5 * U, &left, &row, kQueryObjectFloors), 30);
  EXPECT_EQ(map_.MeasureFloorSpan(3 * U, 5 * U, &left, &row, 0), 0);
  map_.AddFloorSegment(7 * U, -6 * U, -U, kMeshSegmentFlags);
  map_.BuildIndices();
  EXPECT_EQ(map_.MeasureFloorSpan(-U - U / 4, 7 * U, &left, &row, 0), 5);
  EXPECT_EQ(left, -6);
  EXPECT_EQ(map_.MeasureFloorSpan(-U + U / 4, 7 * U, &left, &row, 0), 0);  // right of the floor's end
  map_.AddFloorSegment(6 * U, INT32_MIN, INT32_MAX, kObjectSegmentFlags);
  map_.BuildIndices();
  left = row = 99;
  EXPECT_EQ(map_.MeasureFloorSpan(0, 6 * U, &left, &row, kQueryObjectFloors), 0);
  EXPECT_EQ(left, 99);
}

TEST_F(CollisionMapTest, TheMapMeshsDegenerateTrianglesBecomeSegments) {
  const MapMesh mesh({FloorTriangle(-1, 5, 0), FloorTriangle(4.6f, 8, 0), BlockTriangle(6.04f, 0, 3),
                      BlockTriangle(9.05f, 1, 2), {{3, 3, 3}, {3.2f, 2.9f, 3.1f}}, {{1, 2, 1}, {1, 1, 2}},
                      {{1, 2, 2}, {1, 2, 3}},
                      {{-2.5f, -1.5f, -2.5f}, {1, 1, 1}}});
  ASSERT_NE(mesh.get(), nullptr);
  ASSERT_TRUE(map_.BuildFromMesh(mesh.get(), "map.m"));
  // The two floors of row 0 merge (4.6 rounds to 5); a face whose points round to one is dropped, as is one
  // flat in neither direction. Rounding halves away from zero: -2.5 -> -3, -1.5 -> -2.
  ASSERT_EQ(map_.floorCount, 2);
  EXPECT_EQ(map_.floors[0].key, 0);
  EXPECT_EQ(map_.floors[0].low, -U);
  EXPECT_EQ(map_.floors[0].high, 8 * U);
  EXPECT_EQ(map_.floors[0].flags, kMeshSegmentFlags);
  EXPECT_EQ(map_.floors[1].key, U);
  EXPECT_EQ(map_.floors[1].low, -3 * U);
  EXPECT_EQ(map_.floors[1].high, -2 * U);
  // A column 0.04 from a whole unit is snapped onto it; at 0.05 it keeps its exact x.
  ASSERT_EQ(map_.blockCount, 2);
  EXPECT_EQ(map_.blocks[0].key, 6 * U);
  EXPECT_EQ(map_.blocks[0].low, 0);
  EXPECT_EQ(map_.blocks[0].high, 3 * U);
  EXPECT_EQ(map_.blocks[1].key, static_cast<int32_t>(9.05f * 65536.0f));
  EXPECT_EQ(data_fault_control::FaultCount(), 0);
}

TEST_F(CollisionMapTest, AFaceNamingAVertexTheMeshLacksIsSkipped) {
  const GfxVertexElement declaration[] = {{0, 0, 0x2A23B9, 0, 0, 0, 0}, {0xFF, 0, 0xFFFFFFFFu, 0, 0, 0, 0}};
  GfxMesh* mesh = nullptr;
  ASSERT_GE(GfxMesh::Create(2, 3, 0x110, declaration, nullptr, &mesh), 0);
  auto* positions = reinterpret_cast<float*>(mesh->vertex_data());
  const float points[9] = {0, 0, 0, 3, 0, 0, 0, 0, 1};  // a floor from 0 to 3 on row 0
  std::memcpy(positions, points, sizeof points);
  for (uint32_t c = 0; c < 3; ++c) {
    mesh->SetIndex(0, c, c == 2 ? 3 : c);  // vertex 3 does not exist
    mesh->SetIndex(1, c, c);
  }
  EXPECT_TRUE(map_.BuildFromMesh(mesh, "map.m"));
  mesh->Release();
  ASSERT_EQ(map_.floorCount, 1);
  EXPECT_EQ(map_.floors[0].high, 3 * U);
}

TEST_F(CollisionMapTest, CapacitiesAreRefusedAndAMeshBeyondThemIsADataFault) {
  for (int32_t i = 0; i < kCollisionSegmentCapacity; ++i) {
    ASSERT_EQ(map_.AddFloorSegment(i * 2 * U, 0, U, kMeshSegmentFlags), i);
    ASSERT_EQ(map_.AddBlock(i * 2 * U, 0, U, kMeshSegmentFlags), i);
  }
  EXPECT_EQ(map_.AddFloorSegment(-7 * U, 0, U, kObjectSegmentFlags), -1);
  EXPECT_EQ(map_.AddBlock(-7 * U, 0, U, kObjectSegmentFlags), -1);
  // A merge still widens a segment of a full map.
  EXPECT_EQ(map_.AddFloorSegment(0, U, 2 * U, kMeshSegmentFlags), 0);
  EXPECT_EQ(map_.floorCount, kCollisionSegmentCapacity);

  const MapMesh mesh({FloorTriangle(0, 1, -9)});
  EXPECT_FALSE(map_.BuildFromMesh(mesh.get(), "map.m"));
  ExpectFault("map.m", "1024 floor segments");

  std::vector<std::unique_ptr<SolidBlock>> solids;
  for (int i = 0; i <= kCollisionSolidCapacity; ++i) {
    solids.push_back(std::make_unique<SolidBlock>(1, nullptr));
    EXPECT_EQ(map_.RegisterSolid(solids.back().get()), i < kCollisionSolidCapacity);
  }
  EXPECT_EQ(solids[49]->solidIndex, 49);
  EXPECT_EQ(solids[50]->solidIndex, -1);
  EXPECT_EQ(map_.SolidList()->count, 50u);
  EXPECT_EQ(map_.SolidList()->solids[49], solids[49].get());
}

TEST_F(CollisionMapTest, SolidsAreFoundByPointAndByNearestCentre) {
  EXPECT_EQ(map_.FindNearestSolid(0, 0), nullptr);
  SolidBlock a(1, nullptr), b(1, nullptr), c(1, nullptr);
  for (auto [solid, x] : {std::pair{&a, 0}, std::pair{&b, 10 * U}, std::pair{&c, 4 * U}}) {
    solid->x = x;
    solid->w = 4 * U;
    solid->h = 2 * U;
    map_.RegisterSolid(solid);
  }
  // Half-open boxes: the right edge of a belongs to c, which was registered later.
  EXPECT_EQ(map_.FindSolidAt(U, U), &a);
  EXPECT_EQ(map_.FindSolidAt(4 * U, U), &c);
  EXPECT_EQ(map_.FindSolidAt(8 * U, 0), nullptr);
  EXPECT_EQ(map_.FindSolidAt(U, 2 * U), nullptr);
  // Centres at 2, 12 and 6: 9 is 3 from 12 and 6 (b, registered earlier, wins); 13 is nearest 12.
  EXPECT_EQ(map_.FindNearestSolid(9 * U, U), &b);
  EXPECT_EQ(map_.FindNearestSolid(13 * U, 50 * U), &b);
  EXPECT_EQ(map_.FindNearestSolid(-0x7FFFFFFF, 0x7FFFFFFF), &a);
}

TEST(CollisionCells, ConversionsRoundHalvesAwayFromZero) {
  const int32_t in[] = {0x8000, -0x8000, 0x7FFF, -0x7FFF, 3 * U + 0x8000, -3 * U - 0x8000, 0x7FFFFFFF, INT32_MIN};
  const int32_t cell[] = {1, -1, 0, 0, 4, -4, 32768, -32768};
  for (int i = 0; i < 8; ++i) {
    int32_t cx = 0, cy = 0;
    FixedToCell(in[i], in[i], &cx, &cy);
    EXPECT_EQ(cx, cell[i]) << in[i];
    EXPECT_EQ(cy, cell[i]) << in[i];
    int32_t sx = in[i], sy = 0;
    SnapFixedToCell(&sx, &sy);
    EXPECT_EQ(sx, static_cast<int32_t>(static_cast<uint32_t>(cell[i]) << 16)) << in[i];
  }
  int32_t x = 0, y = 0;
  CellToFixed(-1, 2, &x, &y);
  EXPECT_EQ(x, -0x10000);
  EXPECT_EQ(y, 0x20000);
}

}  // namespace
