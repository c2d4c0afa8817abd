/*
 * Supplies the X file loader with the frames and mesh containers it asks for, and takes them back.
 * The loader calls the Create methods while it builds the tree; GfxUtil_FrameDestroy uses the
 * Destroy methods when the tree goes. Blocks are zero-filled before anything else is put in them,
 * so DestroyMeshContainer can also clean up a half-built container. Names and adjacency are
 * copied, so the results do not depend on the loader's buffers.
 */
#include "game/data/level_hierarchy_allocator.h"

#include <cstring>
#include <new>

#include "game/data/level_geometry_record.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

constexpr int32_t kOk = 0;
// Both failure codes have the top bit set, so they are negative as int32_t and meet the status < 0
// test in CreateMeshContainer.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);

// A null name stays null; a copy that cannot be made is out of memory.
int32_t CopyName(const char* name, char** out) {
  *out = nullptr;
  if (name == nullptr) return kOk;
  // One more for the terminating zero, which the memcpy copies too.
  const size_t n = std::strlen(name) + 1;
  auto* copy = static_cast<char*>(GameOperatorNew(n));
  if (copy == nullptr) return kOutOfMemory;
  std::memcpy(copy, name, n);
  *out = copy;
  return kOk;
}

void SetBoundingSphere(LevelMeshContainer* c, int32_t* status) {
  // Leaving early does not change status, so a mesh that cannot be locked is still accepted, with
  // its zero sphere; a failed unlock makes the container fail.
  GfxMesh* mesh = c->Mesh();
  void* vertices = nullptr;
  const uint32_t count = GfxUtil_MeshGetVertexCount(mesh);
  // A mesh without vertices keeps the zero sphere it was made with.
  if (count == 0 || GfxUtil_MeshLockVertices(mesh, 16, &vertices) < 0 || vertices == nullptr) return;
  GfxUtil_ComputeBoundingSphere(static_cast<const GfxVector3*>(vertices), count, GfxUtil_MeshGetVertexStride(mesh),
                                &c->boundingCentre, &c->boundingRadius);
  *status = GfxUtil_MeshUnlockVertices(mesh);
}

}  // namespace

int32_t LevelHierarchyAllocator::CreateFrame(const char* name, GfxFrame** out) {
  RegionSuspended suspended;
  *out = nullptr;
  void* block = GameOperatorNew(sizeof(LevelFrame));
  if (block == nullptr) return kOutOfMemory;
  // Clears the sibling, child, container and attached links, which tree walks test for null.
  std::memset(block, 0, sizeof(LevelFrame));
  auto* frame = static_cast<LevelFrame*>(block);
  const int32_t named = CopyName(name, &frame->name);
  if (named != kOk) {
    // No name was stored, so the frame block is all there is to free.
    GameOperatorDelete(frame);
    return named;
  }
  GfxUtil_MatrixIdentity(&frame->transformation_matrix);
  GfxUtil_MatrixIdentity(&frame->combined);
  *out = frame;
  return kOk;
}

int32_t LevelHierarchyAllocator::DestroyFrame(GfxFrame* frame) {
  RegionSuspended suspended;
  if (frame == nullptr) return kOk;
  // Children, siblings and the mesh container are not freed here; that is left to the caller that
  // walks the tree.
  GameOperatorDelete(frame->name);
  frame->name = nullptr;
  GameOperatorDelete(frame);
  return kOk;
}

int32_t LevelHierarchyAllocator::CreateMeshContainer(const char* name, const GfxMeshData* mesh_data,
                                                     const GfxXMaterial* materials,
                                                     const GfxEffectInstance* effect_instances,
                                                     uint32_t num_materials, const uint32_t* adjacency,
                                                     GfxSkinInfo*, GfxMeshContainer** out) {
  RegionSuspended suspended;
  *out = nullptr;
  if (mesh_data == nullptr || mesh_data->type != kGfxMeshDataMesh || mesh_data->mesh == nullptr ||
      GfxUtil_MeshGetVertexFormat(mesh_data->mesh) == 0)
    return kFail;
  // The conversion needs the renderer; a destroy-only allocator makes nothing.
  if (renderer_ == nullptr) return kFail;
  GfxMesh* source = mesh_data->mesh;

  void* block = GameOperatorNew(sizeof(LevelMeshContainer));
  if (block == nullptr) return kOutOfMemory;
  // The null pointers and zero material count let the error paths below call DestroyMeshContainer
  // at any stage.
  std::memset(block, 0, sizeof(LevelMeshContainer));
  auto* c = static_cast<LevelMeshContainer*>(block);
  int32_t status = CopyName(name, &c->name);
  if (status != kOk) {
    DestroyMeshContainer(c);
    return status;
  }

  const uint32_t faces = GfxUtil_MeshGetFaceCount(source);
  GfxDevice* device = GfxUtil_MeshGetDevice(source);
  if (faces != 0) {
    c->adjacency = static_cast<uint32_t*>(GameOperatorNew(sizeof(uint32_t) * 3 * faces));
    if (c->adjacency == nullptr) {
      status = kOutOfMemory;
    } else if (adjacency != nullptr) {
      std::memcpy(c->adjacency, adjacency, sizeof(uint32_t) * 3 * faces);
    } else {
      // Without adjacency from the loader, the entries become 0xFFFFFFFF, so that none looks like
      // the index of a face.
      std::memset(c->adjacency, 0xFF, sizeof(uint32_t) * 3 * faces);
    }
  }
  if (status == kOk) {
    c->mesh_data.type = kGfxMeshDataMesh;
    c->mesh_data.mesh = renderer_->ConvertMesh(source, c->adjacency, guest_data::kVertexElements[6], 1, 1, 1, device);
    if (c->mesh_data.mesh == nullptr) status = kFail;
  }
  // Gives back the reference that GfxUtil_MeshGetDevice took. Failures since then are kept in
  // status instead of returning at once, so that this line is reached.
  if (device != nullptr) Gfx_Device_Release(device);

  if (status == kOk && num_materials != 0) {
    c->materialArray = NewMaterialArray(num_materials);
    if (c->materialArray == nullptr) {
      status = kOutOfMemory;
    } else {
      // Set once the array exists, because MaterialFor uses it as the bound and
      // DeleteMaterialArray is given it with the array.
      c->num_materials = num_materials;
      for (uint32_t i = 0; i < num_materials; ++i) {
        Material* m = &c->materialArray[i];
        const GfxEffectInstance* effect = effect_instances != nullptr ? &effect_instances[i] : nullptr;
        // A named effect wins over the plain material; with neither, the entry stays as
        // NewMaterialArray made it.
        if (effect != nullptr && effect->effect_filename != nullptr) {
          m->InitFromNames(renderer_, effect);
        } else if (materials != nullptr) {
          m->InitFromDescriptor(renderer_, &materials[i], descriptor_);
        }
      }
    }
  }
  if (status == kOk) SetBoundingSphere(c, &status);
  if (status < 0) {
    DestroyMeshContainer(c);
    return status;
  }
  *out = c;
  return kOk;
}

int32_t LevelHierarchyAllocator::DestroyMeshContainer(GfxMeshContainer* head) {
  RegionSuspended suspended;
  auto* c = static_cast<LevelMeshContainer*>(head);
  if (c == nullptr) return kOk;
  GameOperatorDelete(c->adjacency);
  GameOperatorDelete(c->attributeTable);
  // Both clones are null until PrepareMeshes has run, as CreateMeshContainer makes none.
  if (c->secondClone != nullptr) GfxUtil_MeshRelease(c->secondClone);
  if (c->firstClone != nullptr) GfxUtil_MeshRelease(c->firstClone);
  GameOperatorDelete(c->name);
  GameOperatorDelete(c->materials);
  DeleteMaterialArray(c->materialArray, c->num_materials);
  if (c->mesh_data.mesh != nullptr) GfxUtil_MeshRelease(c->mesh_data.mesh);
  GameOperatorDelete(c);
  return kOk;
}
