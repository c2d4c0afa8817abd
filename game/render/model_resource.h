#pragma once
// The model cache's record: a model's frame hierarchy with its mesh containers, its animation controller,
// bounding sphere, opaque and translucent flags and skinning palette; loading on the loader device,
// preparation for the main device, and the frames and controllers of instances.

#include <cstdint>

#include "game/data/resource_cache.h"
#include "game/render/mesh_container.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_anim.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class ArchiveManager;
class Renderer;
class Stream;
struct Frame;

class ModelResource : public ResourceRecord {
 public:
  ModelResource() = default;
  explicit ModelResource(int32_t id) { file_id = id; }
  ~ModelResource() override { DestroyHierarchy(); }

  // Reads the descriptor in `stream` and loads the model file it names on the loader device. 0, or the
  // failure status (the record then keeps what the loader left, normally nothing, and draws nothing).
  int32_t Load(Stream* stream, Renderer* renderer);
  // Once, on the main device's owner, before any instance is made: meshes to the main device, attribute
  // tables, bone links, translucency, bounding sphere, tracks off.
  void Prepare(Renderer* renderer);
  // The instance's own frames (sharing the containers) and, when asked, its own controller animating them.
  void CreateController(GfxAnimController** controller_out, Frame** root_out);
  GfxAnimController* CloneController();
  void DestroyHierarchy();

  static void MoveMeshesToMainDevice(ModelResource* resource, Frame* root, GfxDevice* device);
  static void ClassifyTranslucency(ModelResource* resource, Frame* root, uint8_t* has_opaque,
                                   uint8_t* has_translucent);
  static int32_t LinkBones(ModelResource* resource, Frame* frame, Frame* root);

  GfxVector3 boundingCentre{0.0f, 0.0f, 0.0f};
  float boundingRadius = 0.0f;
  uint8_t hasOpaque = 0;
  uint8_t hasTranslucent = 0;
  // Set by Prepare: a model never prepared (one no preload list named) is in neither draw list.
  uint8_t prepared = 0;
  Frame* frameRoot = nullptr;
  GfxAnimController* controller = nullptr;
  GfxMatrix palette[kModelPaletteCapacity] = {};
  uint32_t maxBoneCount = 0;
  GfxCommandBuffer* loaderBuffer = nullptr;
};

// The cached record with one more reference, loaded on first use under the id's lock; null for the
// not-found id -1. A model that fails to load is logged and kept (it draws nothing). The call site only
// tags the request.
ModelResource* AcquireModel(ArchiveManager* manager, int32_t file_id, const char* source_file, int source_line,
                            Renderer* renderer);
// Only a forced release removes the record (the cache keeps models for the run).
void ReleaseModel(ModelResource* record, uint8_t destroy_now);
void ReleaseModelFrom(ArchiveManager* manager, ModelResource* record, uint8_t destroy_now);
