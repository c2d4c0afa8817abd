#pragma once
// A level's static scenery: the frame hierarchy of one X file named by a descriptor, loaded once per
// descriptor file id into a cached record, its meshes converted for the main device before placement.

#include <cstdint>

#include "game/data/resource_cache.h"
#include "game/render/material.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_frame.h"
#include "platform/sdk/gfxutil/gfxutil_math.h"

class ArchiveManager;
class ModelDescriptor;
class Renderer;
class Stream;
struct LevelMeshContainer;

struct LevelFrame : GfxFrame {
  // Written by region placement.
  GfxMatrix combined;
  // A further tree placed under this frame; nothing loads one, placement walks it when set.
  LevelFrame* attached;

  LevelFrame* Sibling() const { return static_cast<LevelFrame*>(sibling); }
  LevelFrame* FirstChild() const { return static_cast<LevelFrame*>(first_child); }
  inline LevelMeshContainer* Container() const;
};

struct LevelMeshContainer : GfxMeshContainer {
  Material* materialArray;  // num_materials records
  GfxAttributeRange* attributeTable;
  uint32_t attributeRangeCount;
  GfxVector3 boundingCentre;
  float boundingRadius;
  uint8_t translucentPass;
  uint8_t opaquePass;
  GfxMesh* firstClone;   // layout A
  GfxMesh* secondClone;  // layout B

  GfxMesh* Mesh() const { return mesh_data.mesh; }
  // The material of an attribute id; the default material for an id the file gave none.
  const Material& MaterialFor(uint32_t attrib_id) const;
};

LevelMeshContainer* LevelFrame::Container() const { return static_cast<LevelMeshContainer*>(mesh_container); }

class LevelGeometryBase {
 public:
  LevelGeometryBase() = default;
  LevelGeometryBase(const LevelGeometryBase&) = delete;
  LevelGeometryBase& operator=(const LevelGeometryBase&) = delete;
  virtual ~LevelGeometryBase();

  // Milliseconds of the kernel clock when preparation began or the loading screen was last drawn.
  int32_t loadTimeStamp = 0;
  LevelFrame* frameRoot = nullptr;
  GfxCommandBuffer* loaderBuffer = nullptr;
};

class LevelGeometryRecord : public LevelGeometryBase, public ResourceRecord {
 public:
  LevelGeometryRecord() = default;
  ~LevelGeometryRecord() override;

  // Reads the descriptor in `stream` and loads the mesh file it names on the loader device. False when
  // the descriptor is malformed, names no file of the archives, or the hierarchy did not load (the root
  // is then null: nothing the loader left behind is kept).
  bool Load(Stream* stream, Renderer* renderer);
  bool LoadHierarchy(const uint8_t* data, int size, Renderer* renderer, LevelFrame** root_out,
                     const ModelDescriptor* descriptor);
  // Once, on the main device's owner: clones, optimisation, attribute tables and pass flags.
  void PrepareMeshes();
  // Set by PrepareMeshes: geometry never prepared (no preload list named it) is in neither draw list.
  uint8_t prepared = 0;
  void PrepareFrameMeshes(LevelFrame* frame, Renderer* renderer);
};

namespace LevelGeometryCache {
// The cached record of the descriptor (its variant when there is one) with one more reference, loaded on
// first use under the ids' locks. Null, logged and not cached when the id names no file or the load
// failed, so that a later request tries again.
LevelGeometryRecord* Acquire(ArchiveManager* cache, int32_t file_id, const char* source_file, int source_line,
                             Renderer* renderer);
// With the flag set the record is removed and destroyed, whatever its reference count.
void Release(ArchiveManager* cache, LevelGeometryRecord* record, uint8_t release);
}  // namespace LevelGeometryCache
