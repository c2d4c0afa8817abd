/*
 * Loads a model's mesh hierarchy and animation controller into a shared record, and makes the
 * per-instance copies that drawables use. Load reads the descriptor, finds the mesh file it names
 * and builds the frames on the loader device. Prepare then moves the meshes to the main device,
 * classifies materials, links bones and measures the bounds. Instances take a frame copy and, if
 * wanted, a cloned controller through CreateController, while the meshes stay shared. AcquireModel
 * and ReleaseModel connect the records to the archive manager.
 */
#include "game/render/model_resource.h"

#include <cstring>

#include "game/data/archive_manager.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/tagged_alloc.h"
#include "game/render/frame_tree.h"
#include "game/render/model_descriptor.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_xfile_load.h"

namespace {

// Negative as a signed value, so the checks for results below zero treat it as a failure.
constexpr int32_t kFail = static_cast<int32_t>(0x80004005u);
constexpr uint32_t kMeshOptions = 0x220;
constexpr uint32_t kOptimizeFlags = 0x7000000;

// Applied to the record's controller and to each clone, so that no track runs until it is enabled
// explicitly.
void DisableTracks(GfxAnimController* controller) {
  if (controller == nullptr) return;
  for (uint32_t t = 0; t < controller->GetMaxNumTracks(); ++t) controller->SetTrackEnable(t, false);
}

// Replaces the container's mesh with a clone on the given device. An unskinned mesh is converted
// to a common vertex layout, optimized and given a fresh attribute table; a skinned one keeps its
// own declaration and is only cloned.
void MoveContainer(MeshContainer* c, GfxDevice* device) {
  GfxMesh* old = c->Mesh();
  if (old == nullptr) return;
  GfxMesh* clone = nullptr;
  if (c->skin_info == nullptr) {
    GfxUtil_MeshClone(old, kMeshOptions, guest_data::kVertexElements[6], device, &clone);
    // The old mesh is the source of the clone, so it can be released only after the cloning.
    GfxUtil_MeshRelease(old);
    // A failed clone leaves the container without a mesh: it is skipped when drawing.
    c->mesh_data.mesh = clone;
    // The old table described the released mesh. Clearing the pointer and the count here keeps
    // them consistent on each early return below.
    GameOperatorDelete(c->attributeTable);
    c->attributeTable = nullptr;
    c->attributeRangeCount = 0;
    if (clone == nullptr) {
      DbgPrint("ModelResource: mesh \"%s\" could not be moved to the main device", c->name ? c->name : "");
      return;
    }
    const uint32_t faces = GfxUtil_MeshGetFaceCount(clone);
    // Adjacency takes three 32-bit values per face, so 10 faces need 120 bytes. A mesh without
    // faces still asks for room for one.
    auto* adjacency = static_cast<uint32_t*>(GameOperatorNew(sizeof(uint32_t) * 3 * (faces != 0 ? faces : 1)));
    // Without this memory the optimization is skipped and the clone is used as it is.
    if (adjacency != nullptr) {
      GfxUtil_MeshGenerateAdjacency(clone, guest_data::kAdjacencyEpsilon, adjacency);
      GfxUtil_MeshOptimizeInPlace(clone, kOptimizeFlags, adjacency, nullptr, nullptr, nullptr);
      GameOperatorDelete(adjacency);
    }
    uint32_t count = 0;
    // The first call asks only for the number of ranges and the second fills them. Both come after
    // the optimization, which can rearrange the faces and so change the table.
    GfxUtil_MeshGetAttributeTable(clone, nullptr, &count);
    if (count == 0) return;
    c->attributeTable = static_cast<GfxAttributeRange*>(GameOperatorNew(sizeof(GfxAttributeRange) * count));
    if (c->attributeTable == nullptr) return;
    uint32_t filled = count;
    GfxUtil_MeshGetAttributeTable(clone, c->attributeTable, &filled);
    // The smaller number is kept, so the range count cannot exceed the allocated table.
    c->attributeRangeCount = filled < count ? filled : count;
    return;
  }
  GfxVertexElement declaration[kGfxMaxDeclLength];
  if (GfxUtil_MeshGetDeclaration(old, declaration) < 0 ||
      GfxUtil_MeshClone(old, kMeshOptions, declaration, device, &clone) < 0 || clone == nullptr) {
    DbgPrint("ModelResource: skinned mesh \"%s\" could not be moved to the main device", c->name ? c->name : "");
    // Either failure ends with a null mesh in the container, while the old mesh is released in
    // both cases.
    clone = nullptr;
  }
  GfxUtil_MeshRelease(old);
  c->mesh_data.mesh = clone;
}

// The loader makes its controller and sets inside the linear region, which the next load rewinds; the record
// keeps a copy made on the heap (same sets in the same order, same tracks, animating the record's frames).
GfxAnimController* CopyOutOfRegion(GfxAnimController* loaded, Frame* root) {
  // Takes over the loaded controller: past this check it is released whether the copy succeeds or
  // not, so callers must use only the returned pointer.
  if (loaded == nullptr) return nullptr;
  GfxAnimController* kept = nullptr;
  const uint32_t sets = loaded->GetNumAnimationSets();
  int32_t result = GfxUtil_CreateAnimationController(loaded->GetMaxNumAnimationOutputs(),
                                                     loaded->GetMaxNumAnimationSets(), loaded->GetMaxNumTracks(),
                                                     loaded->GetMaxNumEvents(), &kept);
  // Sets are registered in index order. The first failure stops this loop and the next, and leads
  // to the cleanup at the end.
  for (uint32_t i = 0; i < sets && result >= 0; ++i) {
    GfxAnimSet* set = nullptr;
    GfxAnimSet* copy = nullptr;
    result = loaded->GetAnimationSet(i, &set);
    if (result >= 0) result = set->Clone(&copy);
    if (result >= 0) result = kept->RegisterAnimationSet(copy);
    for (uint32_t t = 0; t < loaded->GetMaxNumTracks() && result >= 0; ++t) {
      GfxAnimSet* playing = nullptr;
      loaded->GetTrackAnimationSet(t, &playing);
      // Tracks are matched by set pointer, so a track that played this loaded set now plays its
      // copy.
      if (playing != nullptr && playing == set) kept->SetTrackAnimationSet(t, copy);
      if (playing != nullptr) playing->Release();
    }
    // These drop the local references from Clone and GetAnimationSet; the kept controller goes on
    // using the copy it registered.
    if (copy != nullptr) copy->Release();
    if (set != nullptr) set->Release();
  }
  for (uint32_t t = 0; t < loaded->GetMaxNumTracks() && result >= 0; ++t) {
    GfxTrackDesc desc;
    loaded->GetTrackDesc(t, &desc);
    kept->SetTrackWeight(t, desc.weight);
    kept->SetTrackSpeed(t, desc.speed);
    kept->SetTrackPosition(t, desc.position);
    kept->SetTrackPriority(t, static_cast<GfxTrackPriority>(desc.priority));
    kept->SetTrackEnable(t, desc.enable);
  }
  // Ties the copy's outputs to the frames' matrices by name; without it, advancing the kept
  // controller would not move these frames.
  if (result >= 0 && root != nullptr) GfxUtil_FrameRegisterNamedMatrices(root, kept);
  GfxUtil_AnimationControllerRelease(loaded);
  if (result < 0) {
    DbgPrint("ModelResource: the animation controller could not be kept (0x%08X)", static_cast<uint32_t>(result));
    GfxUtil_AnimationControllerRelease(kept);
    return nullptr;
  }
  return kept;
}

}  // namespace

// Fills the record from a descriptor stream. Failures before the hierarchy is loaded return early
// and leave the frames and controller unset; a later one still passes through the steps below and
// is returned at the end.
int32_t ModelResource::Load(Stream* stream, Renderer* renderer) {
  ArchiveManager* manager = GetArchiveManager();
  if (stream == nullptr || renderer == nullptr || manager == nullptr) return kFail;
  ModelDescriptor descriptor;
  // A malformed descriptor loads nothing: the record stays empty and draws nothing.
  if (!descriptor.Read(*stream)) return kFail;
  const char* model_name = descriptor.GetFileName() != nullptr ? descriptor.GetFileName() : "";
  const int model_id = manager->FindFile(model_name);
  if (model_id < 0) {
    DbgPrint("ModelResource: the model file \"%s\" of \"%s\" is not in the archives", model_name,
             manager->GetFileName(file_id));
    return kFail;
  }
  MemoryStream file = MemoryStream::OpenArchiveFile(model_id);
  HierarchyAllocator allocator(this, renderer, &descriptor);
  GfxDevice* device = renderer->GetLoaderDevice();
  loaderBuffer = renderer->GetLoaderBuffer();

  GfxFrame* root = nullptr;
  BeginLinearAllocRegion();
  // An empty file counts as a failure without calling the loader, so root stays null.
  const int32_t result =
      file.size() > 0 ? GfxUtil_LoadMeshHierarchyFromXInMemory(file.buffer(), static_cast<uint32_t>(file.size()),
                                                               kMeshOptions, device, &allocator, nullptr, &root,
                                                               &controller)
                      : kFail;
  EndLinearAllocRegion();
  frameRoot = static_cast<Frame*>(root);
  // Has to happen before another load reuses the region that holds the loader's controller.
  controller = CopyOutOfRegion(controller, frameRoot);

  if (std::strcmp(model_name, guest_data::kFlaggedModelFileName) == 0) {
    for (const char* frame_name : guest_data::kFlaggedFrameNames) {
      // The lookup may find nothing, so a listed name that is absent from the model is skipped.
      auto* frame = static_cast<Frame*>(GfxUtil_FrameFind(frameRoot, frame_name));
      if (frame != nullptr) frame->flags |= kFrameFlagNamedModel;
    }
  }
  // Positive success codes are folded into 0, leaving callers with zero or a negative error.
  return result < 0 ? result : 0;
}

// Finishes a loaded record for drawing on the main device. The order matters: the meshes are moved
// before bones are linked and bounds are measured, so those steps see the final meshes.
void ModelResource::Prepare(Renderer* renderer) {
  FrameTree::ResetBoneLinks(this, frameRoot, renderer);
  MoveMeshesToMainDevice(this, frameRoot, renderer->mainDevice);
  // ClassifyTranslucency only ever sets these flags, so they must be cleared first.
  hasOpaque = 0;
  hasTranslucent = 0;
  ClassifyTranslucency(this, frameRoot, &hasOpaque, &hasTranslucent);
  LinkBones(this, frameRoot, frameRoot);
  // The sphere is stored for the drawables, which use it for their centre and for gathering
  // lights.
  if (frameRoot != nullptr) GfxUtil_FrameCalculateBoundingSphere(frameRoot, &boundingCentre, &boundingRadius);
  DisableTracks(controller);
  prepared = 1;
}

// Every container of a frame's chain is moved, as drawing walks every one of them.
void ModelResource::MoveMeshesToMainDevice(ModelResource*, Frame* root, GfxDevice* device) {
  ForEachFrame(root, [device](Frame* f) {
    for (MeshContainer* c = f->FirstContainer(); c != nullptr; c = c->Next()) MoveContainer(c, device);
  });
}

void ModelResource::ClassifyTranslucency(ModelResource*, Frame* root, uint8_t* has_opaque,
                                         uint8_t* has_translucent) {
  // A material counts as translucent or opaque by its first texture alone, so one material sets
  // exactly one flag.
  auto note = [&](const Material& m) {
    if (m.HasTranslucentTexture0()) {
      *has_translucent = 1;
    } else {
      *has_opaque = 1;
    }
  };
  ForEachFrame(root, [&](Frame* f) {
    // Once both flags are set nothing more can be learned, so the remaining frames are passed
    // over.
    if (*has_opaque != 0 && *has_translucent != 0) return;
    for (MeshContainer* c = f->FirstContainer(); c != nullptr; c = c->Next()) {
      if (c->skin_info != nullptr) {
        // Skinned meshes are judged by the materials their bone combinations refer to, so a
        // material that no combination uses does not count.
        const GfxBoneCombination* combinations = c->Combinations();
        for (uint32_t i = 0; combinations != nullptr && i < c->boneCombinationCount; ++i)
          note(c->MaterialFor(combinations[i].attrib_id));
      } else {
        for (uint32_t i = 0; i < c->num_materials; ++i) note(c->MaterialFor(i));
      }
    }
  });
}

// Every skinned container of a frame's chain gets its links, not only the first one.
int32_t ModelResource::LinkBones(ModelResource* resource, Frame* frame, Frame* root) {
  int32_t result = 0;
  ForEachFrame(frame, [&](Frame* f) {
    // The first negative result stops further linking: later frames are still visited, but their
    // loops do not run, and that result is returned.
    for (MeshContainer* c = f->FirstContainer(); c != nullptr && result >= 0; c = c->Next())
      result = MeshContainer::LinkBones(resource, c, root);
  });
  return result;
}

GfxAnimController* ModelResource::CloneController() {
  if (controller == nullptr) return nullptr;
  GfxAnimController* clone = nullptr;
  // Uses the source's own limits for outputs, sets, tracks and events, so the clone has room for
  // everything it copies.
  if (controller->CloneAnimationController(controller->GetMaxNumAnimationOutputs(),
                                           controller->GetMaxNumAnimationSets(), controller->GetMaxNumTracks(),
                                           controller->GetMaxNumEvents(), &clone) < 0)
    return nullptr;
  DisableTracks(clone);
  return clone;
}

// Gives an instance its own frames and, when a slot is passed, its own controller. The root slot
// is required. The controller slot is set to null when there is nothing to clone.
void ModelResource::CreateController(GfxAnimController** controller_out, Frame** root_out) {
  if (controller_out != nullptr) *controller_out = CloneController();
  *root_out = FrameTree::Copy(this, frameRoot);
  // Registers the clone with the copied frames, so that one instance's animation does not move
  // another's.
  if (controller_out != nullptr && *controller_out != nullptr)
    GfxUtil_FrameRegisterNamedMatrices(*root_out, *controller_out);
}

void ModelResource::DestroyHierarchy() {
  if (frameRoot != nullptr) {
    // The allocator is needed here only for its destroy callbacks, so it gets no record, renderer
    // or descriptor.
    HierarchyAllocator allocator(nullptr, nullptr, nullptr);
    GfxUtil_FrameDestroy(frameRoot, &allocator);
    frameRoot = nullptr;
  }
  if (controller != nullptr) controller->Release();
  controller = nullptr;
}

ModelResource* AcquireModel(ArchiveManager* manager, int32_t file_id, const char*, int, Renderer* renderer) {
  if (manager == nullptr || file_id < 0) return nullptr;
  const int32_t variant = ResolveVariantFileId(file_id);
  // The callback only logs a failed load and passes no status back, so the archive manager is not
  // told of it. The source file and line parameters are ignored.
  return manager->Acquire<ModelResource>(file_id, variant, [&](ModelResource& record, Stream* stream) {
    const int32_t result = record.Load(stream, renderer);
    if (result < 0)
      DbgPrint("AcquireModel: \"%s\" (file %d) did not load (0x%08X); it draws nothing",
               manager->GetFileName(record.file_id), record.file_id, static_cast<uint32_t>(result));
  });
}

void ReleaseModelFrom(ArchiveManager* manager, ModelResource* record, uint8_t destroy_now) {
  if (destroy_now != 0) ReleaseRecordFrom(manager, record);
}

// A zero destroy_now makes the call do nothing, which is how StaticModel lets go of a model
// without destroying the shared record.
void ReleaseModel(ModelResource* record, uint8_t destroy_now) {
  if (record == nullptr || destroy_now == 0) return;
  ReleaseModelFrom(GetArchiveManager(), record, destroy_now);
}
