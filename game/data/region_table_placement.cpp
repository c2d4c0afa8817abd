// Region placement: which regions hold which lights, particle systems and level meshes. Both passes of
// RegionTable::Load run the same tests in the same order, so every filling append finds its counted slot.
#include <cstring>
#include <new>
#include <vector>

#include "game/data/fixed_point.h"
#include "game/data/level_geometry_record.h"
#include "game/data/region_table.h"
#include "game/framework/guest_data.h"
#include "game/render/level/level_mesh.h"
#include "game/render/light.h"
#include "game/render/particles/particle_system.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

// 2.0 in 16.16 fixed point (0x20000 / 0x10000).
constexpr int32_t kMeshMargin = 0x20000;

bool IsExcluded(const char* name) {
  return name != nullptr && std::strcmp(name, guest_data::kRegionExcludedFrameName) == 0;
}

}  // namespace

// Turns a solid into its record. An index outside the table is logged and gives null, which
// callers skip in both passes, so the counts still match.
RegionRecord* RegionTable::RegionOf(RegionSolid* solid) {
  const int32_t index = solid->RegionIndex();
  if (index < 0 || index >= regionCount || regions == nullptr) {
    DbgPrint("RegionTable: a solid names region %d of %d", index, regionCount);
    return nullptr;
  }
  return &regions[index];
}

// Tests the square around the light's outer range, not the circle: a light at x 10 with range 3
// covers 7 to 13. A region touched only by a corner of the square therefore gets the light too.
void RegionTable::PlaceLight(Light* light, const CollisionSolidList& solids, uint8_t count_only) {
  const float r = light->outerRange;
  const float x = light->position.x;
  const float y = light->position.y;
  const int32_t x0 = FloatToIntScaleC(x - r), x1 = FloatToIntScaleC(x + r);
  const int32_t y1 = FloatToIntScaleC(y + r), y0 = FloatToIntScaleC(y - r);
  for (uint32_t i = 0; i < solids.count; ++i) {
    RegionSolid* solid = solids.solids[i];
    if (solid == nullptr || !solid->OverlapsRange(x0, x1, y1, y0, 0)) continue;
    RegionRecord* region = RegionOf(solid);
    if (region == nullptr) continue;
    if (count_only != 0) {
      ++region->lightCapacity;
    } else {
      region->AppendLight(light);
    }
  }
}

// Uses only the system's position, so its particles may drift into a neighbouring region that does
// not list it.
void RegionTable::PlaceParticleSystem(ParticleSystem* system, const CollisionSolidList& solids, uint8_t count_only) {
  GfxVector3 p;
  system->GetPosition(&p);
  const int32_t x = FloatToIntScaleC(p.x), y = FloatToIntScaleC(p.y);
  for (uint32_t i = 0; i < solids.count; ++i) {
    RegionSolid* solid = solids.solids[i];
    if (solid == nullptr || !solid->ContainsPoint2D(x, y)) continue;
    RegionRecord* region = RegionOf(solid);
    if (region == nullptr) continue;
    if (count_only != 0) {
      ++region->particleSystemCapacity;
    } else if (region->particleSystemCount < region->particleSystemCapacity) {
      // The capacity check above keeps this write inside the list sized by the counting pass.
      region->particleSystems[region->particleSystemCount++] = system;
    }
  }
}

// One frame: its combined transform, its mesh in every region it reaches, and its attached tree.
void RegionTable::PlaceFrame(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids,
                             const GfxMatrix* parent, const RegionEntryInfo& info, uint8_t root, uint8_t count_only,
                             const char* inherited_name) {
  // A root frame takes the given matrix outright, in place of its own transformation; a child
  // multiplies its own by its parent's. Combined must be set here first, because the bounds, the
  // attached tree and the children all read it.
  if (root != 0) {
    if (parent != nullptr) {
      frame->combined = *parent;
    } else {
      frame->combined = frame->transformation_matrix;
    }
  } else if (parent == nullptr) {
    frame->combined = frame->transformation_matrix;
  } else {
    GfxUtil_MatrixMultiply(&frame->combined, &frame->transformation_matrix, parent);
  }
  // An unnamed frame goes by the name it inherits, so one entry in the names file can flag the
  // meshes of a whole unnamed subtree.
  const char* effective = frame->name != nullptr && frame->name[0] != '\0' ? frame->name : inherited_name;
  LevelMeshContainer* container = frame->Container();
  // Exclusion looks at the frame's own name and drops only its mesh; its attached tree and
  // children are still placed.
  if (container != nullptr && container->Mesh() != nullptr && !IsExcluded(frame->name)) {
    int32_t min_y, min_x, max_y, max_x, min_z, max_z;
    ComputeMeshBounds(container->Mesh(), &frame->combined, &min_y, &min_x, &max_y, &max_x, &min_z, &max_z);
    // Widens the box sideways by its height above zero, so tall meshes reach regions further away.
    // With a top at 3.0, an x range of 10 to 12 becomes 7 to 15, before the margin is added.
    if (max_z > 0) {
      min_x -= max_z;
      min_y -= max_z;
      max_x += max_z;
      max_y += max_z;
    }
    for (uint32_t i = 0; i < solids.count; ++i) {
      RegionSolid* solid = solids.solids[i];
      if (solid == nullptr || !solid->OverlapsRange(min_x, max_x, max_y, min_y, kMeshMargin)) continue;
      RegionRecord* region = RegionOf(solid);
      if (region == nullptr) continue;
      if (count_only != 0) {
        ++region->meshCapacity;
      } else {
        region->AddMesh(frame, container, info, FindNameValue(effective), effective);
      }
    }
  }
  // Passing root as 1 seats the attached frame exactly at this frame's combined matrix and leaves
  // its siblings out.
  if (frame->attached != nullptr)
    PlaceFrameTree(renderer, frame->attached, solids, &frame->combined, info, 1, count_only, effective);
}

void RegionTable::PlaceReflection(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids,
                                  const GfxMatrix& matrix, const RegionEntryInfo& info) {
  LevelMeshContainer* container = frame != nullptr ? frame->Container() : nullptr;
  if (container == nullptr || container->Mesh() == nullptr) return;
  frame->combined = matrix;
  int32_t min_y, min_x, max_y, max_x, min_z, max_z;
  // Unlike PlaceFrame, the box is not widened by height.
  ComputeMeshBounds(container->Mesh(), &matrix, &min_y, &min_x, &max_y, &max_x, &min_z, &max_z);
  for (uint32_t i = 0; i < solids.count; ++i) {
    RegionSolid* solid = solids.solids[i];
    if (solid == nullptr || !solid->OverlapsRange(min_x, max_x, max_y, min_y, kMeshMargin)) continue;
    RegionRecord* region = RegionOf(solid);
    if (region == nullptr) continue;
    if (region->specialMeshCount >= kRegionSpecialMeshCapacity) {
      DbgPrint("RegionTable: region %u has its %d reflective meshes; \"%s\" is left out", i,
               kRegionSpecialMeshCapacity, frame->name != nullptr ? frame->name : "");
      // Only this region is full; later ones may still have room.
      continue;
    }
    // Each region gets a mesh object of its own, even for the same frame. It enters the region's
    // list only after InitFromMesh succeeds, so a failed one can be deleted here.
    auto* mesh = new (std::nothrow) LevelMesh;
    if (mesh == nullptr) {
      DbgPrint("RegionTable: no memory for a reflective mesh");
      return;
    }
    if (!mesh->InitFromMesh(renderer, container->Mesh(), matrix, -1, guest_data::kRegionReflectionSize, info.a)) {
      delete mesh;
      continue;
    }
    region->specialMeshes[region->specialMeshCount++] = mesh;
  }
}

// The recursion into siblings is unrolled into a loop (frames in chain order, then the children of the
// last sibling first), so a long chain cannot exhaust the stack; the loader bounds the child depth.
void RegionTable::PlaceFrameTree(Renderer* renderer, LevelFrame* frame, const CollisionSolidList& solids,
                                 const GfxMatrix* parent, const RegionEntryInfo& info, uint8_t root,
                                 uint8_t count_only, const char* inherited_name) {
  // Pairs each frame with the name its children will inherit.
  std::vector<std::pair<LevelFrame*, const char*>> chain;
  const char* inherited = inherited_name;
  for (LevelFrame* f = frame; f != nullptr; f = root != 0 ? nullptr : f->Sibling()) {
    PlaceFrame(renderer, f, solids, parent, info, root, count_only, inherited);
    // Names also pass along the chain: after a sibling named "A", an unnamed one and its children
    // count as "A" until another name appears.
    inherited = f->name != nullptr && f->name[0] != '\0' ? f->name : inherited;
    chain.emplace_back(f, inherited);
  }
  // Children wait until their parents have gone through PlaceFrame, because they build on the
  // parent's combined matrix.
  for (size_t i = chain.size(); i-- > 0;) {
    LevelFrame* f = chain[i].first;
    if (f->FirstChild() != nullptr)
      PlaceFrameTree(renderer, f->FirstChild(), solids, &f->combined, info, 0, count_only, chain[i].second);
  }
}

// Mind the parameter order: y comes before x in both the min and max pairs, and z is last. All are
// int32_t pointers, so the compiler will not catch a swap.
void ComputeMeshBounds(GfxMesh* mesh, const GfxMatrix* transform, int32_t* min_y, int32_t* min_x, int32_t* max_y,
                       int32_t* max_x, int32_t* min_z, int32_t* max_z) {
  *min_y = *min_x = *max_y = *max_x = *min_z = *max_z = 0;
  const uint32_t count = GfxUtil_MeshGetVertexCount(mesh);
  const uint32_t stride = GfxUtil_MeshGetVertexStride(mesh);
  void* data = nullptr;
  // No vertices, or none readable: the empty box at the origin.
  if (count == 0 || stride < sizeof(GfxVector3)) return;
  if (GfxUtil_MeshLockVertices(mesh, 16, &data) < 0 || data == nullptr) return;
  GfxVector3 lo{}, hi{};
  for (uint32_t i = 0; i < count; ++i) {
    GfxVector3 v;
    // The position is read from the first bytes of each vertex; copying it out avoids relying on
    // the buffer's alignment.
    std::memcpy(&v, static_cast<const uint8_t*>(data) + static_cast<size_t>(i) * stride, sizeof v);
    GfxVector3 p;
    GfxUtil_Vec3TransformCoord(&p, &v, transform);
    // The first vertex seeds both corners. Starting from zero would pull the origin into the box:
    // a mesh spanning x 5 to 8 would come out as 0 to 8.
    if (i == 0) {
      lo = hi = p;
      continue;
    }
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  GfxUtil_MeshUnlockVertices(mesh);
  *min_x = FloatToIntScaleC(lo.x);
  *min_y = FloatToIntScaleC(lo.y);
  *min_z = FloatToIntScaleC(lo.z);
  *max_x = FloatToIntScaleC(hi.x);
  *max_y = FloatToIntScaleC(hi.y);
  *max_z = FloatToIntScaleC(hi.z);
}
