#pragma once
// Skin information: the bones of a skinned mesh (name, offset matrix, influenced vertices and weights) and its
// conversion into an indexed blended mesh drawn bone combination by bone combination with a matrix palette.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfxutil/gfxutil_mesh.h"

inline constexpr uint32_t kGfxNoBone = 0xFFFFFFFFu;
inline constexpr uint32_t kGfxMaxBlendInfluences = 4;  // blend indices are four bytes

// One draw of a blended mesh: its faces, its vertices and the palette's bones (kGfxNoBone for unused slots).
struct GfxBoneCombination {
  uint32_t attrib_id;  // the material of these faces
  uint32_t face_start;
  uint32_t face_count;
  uint32_t vertex_start;
  uint32_t vertex_count;
  uint32_t* bone_id;  // palette-size entries, inside the same buffer
};

class GfxSkinInfo : public gfxutil::SdkObject {
 public:
  static int32_t Create(uint32_t vertices, uint32_t bones, GfxSkinInfo** skin);
  // A new skin with the same bones and influences.
  int32_t Clone(GfxSkinInfo** clone) const;

  uint32_t AddRef() { return ++references_; }
  uint32_t Release();

  uint32_t GetNumBones() const { return static_cast<uint32_t>(bones_.size()); }
  uint32_t GetNumVertices() const { return vertices_; }
  const char* GetBoneName(uint32_t bone) const;  // null for a bone out of range
  int32_t SetBoneName(uint32_t bone, const char* name);
  const GfxMatrix* GetBoneOffsetMatrix(uint32_t bone) const;  // null for a bone out of range
  int32_t SetBoneOffsetMatrix(uint32_t bone, const GfxMatrix* matrix);
  uint32_t GetNumBoneInfluences(uint32_t bone) const;
  int32_t GetBoneInfluence(uint32_t bone, uint32_t* vertices, float* weights) const;
  // Vertices must lie below the skin's vertex count.
  int32_t SetBoneInfluence(uint32_t bone, uint32_t count, const uint32_t* vertices, const float* weights);
  // The largest number of bones with a positive weight on one vertex.
  int32_t GetMaxVertexInfluences(uint32_t* max) const;

  // Splits `mesh` (this skin's vertices, in order) into combinations of at most `palette_size` bones and
  // writes each vertex's palette indices (four bytes, blend-index element) and weights (blend-weight element,
  // the last weight implied) into a new mesh whose attribute id of each face is its combination's number.
  int32_t ConvertToIndexedBlendedMesh(GfxMesh* mesh, uint32_t options, uint32_t palette_size,
                                      const uint32_t* adjacency_in, uint32_t* adjacency_out, uint32_t* face_remap,
                                      GfxBuffer** vertex_remap, uint32_t* max_vertex_influences,
                                      uint32_t* bone_combination_count, GfxBuffer** bone_combinations,
                                      GfxMesh** blended);

 private:
  struct Bone {
    gfxutil::String name;
    bool named = false;
    GfxMatrix offset;
    gfxutil::Vector<uint32_t> vertices;
    gfxutil::Vector<float> weights;
  };
  GfxSkinInfo() = default;
  ~GfxSkinInfo() = default;

  std::atomic<uint32_t> references_{1};  // shared between the loading thread and the main thread
  uint32_t vertices_ = 0;
  gfxutil::Vector<Bone> bones_;
};
