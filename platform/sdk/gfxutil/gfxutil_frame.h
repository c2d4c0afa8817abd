#pragma once
// Frame hierarchies: the frame and mesh-container heads that the X loader fills and the game extends, the
// allocate-hierarchy interface through which the game creates and destroys them, and the tree operations.

#include <cstdint>

#include "platform/sdk/gfxutil/gfxutil_mesh.h"
#include "platform/sdk/gfxutil/gfxutil_skin.h"

struct GfxMeshContainer;

struct GfxFrame {
  char* name;
  GfxMatrix transformation_matrix;
  GfxMeshContainer* mesh_container;
  GfxFrame* sibling;
  GfxFrame* first_child;
};

inline constexpr uint32_t kGfxMeshDataMesh = 1;  // the only mesh data type: an ordinary mesh

struct GfxMeshData {
  uint32_t type;
  GfxMesh* mesh;
};

struct GfxColorValue {
  float r, g, b, a;
};

// One material of a model file: its colour block and texture file name (null when it has none).
struct GfxXMaterial {
  GfxColorValue diffuse;
  GfxColorValue ambient;
  GfxColorValue specular;
  GfxColorValue emissive;
  float power;
  char* texture_filename;
};
using XMaterialRecord = GfxXMaterial;

// Value types of an effect default: a terminated string, an array of floats, one u32.
inline constexpr uint32_t kGfxEffectDefaultString = 1;
inline constexpr uint32_t kGfxEffectDefaultFloats = 2;
inline constexpr uint32_t kGfxEffectDefaultDword = 3;

struct GfxEffectDefault {
  char* parameter_name;
  uint32_t type;
  uint32_t bytes;
  void* value;
};

// The effect a material asks for, with the named parameter values the file gives it; a material without an
// effect instance has a null file name and no defaults.
struct GfxEffectInstance {
  char* effect_filename;
  uint32_t num_defaults;
  GfxEffectDefault* defaults;
};

struct GfxMeshContainer {
  char* name;
  GfxMeshData mesh_data;
  GfxXMaterial* materials;
  GfxEffectInstance* effects;
  uint32_t num_materials;
  uint32_t* adjacency;
  GfxSkinInfo* skin_info;
  GfxMeshContainer* next;
};

// Implemented by the game. The loader owns everything it passes in; a callback that keeps a mesh or a skin
// adds its own reference, and copies names, materials and adjacency it wants to keep.
class GfxAllocateHierarchy {
 public:
  virtual int32_t CreateFrame(const char* name, GfxFrame** frame) = 0;
  virtual int32_t CreateMeshContainer(const char* name, const GfxMeshData* mesh_data, const GfxXMaterial* materials,
                                      const GfxEffectInstance* effect_instances, uint32_t num_materials,
                                      const uint32_t* adjacency, GfxSkinInfo* skin_info,
                                      GfxMeshContainer** container) = 0;
  virtual int32_t DestroyFrame(GfxFrame* frame) = 0;
  virtual int32_t DestroyMeshContainer(GfxMeshContainer* container) = 0;

 protected:
  ~GfxAllocateHierarchy() = default;
};

// The first frame, depth first (a frame, its children, then its siblings), whose name is the same pointer as
// `name` or an equal string; null when there is none.
GfxFrame* GfxUtil_FrameFind(const GfxFrame* root, const char* name);
// Destroys every mesh container and frame of the tree through the allocator.
int32_t GfxUtil_FrameDestroy(GfxFrame* root, GfxAllocateHierarchy* allocator);
// The sphere around every vertex of every mesh in the tree, each placed by its frame's combined matrix.
int32_t GfxUtil_FrameCalculateBoundingSphere(const GfxFrame* root, GfxVector3* centre, float* radius);
// Registers the transformation matrix of every named frame as the controller's output of that name.
int32_t GfxUtil_FrameRegisterNamedMatrices(GfxFrame* root, GfxAnimController* controller);
uint32_t GfxUtil_FrameNumNamedMatrices(const GfxFrame* root);
