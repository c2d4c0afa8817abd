/*
 * Loads level scenery in two stages. Acquire gets a cached record or runs Load, which finds the
 * mesh file the descriptor names and has LoadHierarchy build the frame tree through a
 * LevelHierarchyAllocator on the loader device. PrepareMeshes comes later and walks that tree,
 * giving the containers their main-device meshes, attribute ranges and pass flags. The record owns
 * the tree, and its destructor gives it back through the same kind of allocator.
 */
#include "game/data/level_geometry_record.h"

#include <vector>

#include "game/data/archive_manager.h"
#include "game/data/data_support.h"
#include "game/data/level_hierarchy_allocator.h"
#include "game/data/loading_screen_tick.h"
#include "game/data/memory_stream.h"
#include "game/framework/engine.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/model_descriptor.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "game/render/variant_file_id.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"
#include "platform/sdk/sys/sys.h"

namespace {

constexpr uint32_t kOptimizeFlags = 0x7000000;

// A clone on the main device, or none (the container then keeps what it had).
GfxMesh* CloneTo(GfxMesh* mesh, int layout, GfxDevice* device) {
  GfxMesh* clone = nullptr;
  if (GfxUtil_MeshClone(mesh, guest_data::kLevelMeshOptions, guest_data::kVertexElements[layout], device, &clone) < 0)
    return nullptr;
  return clone;
}

void ReplaceClone(GfxMesh** slot, GfxMesh* clone) {
  // Releasing the old mesh first lets preparation run again without leaking; a failed clone leaves
  // the slot null.
  if (*slot != nullptr) GfxUtil_MeshRelease(*slot);
  *slot = clone;
}

void PrepareContainer(LevelGeometryRecord* record, LevelMeshContainer* c, Renderer* renderer) {
  GfxDevice* device = renderer->mainDevice;
  // All three clones are taken from the container's own mesh, so the two extra layouts come before
  // the last step, which replaces that mesh.
  ReplaceClone(&c->firstClone, CloneTo(c->Mesh(), 4, device));
  LoadingScreenTick(record, renderer);
  ReplaceClone(&c->secondClone, CloneTo(c->Mesh(), 5, device));
  LoadingScreenTick(record, renderer);
  if (GfxMesh* moved = CloneTo(c->Mesh(), 6, device); moved != nullptr) {
    GfxUtil_MeshRelease(c->mesh_data.mesh);
    c->mesh_data.mesh = moved;
  } else {
    DbgPrint("LevelGeometryRecord: mesh \"%s\" could not be moved to the main device", c->name ? c->name : "");
  }
  LoadingScreenTick(record, renderer);

  // Taken after the move, since the earlier mesh has been released if that succeeded.
  GfxMesh* mesh = c->Mesh();
  const uint32_t faces = GfxUtil_MeshGetFaceCount(mesh);
  if (faces != 0) {
    // Three neighbours per triangle: 100 faces need 300 entries, or 1200 bytes. Without the
    // memory, optimisation is skipped and the mesh is used as it is.
    auto* adjacency = static_cast<uint32_t*>(GameOperatorNew(sizeof(uint32_t) * 3 * faces));
    if (adjacency != nullptr) {
      GfxUtil_MeshGenerateAdjacency(mesh, guest_data::kAdjacencyEpsilon, adjacency);
      GfxUtil_MeshOptimizeInPlace(mesh, kOptimizeFlags, adjacency, nullptr, nullptr, nullptr);
      LoadingScreenTick(record, renderer);
      GameOperatorDelete(adjacency);
    }
  }

  // The old table is dropped and the count zeroed before the query, so a failure further on leaves
  // no ranges to walk. The query follows the optimisation so that it describes the final mesh.
  GameOperatorDelete(c->attributeTable);
  c->attributeTable = nullptr;
  c->attributeRangeCount = 0;
  uint32_t count = 0;
  GfxUtil_MeshGetAttributeTable(mesh, nullptr, &count);
  if (count != 0) {
    c->attributeTable = static_cast<GfxAttributeRange*>(GameOperatorNew(sizeof(GfxAttributeRange) * count));
    uint32_t filled = count;
    // The first call gave the count and this one fills the table; taking the smaller number keeps
    // the range count inside the allocation.
    if (c->attributeTable != nullptr && GfxUtil_MeshGetAttributeTable(mesh, c->attributeTable, &filled) >= 0)
      c->attributeRangeCount = filled < count ? filled : count;
  }

  c->translucentPass = 0;
  c->opaquePass = 0;
  for (uint32_t r = 0; r < c->attributeRangeCount; ++r) {
    // The first texture alone decides the pass. A mesh mixing both kinds gets both flags; one
    // without textures gets neither.
    const TextureRecord* first = c->MaterialFor(c->attributeTable[r].attrib_id).textures.texture[0];
    if (first == nullptr) continue;
    if ((first->flags & kTextureTranslucent) != 0) {
      c->translucentPass = 1;
    } else {
      c->opaquePass = 1;
    }
  }
}

}  // namespace

const Material& LevelMeshContainer::MaterialFor(uint32_t attrib_id) const {
  // Static, so that the returned reference stays valid.
  static const Material kDefault;
  if (materialArray == nullptr || attrib_id >= num_materials) return kDefault;
  return materialArray[attrib_id];
}

LevelGeometryBase::~LevelGeometryBase() {
  if (frameRoot == nullptr) return;
  // Null arguments give an allocator that can destroy mesh containers but not create them, which
  // is enough here; it also releases the clones made by preparation.
  LevelHierarchyAllocator allocator(nullptr, nullptr);
  GfxUtil_FrameDestroy(frameRoot, &allocator);
  frameRoot = nullptr;
}

LevelGeometryRecord::~LevelGeometryRecord() {
  if (stream != nullptr) stream->Close();
  stream = nullptr;
}

bool LevelGeometryRecord::Load(Stream* descriptor_stream, Renderer* renderer) {
  ArchiveManager* manager = GetArchiveManager();
  if (descriptor_stream == nullptr || manager == nullptr) return false;
  ModelDescriptor descriptor;
  if (!descriptor.Read(*descriptor_stream)) {
    QuitOnDataFault(manager->GetFileName(file_id), "the level geometry descriptor is cut short or lists more "
                                                   "materials than it holds");
    return false;
  }
  const char* mesh_name = descriptor.GetFileName() != nullptr ? descriptor.GetFileName() : "";
  const int mesh_id = manager->FindFile(mesh_name);
  // An unknown name never reaches the archives as file -1.
  if (mesh_id < 0) {
    DbgPrint("LevelGeometryRecord: the mesh file \"%s\" of \"%s\" is not in the archives", mesh_name,
             manager->GetFileName(file_id));
    return false;
  }
  // The stream and the descriptor stay in scope until the hierarchy is built, because the load
  // works from pointers to both.
  MemoryStream mesh = MemoryStream::OpenArchiveFile(mesh_id);
  const uint8_t* data = mesh.ReadInPlace(0);
  return LoadHierarchy(data, mesh.size(), renderer, &frameRoot, &descriptor);
}

bool LevelGeometryRecord::LoadHierarchy(const uint8_t* data, int size, Renderer* renderer, LevelFrame** root_out,
                                        const ModelDescriptor* descriptor) {
  if (renderer == nullptr || data == nullptr || size <= 0) return false;
  LevelHierarchyAllocator allocator(renderer, descriptor);
  GfxDevice* device = renderer->GetLoaderDevice();
  loaderBuffer = renderer->GetLoaderBuffer();
  GfxFrame* root = nullptr;
  GfxAnimController* controller = nullptr;
  // The allocator's methods suspend this region while they run, since the frames and containers
  // they make outlive it.
  BeginLinearAllocRegion();
  const int32_t status = GfxUtil_LoadMeshHierarchyFromXInMemory(data, static_cast<uint32_t>(size),
                                                                guest_data::kLevelMeshOptions, device, &allocator,
                                                                nullptr, &root, &controller);
  // Released inside the region it was made in.
  if (controller != nullptr) GfxUtil_AnimationControllerRelease(controller);
  EndLinearAllocRegion();
  // Any non-zero status counts as a failure here, a positive one included.
  if (status != 0) {
    // The loader frees what it built on a failure; a root it left is not kept either way.
    if (root != nullptr) GfxUtil_FrameDestroy(root, &allocator);
    *root_out = nullptr;
    return false;
  }
  *root_out = static_cast<LevelFrame*>(root);
  return true;
}

void LevelGeometryRecord::PrepareMeshes() {
  loadTimeStamp = static_cast<int32_t>(Sys_Clock());
  Engine* engine = GetEngineOrNull();
  Renderer* renderer = engine != nullptr ? engine->renderer() : nullptr;
  // Without a renderer, prepared stays 0, so the geometry is left out of the draw lists and a
  // later call can still do the work.
  if (renderer == nullptr) return;
  PrepareFrameMeshes(frameRoot, renderer);
  prepared = 1;
}

// In the order of the recursive form (the frame, its sibling chain, then its children): every frame of a
// chain, then the children of each, the last sibling's first. The chain is walked in a loop; only
// children recurse, and the loader bounds their depth.
void LevelGeometryRecord::PrepareFrameMeshes(LevelFrame* frame, Renderer* renderer) {
  std::vector<LevelFrame*> chain;
  for (LevelFrame* f = frame; f != nullptr; f = f->Sibling()) {
    LevelMeshContainer* c = f->Container();
    if (c != nullptr && c->Mesh() != nullptr) PrepareContainer(this, c, renderer);
    chain.push_back(f);
  }
  // For siblings A, B and C, their own meshes are done first, then C's children, B's and A's; a
  // null child ends the recursion.
  for (size_t i = chain.size(); i-- > 0;) PrepareFrameMeshes(chain[i]->FirstChild(), renderer);
}

namespace LevelGeometryCache {

LevelGeometryRecord* Acquire(ArchiveManager* cache, int32_t file_id, const char*, int, Renderer* renderer) {
  if (cache == nullptr || file_id < 0) return nullptr;
  const int32_t variant = ResolveVariantFileId(file_id);
  return cache->Acquire<LevelGeometryRecord>(file_id, variant, [&](LevelGeometryRecord& record, Stream* stream) {
    const bool loaded = record.Load(stream, renderer);
    if (!loaded)
      DbgPrint("LevelGeometryCache: \"%s\" (file %d) did not load", cache->GetFileName(record.file_id),
               record.file_id);
    return loaded;
  });
}

void Release(ArchiveManager* cache, LevelGeometryRecord* record, uint8_t release) {
  // With the flag clear nothing happens, and no reference is dropped here either.
  if (record == nullptr || release == 0) return;
  ReleaseRecordFrom(cache, record);
}

}  // namespace LevelGeometryCache
