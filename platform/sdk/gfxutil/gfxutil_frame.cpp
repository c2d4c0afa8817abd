/*
 * Works on frame trees linked through first_child and sibling: lookup by name, teardown, a
 * bounding sphere over the meshes, and registration of named matrices with an animation
 * controller. Each walk follows sibling links from the frame it is given, so siblings of the root
 * are covered too. Children are reached by recursion, except during registration, which keeps its
 * own stack.
 */
#include "platform/sdk/gfxutil/gfxutil_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Comparing pointers first lets a null name match an unnamed frame; strcmp runs only when both are
// non-null.
bool NameMatches(const char* frame_name, const char* name) {
  if (frame_name == name) return true;
  return frame_name && name && std::strcmp(frame_name, name) == 0;
}

// Every mesh position of the tree, placed by local x parent.
void CollectPositions(const GfxFrame* frame, const GfxMatrix& parent, gfxutil::Vector<GfxVector3>& points) {
  for (; frame; frame = frame->sibling) {
    GfxMatrix combined;
    // Vectors are rows, so the frame's own matrix goes on the left and is applied before the
    // parent's.
    GfxUtil_MatrixMultiply(&combined, &frame->transformation_matrix, &parent);
    for (const GfxMeshContainer* c = frame->mesh_container; c; c = c->next) {
      GfxMesh* mesh = c->mesh_data.mesh;
      // The position is read from offset 0 of a vertex, so a vertex smaller than three floats is
      // skipped.
      if (!mesh || mesh->GetNumBytesPerVertex() < sizeof(GfxVector3)) continue;
      void* data = nullptr;
      // A mesh that cannot be locked is left out and the walk goes on.
      if (mesh->LockVertexBuffer(kGfxLockReadOnly, &data) != kGfxOk) continue;
      const auto* bytes = static_cast<const uint8_t*>(data);
      for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        GfxVector3 p;
        std::memcpy(&p, bytes + size_t{v} * mesh->GetNumBytesPerVertex(), sizeof(p));
        GfxUtil_Vec3TransformCoord(&p, &p, &combined);
        points.push_back(p);
      }
      mesh->UnlockVertexBuffer();
    }
    CollectPositions(frame->first_child, combined, points);
  }
}

void DestroyTree(GfxFrame* frame, GfxAllocateHierarchy* allocator) {
  while (frame) {
    // The links are read before the callbacks, which may free the object holding them.
    GfxFrame* sibling = frame->sibling;
    for (GfxMeshContainer* c = frame->mesh_container; c;) {
      GfxMeshContainer* next = c->next;
      allocator->DestroyMeshContainer(c);
      c = next;
    }
    // Cleared so that DestroyFrame does not see containers already destroyed.
    frame->mesh_container = nullptr;
    DestroyTree(frame->first_child, allocator);
    allocator->DestroyFrame(frame);
    frame = sibling;
  }
}

}  // namespace

GfxFrame* GfxUtil_FrameFind(const GfxFrame* root, const char* name) {
  for (const GfxFrame* frame = root; frame; frame = frame->sibling) {
    if (NameMatches(frame->name, name)) return const_cast<GfxFrame*>(frame);
    if (GfxFrame* found = GfxUtil_FrameFind(frame->first_child, name)) return found;
  }
  return nullptr;
}

// A null root is accepted and destroys nothing; return codes from the allocator are ignored.
int32_t GfxUtil_FrameDestroy(GfxFrame* root, GfxAllocateHierarchy* allocator) {
  if (!allocator) return kGfxUtilInvalidCall;
  DestroyTree(root, allocator);
  return kGfxOk;
}

int32_t GfxUtil_FrameCalculateBoundingSphere(const GfxFrame* root, GfxVector3* centre, float* radius) {
  if (!root || !centre || !radius) return kGfxUtilInvalidCall;
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  gfxutil::Vector<GfxVector3> points;
  CollectPositions(root, identity, points);
  return GfxUtil_ComputeBoundingSphere(points.data(), static_cast<uint32_t>(points.size()), sizeof(GfxVector3),
                                       centre, radius);
}

int32_t GfxUtil_FrameRegisterNamedMatrices(GfxFrame* root, GfxAnimController* controller) {
  if (!root || !controller) return kGfxUtilInvalidCall;
  int32_t result = kGfxOk;
  gfxutil::Vector<GfxFrame*> pending{root};
  while (!pending.empty()) {
    GfxFrame* frame = pending.back();
    pending.pop_back();
    for (; frame; frame = frame->sibling) {
      if (frame->name) {
        // The controller receives the address of the frame's own matrix, not a copy.
        const int32_t r =
            controller->RegisterAnimationOutput(frame->name, &frame->transformation_matrix);
        // A failure does not stop the walk; the last failing code is returned.
        if (r != kGfxOk) result = r;
      }
      if (frame->first_child) pending.push_back(frame->first_child);
    }
  }
  return result;
}

uint32_t GfxUtil_FrameNumNamedMatrices(const GfxFrame* root) {
  uint32_t n = 0;
  for (const GfxFrame* frame = root; frame; frame = frame->sibling)
    n += (frame->name ? 1 : 0) + GfxUtil_FrameNumNamedMatrices(frame->first_child);
  return n;
}
