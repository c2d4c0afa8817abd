#pragma once
// A frame's mesh container: the utility library's head extended with materials, the attribute table of a
// rigid mesh and the bone combinations and palette of a skinned one; the allocate-hierarchy object through
// which the X loader builds them; and their draw.

#include <cstdint>

#include "game/render/material.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"

class ModelDescriptor;
class ModelResource;
class Renderer;
struct Frame;

inline constexpr uint32_t kMaxPaletteSize = 26;
inline constexpr uint32_t kModelPaletteCapacity = 40;
inline constexpr uint32_t kDrawFlagSkinned = 0x8;
inline constexpr uint32_t kDrawFlagMultiInfluence = 0x20000;

struct MeshContainer : GfxMeshContainer {
  Material* materialArray;
  GfxAttributeRange* attributeTable;
  uint32_t attributeRangeCount;
  GfxMesh* unblendedMesh;
  uint32_t boneCombinationCount;
  uint32_t maxVertexInfluences;
  GfxBuffer* boneCombinations;
  GfxMatrix** boneMatrixPointers;
  GfxMatrix* boneOffsetMatrices;
  uint32_t paletteSize;
  // Entries of boneMatrixPointers and boneOffsetMatrices (the skin's bone count).
  uint32_t boneCount;

  MeshContainer* Next() const { return static_cast<MeshContainer*>(next); }
  GfxMesh* Mesh() const { return mesh_data.mesh; }
  // The material of an attribute id; the default material for an id the model file gave none.
  const Material& MaterialFor(uint32_t attrib_id) const;
  // The bone combinations, or null when the buffer cannot hold boneCombinationCount of them.
  const GfxBoneCombination* Combinations() const;
  // A skinned mesh of more than one bone is built in the multi-bone layout and drawn with its declaration,
  // however many bones each vertex follows.
  bool UsesMultiBoneLayout() const { return boneCount > 1; }

  static void Draw(ModelResource* resource, Renderer* renderer, MeshContainer* container, Frame* frame,
                   uint32_t flags, const TextureSubstitutionList* substitutions);
  // Bone matrix pointers for every bone and one link per found bone frame; 0, or 0x8007000E out of memory.
  static int32_t LinkBones(ModelResource* resource, MeshContainer* container, Frame* root);
};

class HierarchyAllocator : public GfxAllocateHierarchy {
 public:
  HierarchyAllocator(ModelResource* resource, Renderer* renderer, const ModelDescriptor* descriptor)
      : resource_(resource), renderer_(renderer), descriptor_(descriptor) {}
  virtual ~HierarchyAllocator() = default;

  int32_t CreateFrame(const char* name, GfxFrame** frame) override;
  int32_t CreateMeshContainer(const char* name, const GfxMeshData* mesh_data, const GfxXMaterial* materials,
                              const GfxEffectInstance* effect_instances, uint32_t num_materials,
                              const uint32_t* adjacency, GfxSkinInfo* skin_info,
                              GfxMeshContainer** container) override;
  int32_t DestroyFrame(GfxFrame* frame) override;
  int32_t DestroyMeshContainer(GfxMeshContainer* container) override;

  static int32_t BuildSkinnedMesh(ModelResource* resource, MeshContainer* container);

 private:
  ModelResource* resource_;
  Renderer* renderer_;
  const ModelDescriptor* descriptor_;
};
