// The collision map's queries: the searches along a line, the cell codes and the row scans.
#include "game/data/fixed_point.h"
#include "game/world/collision_map.h"

namespace {

constexpr int32_t kHalf = 0x8000;
// Cells whose centre 16.16 can hold; a scan that leaves them would wrap around the level.
constexpr int32_t kLowestCell = -32768;
// Together the two bounds are the range of the whole part of a signed 16.16 number.
constexpr int32_t kHighestCell = 32767;

// A disabled segment never counts; an enabled one added by an object counts only on request.
bool Counts(const CollisionSegment& s, uint8_t include_object) {
  return (s.flags & kSegmentEnabled) != 0 && (include_object != 0 || (s.flags & kSegmentObject) == 0);
}

// The first indexed segment whose key lies in (from, *to] and whose extent holds `along`.
uint8_t FindBetween(const CollisionSegment* const* index, int32_t count, int32_t along, int32_t from, int32_t* to,
                    uint8_t include_object) {
  if (from == *to) return 0;
  // A reversed range is searched in ascending order too, so the hit is the one nearest *to, not
  // the one nearest from: with rows 3 and 4, a search from 5 down to 2 yields 3. On a miss *to
  // keeps its value.
  if (from > *to) {
    int32_t upper = from;
    if (!FindBetween(index, count, along, *to, &upper, include_object)) return 0;
    *to = upper;
    return 1;
  }
  if (count <= 0) return 0;
  // Starts at the first key not below from; keys equal to from are then passed over by the range
  // test, since that end is open.
  int32_t i = CollisionMap::LowerBound(from, index, count);
  if (i < 0 || i >= count) return 0;
  for (; i < count; ++i) {
    const CollisionSegment& s = *index[i];
    // The index is sorted, so no later key can lie in the range.
    if (s.key > *to) return 0;
    if (!Counts(s, include_object)) continue;
    // With the end exclusive, a point at 3 belongs to an extent from 3 to 5 but not to one from 0
    // to 3.
    if (!(s.low <= along && along < s.high)) continue;
    if (!(from < s.key && s.key <= *to)) continue;
    *to = s.key;
    return 1;
  }
  return 0;
}

// The column the row scans start from: x in whole units truncated toward zero, one less below zero, one
// more when the scan runs toward +x.
int32_t StartColumn(int32_t px, int32_t step) {
  // For x = 2.5 this gives 3 to the right and 2 to the left; for x = -0.5 it gives 0 and -1. A
  // negative whole number also loses one: -2.0 gives -3 to the left.
  return px / 0x10000 - (px < 0 ? 1 : 0) + (step > 0 ? 1 : 0);
}

bool InCellRange(int32_t cell) { return cell >= kLowestCell && cell <= kHighestCell; }

// Every row scan starts at the column beside x and on the row nearest y.
void StartScan(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y) {
  *cell_x = StartColumn(px, step);
  *cell_y = RoundFixedToWhole(py);
}

// The scan's end: the distance limit, or the edge of the cells 16.16 can hold.
bool AtLimit(int32_t cell_x, int32_t px, int32_t step, int32_t max_distance) {
  // Comes first because converting a column outside the range to 16.16 would wrap.
  if (!InCellRange(cell_x)) return true;
  if (max_distance < 0) return false;
  // Multiplying by step makes the distance positive in the scan's direction. From x = 2.5 with
  // step 1 and a limit of 1.0, column 3 (0.5) is tested and column 4 (1.5) ends the scan.
  const int32_t distance = WrappingMul(WrappingSub(WholeToFixed(cell_x), px), step);
  return distance >= max_distance;
}

}  // namespace

uint8_t CollisionMap::FindFloorBetween(int32_t px, int32_t y_from, int32_t* y_to, uint8_t include_object) const {
  return FindBetween(floorIndex, floorIndexCount_, px, y_from, y_to, include_object);
}

uint8_t CollisionMap::FindBlockBetween(int32_t x_from, int32_t py, int32_t* x_to, uint8_t include_object) const {
  return FindBetween(blockIndex, blockIndexCount_, py, x_from, x_to, include_object);
}

// Halves a window of count entries from base, with the keys before base known to be smaller than
// key. For key 3 in 1, 3, 3, 7 it probes position 2, sees an equal key before it, narrows to the
// first two entries and returns 1.
int32_t CollisionMap::LowerBound(int32_t key, const CollisionSegment* const* index, int32_t count) {
  int32_t base = 0;
  while (count > 0) {
    const int32_t mid = count / 2;
    if (index[base + mid]->key >= key) {
      // The test for mid == 0 avoids a look before the window, where the keys are already known to
      // be smaller.
      if (mid == 0 || index[base + mid - 1]->key < key) return base + mid;
      count = mid;
    } else {
      base += mid + 1;
      count -= mid + 1;
    }
  }
  return -1;
}

// Probes the cell's edges half a unit from its centre: cell (4, 2) uses x = 3.5 and 4.5 and y =
// 1.5 and 2.5. A block outranks a floor in the same cell. A floor from 4 to 8 on row 2 covers only
// x = 4.5 and gives kCellFloorRight.
int32_t CollisionMap::TestCell(int32_t cx, int32_t cy, uint32_t query_flags) const {
  const int32_t cell_x = WholeToFixed(cx);
  const int32_t cell_y = WholeToFixed(cy);
  const int32_t left = WrappingSub(cell_x, kHalf);
  const int32_t right = WrappingAdd(cell_x, kHalf);
  const int32_t top = WrappingAdd(cell_y, kHalf);
  const int32_t bottom = WrappingSub(cell_y, kHalf);
  int32_t column = right;
  if (FindBlockBetween(left, top, &column, (query_flags & kQueryObjectBlocks) != 0 ? 1 : 0)) return kCellBlock;
  const uint8_t floors_too = (query_flags & kQueryObjectFloors) != 0 ? 1 : 0;
  int32_t row = bottom;
  const bool under_left = FindFloorBetween(left, top, &row, floors_too) != 0;
  // A hit has overwritten row with the floor's own row. Searching from there would leave out that
  // very row, as the lower end is open, and the right half would miss the same floor.
  row = bottom;
  const bool under_right = FindFloorBetween(right, top, &row, floors_too) != 0;
  if (under_left && under_right) return kCellFloorBoth;
  if (under_left) return kCellFloorLeft;
  if (under_right) return kCellFloorRight;
  return kCellEmpty;
}

// The cell centre is returned in 16.16, unlike the row scans, which return whole cell numbers.
int32_t CollisionMap::TestPoint(int32_t px, int32_t py, int32_t* cell_x, int32_t* cell_y, uint32_t query_flags) const {
  const int32_t cx = RoundFixedToWhole(px);
  const int32_t cy = RoundFixedToWhole(py);
  const int32_t code = TestCell(cx, cy, query_flags);
  *cell_x = WholeToFixed(cx);
  *cell_y = WholeToFixed(cy);
  return code;
}

// On a floor from 0 to 6, a scan to the right from x = 2.5 passes cells 3, 4 and 5 and stops at 6
// with kCellFloorLeft, because only its left half is still supported.
int32_t CollisionMap::ScanRow(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y,
                              uint32_t query_flags, int32_t max_distance) const {
  StartScan(px, py, step, cell_x, cell_y);
  for (;;) {
    if (AtLimit(*cell_x, px, step, max_distance)) return kScanLimit;
    const int32_t code = TestCell(*cell_x, *cell_y, query_flags);
    // A scan that does not move would never end on a floor.
    if (code != kCellFloorBoth || step == 0) return code;
    *cell_x += step;
  }
}

int32_t CollisionMap::ScanRowForEdge(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y,
                                     uint32_t query_flags, int32_t max_distance) const {
  StartScan(px, py, step, cell_x, cell_y);
  if (AtLimit(*cell_x, px, step, max_distance)) return kScanLimit;
  // Looks at the cell behind the start, so there is an answer even when the first cell already
  // holds a block.
  int32_t previous = TestCell(*cell_x - step, *cell_y, query_flags);
  int32_t current = TestCell(*cell_x, *cell_y, query_flags);
  while (current != kCellBlock) {
    if (step == 0) return kScanLimit;
    *cell_x += step;
    if (AtLimit(*cell_x, px, step, max_distance)) return kScanLimit;
    previous = current;
    current = TestCell(*cell_x, *cell_y, query_flags);
  }
  return previous;
}

int32_t CollisionMap::ScanRowForFloorEdge(int32_t px, int32_t py, int32_t step, int32_t* cell_x, int32_t* cell_y,
                                          uint32_t query_flags, int32_t max_distance) const {
  StartScan(px, py, step, cell_x, cell_y);
  for (;;) {
    if (AtLimit(*cell_x, px, step, max_distance)) return kScanLimit;
    const int32_t code = TestCell(*cell_x, *cell_y, query_flags);
    const int32_t below = TestCell(*cell_x, *cell_y - 1, query_flags);
    // The codes for half floors are 1 and -1, so -step names the floor end that faces the scan:
    // moving right it is kCellFloorRight, a floor that begins within the cell.
    if (code == -step || below == kCellBlock) return code;
    if (step == 0) return kScanLimit;
    *cell_x += step;
  }
}

// Walks right and then left from the point until a cell is not fully floored. For a floor from 2
// to 6 and x = 4.2 it stops at cells 6 and 2, giving a width of 4.
int32_t CollisionMap::MeasureFloorSpan(int32_t px, int32_t py, int32_t* left_cell_x, int32_t* cell_y,
                                       uint32_t query_flags) const {
  const int32_t base = px / 0x10000 - (px < 0 ? 1 : 0);
  const int32_t row = RoundFixedToWhole(py);
  int32_t right = base + 1;
  int32_t code = 0;
  while ((code = TestCell(right, row, query_flags)) == kCellFloorBoth) {
    if (++right > kHighestCell) return 0;
  }
  // The right side closes only at the floor's right end or at a block. The outputs are written
  // after this test, so failing here leaves them untouched, while failing on the left does not.
  if (code != kCellFloorLeft && code != kCellBlock) return 0;
  *left_cell_x = base;
  *cell_y = row;
  while ((code = TestCell(*left_cell_x, row, query_flags)) == kCellFloorBoth) {
    if (--*left_cell_x < kLowestCell) return 0;
  }
  if (code != kCellFloorRight && code != kCellBlock) return 0;
  return right - *left_cell_x;
}
