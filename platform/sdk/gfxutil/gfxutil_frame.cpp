#include "platform/sdk/gfxutil/gfxutil_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

bool NameMatches(const char* frame_name, const char* name) {
  if (frame_name == name) return true;
  return frame_name && name && std::strcmp(frame_name, name) == 0;
}

void Multiply(const float* a, const float* b, float* out) {
  float r[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r[i * 4 + j] = a[i * 4] * b[j] + a[i * 4 + 1] * b[4 + j] + a[i * 4 + 2] * b[8 + j] + a[i * 4 + 3] * b[12 + j];
  std::memcpy(out, r, sizeof(r));
}

// Every mesh position of the tree, placed by local x parent.
void CollectPositions(const GfxFrame* frame, const float* parent, std::vector<float>& points) {
  for (; frame; frame = frame->sibling) {
    float combined[16];
    Multiply(gfxutil::MatrixFloats(&frame->transformation_matrix), parent, combined);
    for (const GfxMeshContainer* c = frame->mesh_container; c; c = c->next) {
      GfxMesh* mesh = c->mesh_data.mesh;
      if (!mesh) continue;
      void* data = nullptr;
      if (mesh->LockVertexBuffer(kGfxLockReadOnly, &data) != kGfxOk) continue;
      const auto* bytes = static_cast<const uint8_t*>(data);
      for (uint32_t v = 0; v < mesh->GetNumVertices(); ++v) {
        float p[3];
        std::memcpy(p, bytes + size_t{v} * mesh->GetNumBytesPerVertex(), sizeof(p));
        float w = p[0] * combined[3] + p[1] * combined[7] + p[2] * combined[11] + combined[15];
        if (w == 0.0f) w = 1.0f;
        for (int k = 0; k < 3; ++k)
          points.push_back((p[0] * combined[k] + p[1] * combined[4 + k] + p[2] * combined[8 + k] + combined[12 + k]) / w);
      }
      mesh->UnlockVertexBuffer();
    }
    CollectPositions(frame->first_child, combined, points);
  }
}

void DestroyTree(GfxFrame* frame, GfxAllocateHierarchy* allocator) {
  while (frame) {
    GfxFrame* sibling = frame->sibling;
    for (GfxMeshContainer* c = frame->mesh_container; c;) {
      GfxMeshContainer* next = c->next;
      allocator->DestroyMeshContainer(c);
      c = next;
    }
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

int32_t GfxUtil_FrameDestroy(GfxFrame* root, GfxAllocateHierarchy* allocator) {
  if (!allocator) return kGfxUtilInvalidCall;
  DestroyTree(root, allocator);
  return kGfxOk;
}

int32_t GfxUtil_FrameCalculateBoundingSphere(const GfxFrame* root, GfxVector3* centre, float* radius) {
  if (!root || !centre || !radius) return kGfxUtilInvalidCall;
  float identity[16];
  gfxutil::SetIdentity(reinterpret_cast<GfxMatrix*>(identity));
  std::vector<float> points;
  CollectPositions(root, identity, points);
  return GfxUtil_ComputeBoundingSphere(reinterpret_cast<const GfxVector3*>(points.data()),
                                       static_cast<uint32_t>(points.size() / 3), sizeof(GfxVector3), centre, radius);
}

int32_t GfxUtil_FrameRegisterNamedMatrices(GfxFrame* root, GfxAnimController* controller) {
  if (!root || !controller) return kGfxUtilInvalidCall;
  int32_t result = kGfxOk;
  std::vector<GfxFrame*> pending{root};
  while (!pending.empty()) {
    GfxFrame* frame = pending.back();
    pending.pop_back();
    for (; frame; frame = frame->sibling) {
      if (frame->name) {
        const int32_t r =
            controller->RegisterAnimationOutput(frame->name, gfxutil::MatrixFloats(&frame->transformation_matrix));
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
