#pragma once
// The level's two-dimensional collision model in 16.16 fixed point (one unit is one cell): horizontal
// floor segments (a row and an x extent) and vertical blocks (a column and a y extent), built from the
// degenerate triangles of the level's map mesh and from what level objects add while they load, and the
// list of the level's region solids. Once indexed by row and column, characters ask it cell-sized
// questions: what is in this cell, how far does this floor run, where does the next wall stand.
//
// A cell (cx, cy) is centred on (cx, cy) and spans half a unit to each side. A floor on row cy supports the
// cell's left half when it covers x = cx - 0.5 and its right half when it covers x = cx + 0.5; a block stands
// in the cell when its column lies in (cx - 0.5, cx + 0.5] and it covers y = cy + 0.5.

#include <cstdint>

#include "game/data/region_solid.h"

class GfxMesh;
class Renderer;
class SolidBlock;

// Segment flags.
inline constexpr uint32_t kSegmentEnabled = 0x1;
inline constexpr uint32_t kSegmentObject = 0x2;     // added by a level object: never merged, optional in queries
inline constexpr uint32_t kSegmentMergeable = 0x4;
inline constexpr uint32_t kMeshSegmentFlags = kSegmentEnabled | kSegmentMergeable;
inline constexpr uint32_t kObjectSegmentFlags = kSegmentEnabled | kSegmentObject;

// Query flags: which object segments count.
inline constexpr uint32_t kQueryObjectFloors = 0x1;
inline constexpr uint32_t kQueryObjectBlocks = 0x2;

// Cell codes.
inline constexpr int32_t kCellEmpty = 0;
inline constexpr int32_t kCellFloorLeft = 1;    // a floor under the left half only
inline constexpr int32_t kCellFloorBoth = 2;
inline constexpr int32_t kCellFloorRight = -1;  // a floor under the right half only
inline constexpr int32_t kCellBlock = 3;
inline constexpr int32_t kScanLimit = -2;       // a scan reached its distance limit

inline constexpr int32_t kCollisionSegmentCapacity = 1024;
inline constexpr int32_t kCollisionSolidCapacity = 50;

struct CollisionSegment {
  int32_t key;   // floor: the row (y); block: the column (x)
  int32_t low;   // start of the extent, inclusive
  int32_t high;  // end of the extent, exclusive
  uint32_t flags;
};

class CollisionMap {
 public:
  // An empty map.
  CollisionMap() = default;
  // The map built from the map mesh of that archive file (none for -1); the mesh's record stays cached.
  CollisionMap(Renderer* renderer, int32_t map_mesh_file_id);
  CollisionMap(const CollisionMap&) = delete;
  CollisionMap& operator=(const CollisionMap&) = delete;
  virtual ~CollisionMap() = default;

  // Floors from the faces flat in y, blocks from those flat in x. False after a data fault naming `file`
  // (more segments than the map holds); the segments added until then stay.
  bool BuildFromMesh(GfxMesh* mesh, const char* file);

  // Appends a region solid and gives it its index. False (logged) when the 50 are taken.
  bool RegisterSolid(SolidBlock* solid);
  // The segment's position (its handle). A mergeable segment (0x4) that touches or overlaps an earlier
  // mergeable one on the same key widens it instead. -1 (logged) when the map has no room.
  int32_t AddFloorSegment(int32_t key, int32_t low, int32_t high, uint32_t flags);
  // Blocks merge unless the object bit is set.
  int32_t AddBlock(int32_t key, int32_t low, int32_t high, uint32_t flags);
  // Handles that name no segment change nothing (and are reported disabled).
  void SetFloorSegmentEnabled(int32_t handle, uint8_t on);
  uint8_t IsFloorSegmentEnabled(int32_t handle) const;
  void SetBlockEnabled(int32_t handle, uint8_t on);
  uint8_t IsBlockEnabled(int32_t handle) const;
  // Both indices, sorted by key; the queries read only what was indexed.
  void BuildIndices();

  // The first enabled floor (object floors only with include_object) whose row lies in (y_from, y_to]
  // (or (y_to, y_from] when y_from is above) and whose extent holds x: its row into y_to, and 1.
  uint8_t FindFloorBetween(int32_t x, int32_t y_from, int32_t* y_to, uint8_t include_object) const;
  // The same over the blocks along a row: the first block whose column lies between the two x and whose
  // extent holds y.
  uint8_t FindBlockBetween(int32_t x_from, int32_t y, int32_t* x_to, uint8_t include_object) const;
  // The characters' names for the two searches.
  uint8_t QueryBlocks(int32_t x, int32_t a, int32_t* b, uint8_t include) const {
    return FindFloorBetween(x, a, b, include);
  }
  uint8_t QueryCell(int32_t x1, int32_t y, int32_t* x2, uint8_t include) const {
    return FindBlockBetween(x1, y, x2, include);
  }
  // The first position whose key is at least `key`, or -1; count must be at least 1.
  static int32_t LowerBound(int32_t key, const CollisionSegment* const* index, int32_t count);

  int32_t TestCell(int32_t cx, int32_t cy, uint32_t flags) const;
  // The code of the cell nearest the point, whose centre goes to both outputs.
  int32_t TestPoint(int32_t px, int32_t py, int32_t* cell_x, int32_t* cell_y, uint32_t flags) const;
  // Row scans from the column beside x in the direction of step, on the row nearest y; the cell reached is
  // left in the outputs. A scan ends with kScanLimit once the signed distance of the column from x reaches
  // max_distance (no limit when it is negative) or the column leaves the range 16.16 can hold.
  // The first cell that is not floored under both halves.
  int32_t ScanRow(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y, uint32_t flags,
                  int32_t max_distance) const;
  // The code of the cell in front of the first block cell; the outputs are left on the block cell.
  int32_t ScanRowForEdge(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y, uint32_t flags,
                         int32_t max_distance) const;
  // The first cell that is a floor's near end facing the scan (-step), or that has a block cell below it.
  int32_t ScanRowForFloorEdge(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y,
                              uint32_t flags, int32_t max_distance) const;
  int32_t ScanForLedge(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y, uint32_t flags,
                       int32_t max_distance) const {
    return ScanRowForFloorEdge(px, py, step, cell_x, cell_y, flags, max_distance);
  }
  // The width in cells of the closed floor through the point (ended by floor ends or blocks on both
  // sides), its leftmost cell and row in the outputs; 0 when it is not closed.
  int32_t MeasureFloorSpan(int32_t px, int32_t py, int32_t* left_cell_x, int32_t* cell_y, uint32_t flags) const;
  int32_t MeasureRunWidth(int32_t px, int32_t py, int32_t* left_cell_x, int32_t* cell_y, uint32_t flags) const {
    return MeasureFloorSpan(px, py, left_cell_x, cell_y, flags);
  }

  // The first registered solid whose box holds the point, or null.
  SolidBlock* FindSolidAt(int32_t px, int32_t py) const;
  // The solid whose centre is nearest in |dx| + |dy| (the earlier of equals), or null without solids.
  SolidBlock* FindNearestSolid(int32_t px, int32_t py) const;
  // The solids as the region table reads them.
  const CollisionSolidList* SolidList() const { return &solidList_; }

  // Fields in order.
  int32_t solidCount = 0;
  SolidBlock* solids[kCollisionSolidCapacity] = {};
  CollisionSegment floors[kCollisionSegmentCapacity] = {};
  const CollisionSegment* floorIndex[kCollisionSegmentCapacity] = {};
  int32_t floorCount = 0;
  CollisionSegment blocks[kCollisionSegmentCapacity] = {};
  const CollisionSegment* blockIndex[kCollisionSegmentCapacity] = {};
  int32_t blockCount = 0;

 private:
  RegionSolid* regionSolids_[kCollisionSolidCapacity] = {};
  CollisionSolidList solidList_{0, regionSolids_};
  // Entries of the indices (segments added after BuildIndices are not searched).
  int32_t floorIndexCount_ = 0;
  int32_t blockIndexCount_ = 0;
};

// Cell conversions: each 16.16 value rounded to the nearest whole unit, halves away from zero; a cell's
// centre in 16.16; a value replaced by its rounded whole unit.
void FixedToCell(int32_t x, int32_t y, int32_t* cell_x, int32_t* cell_y);
void CellToFixed(int32_t cell_x, int32_t cell_y, int32_t* x, int32_t* y);
void SnapFixedToCell(int32_t* x, int32_t* y);
// The sort order of the indices: a's key minus b's (qsort's callback over segment pointers).
int CompareSegmentKeys(const void* a, const void* b);
