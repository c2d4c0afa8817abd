#pragma once
// One static mesh read from an X-format file in system memory on the loader device (so that the CPU can
// read its triangles), with one material per subset and a bounding sphere; it can draw itself with the
// renderer's main effect.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class GfxMesh;
class Renderer;
class Stream;
struct Material;
struct TextureSubstitutionList;

class MeshResource {
 public:
  MeshResource() = default;
  MeshResource(const MeshResource&) = delete;
  MeshResource& operator=(const MeshResource&) = delete;
  virtual ~MeshResource() { Unload(); }

  // Fills the resource from a memory stream holding the whole file. False when the file does not load
  // (logged; the resource then holds no materials and draws nothing).
  bool Load(Stream* stream, Renderer* renderer);
  // Releases the materials' textures and the mesh; safe on an empty resource. True.
  bool Unload();
  // Every subset with its material through the main effect's passes; in pass kinds 1 and 3 every subset
  // is drawn without its material.
  virtual void Draw(Renderer* renderer, uint32_t material_flags, const TextureSubstitutionList* substitutions);

  GfxVector3 boundingCentre{0.0f, 0.0f, 0.0f};
  float boundingRadius = 0.0f;
  GfxMesh* mesh = nullptr;
  Material* materials = nullptr;
  uint32_t materialCount = 0;
  GfxCommandBuffer* loaderBuffer = nullptr;  // remembered, not owned
};
