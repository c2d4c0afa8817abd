#pragma once
// The allocate-hierarchy object through which the X loader builds a level's frames and mesh containers
// on the game's heap (the linear region suspended).

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_frame.h"

class ModelDescriptor;
class Renderer;

class LevelHierarchyAllocator : public GfxAllocateHierarchy {
 public:
  LevelHierarchyAllocator(Renderer* renderer, const ModelDescriptor* descriptor)
      : renderer_(renderer), descriptor_(descriptor) {}
  virtual ~LevelHierarchyAllocator() = default;

  int32_t CreateFrame(const char* name, GfxFrame** frame) override;
  // Only plain meshes with a fixed vertex format; the container keeps the renderer's conversion of the
  // loader's mesh (made on the heap), never the loader's own mesh, which lives in the linear region.
  int32_t CreateMeshContainer(const char* name, const GfxMeshData* mesh_data, const GfxXMaterial* materials,
                              const GfxEffectInstance* effect_instances, uint32_t num_materials,
                              const uint32_t* adjacency, GfxSkinInfo* skin_info,
                              GfxMeshContainer** container) override;
  int32_t DestroyFrame(GfxFrame* frame) override;
  int32_t DestroyMeshContainer(GfxMeshContainer* container) override;

 private:
  Renderer* renderer_;
  const ModelDescriptor* descriptor_;
};
