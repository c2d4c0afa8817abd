/*
 * Builds and maintains the level's collision data: floor segments and blocks in two fixed arrays,
 * plus the list of region solids. Mesh faces and level objects both come in through
 * AddFloorSegment and AddBlock, which share one routine that either widens an existing segment or
 * appends a new one and returns its position as a handle. BuildIndices then sorts pointers to the
 * segments by key, so it has to run after the last segment is added and before the queries.
 * Enabling or disabling a segment works through its handle at any time.
 */
#include "game/world/collision_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "game/data/data_support.h"
#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/world/solid_block.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

constexpr uint32_t kLockReadOnly = 0x10;
// A vertical face this far (just under 0.05) or more from its rounded column keeps its exact x.
constexpr int64_t kColumnSnapLimit = 0xCCC;

int32_t MeshToFixed(float value) { return SaturateToInt32(value * guest_data::kCollisionMeshScale); }
int32_t RoundToWholeFixed(int32_t v) { return WholeToFixed(RoundFixedToWhole(v)); }

}  // namespace

// Rounds the corners of each triangle to whole cells and looks at which axis has collapsed: equal
// y gives a floor over the x extent, equal x a block over the y extent. A missing mesh or one
// without faces counts as success and adds nothing.
bool CollisionMap::BuildFromMesh(GfxMesh* mesh, const char* file) {
  if (mesh == nullptr) return true;
  const uint32_t stride = mesh->GetNumBytesPerVertex();
  const uint32_t faces = mesh->GetNumFaces();
  const uint32_t vertex_count = mesh->GetNumVertices();
  if (faces == 0) return true;
  // The position is read as two floats from the start of the vertex, so a shorter stride would
  // make the copy run past it.
  if (stride < 2 * sizeof(float)) {
    QuitOnDataFault(file, "the map mesh's %u-byte vertices hold no position", stride);
    return false;
  }
  void* vertex_data = nullptr;
  void* index_data = nullptr;
  if (mesh->LockVertexBuffer(kLockReadOnly, &vertex_data) < 0) {
    QuitOnDataFault(file, "the map mesh's vertices cannot be read");
    return false;
  }
  if (mesh->LockIndexBuffer(kLockReadOnly, &index_data) < 0) {
    // The vertex buffer is already locked here and must be released before leaving.
    mesh->UnlockVertexBuffer();
    QuitOnDataFault(file, "the map mesh's faces cannot be read");
    return false;
  }
  const auto* vertices = static_cast<const uint8_t*>(vertex_data);
  const auto* indices = static_cast<const uint8_t*>(index_data);
  const uint32_t index_bytes = mesh->uses_32bit_indices() ? 4 : 2;
  bool ok = true;
  for (uint32_t f = 0; f < faces && ok && vertices != nullptr && indices != nullptr; ++f) {
    int32_t px[3], py[3];
    int32_t exact_x0 = 0;
    bool valid = true;
    for (uint32_t c = 0; c < 3; ++c) {
      uint32_t v = 0;
      // Copying bytes avoids misaligned reads, and v starts at zero because a 16-bit index fills
      // only its lower half.
      std::memcpy(&v, indices + (static_cast<size_t>(f) * 3 + c) * index_bytes, index_bytes);
      // An index outside the vertex buffer drops only its own face; the rest of the mesh still
      // loads.
      if (v >= vertex_count) {
        valid = false;
        break;
      }
      float position[2];
      std::memcpy(position, vertices + static_cast<size_t>(v) * stride, sizeof position);
      const int32_t fx = MeshToFixed(position[0]);
      if (c == 0) exact_x0 = fx;
      px[c] = RoundToWholeFixed(fx);
      py[c] = RoundToWholeFixed(MeshToFixed(position[1]));
    }
    if (!valid) continue;
    // The test runs on rounded values, so corners at y = 2.9, 3.0 and 3.1 still make a floor on
    // row 3.
    const bool flat_y = py[0] == py[1] && py[1] == py[2];
    const bool flat_x = px[0] == px[1] && px[1] == px[2];
    int32_t handle = 0;
    if (flat_y) {
      // Flat in both axes means that the face has shrunk to one point and has no extent.
      if (flat_x) continue;
      handle = AddFloorSegment(py[0], std::min({px[0], px[1], px[2]}), std::max({px[0], px[1], px[2]}),
                               kMeshSegmentFlags);
    } else if (flat_x) {
      // Only the first corner's exact x decides. At 5.03 the block goes to column 5; at 5.25 it
      // stays at 5.25.
      const int32_t column = std::llabs(int64_t{px[0]} - exact_x0) >= kColumnSnapLimit ? exact_x0 : px[0];
      handle = AddBlock(column, std::min({py[0], py[1], py[2]}), std::max({py[0], py[1], py[2]}), kMeshSegmentFlags);
    } else {
      continue;
    }
    if (handle < 0) {
      QuitOnDataFault(file, "the map mesh holds more than the %d %s a collision map can hold",
                      kCollisionSegmentCapacity, flat_y ? "floor segments" : "blocks");
      ok = false;
    }
  }
  // Reached after a capacity fault as well, so both locks are released either way.
  mesh->UnlockIndexBuffer();
  mesh->UnlockVertexBuffer();
  return ok;
}

bool CollisionMap::RegisterSolid(SolidBlock* solid) {
  if (solid == nullptr) return false;
  if (solidCount >= kCollisionSolidCapacity) {
    DataLog("CollisionMap: region \"%s\" is refused: the map holds %d regions",
            solid->name != nullptr ? solid->name : "", kCollisionSolidCapacity);
    return false;
  }
  // The index is the solid's position in both arrays, which are filled in step. The map keeps only
  // the pointer and does not delete the solid.
  solid->solidIndex = solidCount;
  solids[solidCount] = solid;
  regionSolids_[solidCount] = solid;
  ++solidCount;
  solidList_.count = static_cast<uint32_t>(solidCount);
  return true;
}

namespace {

// Both ends count as touching, although high is exclusive: 0 to 3 and 3 to 5 meet at 3 and become
// 0 to 5.
bool Touches(const CollisionSegment& s, int32_t key, int32_t low, int32_t high) {
  return s.key == key && low <= s.high && high >= s.low;
}

void Widen(CollisionSegment& s, int32_t low, int32_t high) {
  s.low = std::min(s.low, low);
  s.high = std::max(s.high, high);
}

}  // namespace

namespace {

// Floors merge when both are mergeable; blocks unless either is an object's.
bool FloorMerges(uint32_t segment_flags) { return (segment_flags & kSegmentMergeable) != 0; }
bool BlockMerges(uint32_t segment_flags) { return (segment_flags & kSegmentObject) == 0; }

// Widens the first match and returns its handle, so several additions can share one handle and are
// then switched together. The widened segment keeps its own flags. Segments that only now meet
// stay separate: adding 2 to 4 between 0 to 2 and 4 to 6 leaves 0 to 4 and 4 to 6.
int32_t AddSegment(CollisionSegment* segments, int32_t* count, const CollisionSegment& added,
                   bool (*merges)(uint32_t), const char* what) {
  if (merges(added.flags)) {
    for (int32_t i = 0; i < *count; ++i) {
      if (merges(segments[i].flags) && Touches(segments[i], added.key, added.low, added.high)) {
        Widen(segments[i], added.low, added.high);
        return i;
      }
    }
  }
  // Checked after the merge, so a full array still accepts an addition that only widens.
  if (*count >= kCollisionSegmentCapacity) {
    DataLog("CollisionMap: the %d %s are taken; one at 0x%X is refused", kCollisionSegmentCapacity, what,
            static_cast<uint32_t>(added.key));
    return -1;
  }
  segments[*count] = added;
  return (*count)++;
}

}  // namespace

int32_t CollisionMap::AddFloorSegment(int32_t key, int32_t low, int32_t high, uint32_t segment_flags) {
  return AddSegment(floors, &floorCount, {key, low, high, segment_flags}, &FloorMerges, "floor segments");
}

int32_t CollisionMap::AddBlock(int32_t key, int32_t low, int32_t high, uint32_t segment_flags) {
  return AddSegment(blocks, &blockCount, {key, low, high, segment_flags}, &BlockMerges, "blocks");
}

namespace {

// Changes the segment in place; the indices point at it, so the queries see the change without a
// rebuild.
void SetEnabled(CollisionSegment* segments, int32_t count, int32_t handle, uint8_t on) {
  if (handle < 0 || handle >= count) return;
  if (on != 0) {
    segments[handle].flags |= kSegmentEnabled;
  } else {
    segments[handle].flags &= ~kSegmentEnabled;
  }
}

uint8_t IsEnabled(const CollisionSegment* segments, int32_t count, int32_t handle) {
  return handle >= 0 && handle < count && (segments[handle].flags & kSegmentEnabled) != 0 ? 1 : 0;
}

// Sorts pointers and leaves the segments where they are, because their positions are the handles
// given out. The order among equal keys is unspecified.
int32_t BuildIndex(const CollisionSegment* segments, int32_t count, const CollisionSegment** index) {
  for (int32_t i = 0; i < count; ++i) index[i] = &segments[i];
  std::sort(index, index + count, [](const CollisionSegment* a, const CollisionSegment* b) {
    // The comparison follows qsort's convention and expects the address of each pointer.
    return CompareSegmentKeys(&a, &b) < 0;
  });
  return count;
}

}  // namespace

void CollisionMap::SetFloorSegmentEnabled(int32_t handle, uint8_t on) { SetEnabled(floors, floorCount, handle, on); }
uint8_t CollisionMap::IsFloorSegmentEnabled(int32_t handle) const { return IsEnabled(floors, floorCount, handle); }
void CollisionMap::SetBlockEnabled(int32_t handle, uint8_t on) { SetEnabled(blocks, blockCount, handle, on); }
uint8_t CollisionMap::IsBlockEnabled(int32_t handle) const { return IsEnabled(blocks, blockCount, handle); }

void CollisionMap::BuildIndices() {
  floorIndexCount_ = BuildIndex(floors, floorCount, floorIndex);
  blockIndexCount_ = BuildIndex(blocks, blockCount, blockIndex);
}

int CompareSegmentKeys(const void* a, const void* b) {
  const int32_t ka = (*static_cast<const CollisionSegment* const*>(a))->key;
  const int32_t kb = (*static_cast<const CollisionSegment* const*>(b))->key;
  // A difference could overflow and misorder the index.
  return (ka > kb) - (ka < kb);
}

SolidBlock* CollisionMap::FindSolidAt(int32_t px, int32_t py) const {
  for (int32_t i = 0; i < solidCount; ++i) {
    // The qualified name runs Entity's own box test even if the solid's class overrides it.
    if (solids[i]->Entity::ContainsPoint2D(px, py)) return solids[i];
  }
  return nullptr;
}

SolidBlock* CollisionMap::FindNearestSolid(int32_t px, int32_t py) const {
  SolidBlock* nearest = nullptr;
  int64_t best = 0;
  for (int32_t i = 0; i < solidCount; ++i) {
    int32_t cx = 0, cy = 0;
    solids[i]->GetCenter(&cx, &cy);
    // Summed in 64 bits, as the difference of two coordinates can exceed the 32-bit range.
    const int64_t distance = std::llabs(int64_t{cx} - px) + std::llabs(int64_t{cy} - py);
    if (nearest == nullptr || distance < best) {
      nearest = solids[i];
      best = distance;
    }
  }
  return nearest;
}

void FixedToCell(int32_t x, int32_t y, int32_t* cell_x, int32_t* cell_y) {
  *cell_x = RoundFixedToWhole(x);
  *cell_y = RoundFixedToWhole(y);
}

void CellToFixed(int32_t cell_x, int32_t cell_y, int32_t* x, int32_t* y) {
  *x = WholeToFixed(cell_x);
  *y = WholeToFixed(cell_y);
}

// Rounds in place: 1.5 (0x18000) becomes 2.0 (0x20000).
void SnapFixedToCell(int32_t* x, int32_t* y) {
  *x = RoundToWholeFixed(*x);
  *y = RoundToWholeFixed(*y);
}
