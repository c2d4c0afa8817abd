#pragma once
// The mesh cache's record: a mesh resource with the resource-record tail, which the background loader
// moves to the main device once it holds it.

#include "game/data/resource_cache.h"
#include "game/render/mesh/mesh_resource.h"

struct MeshRecord : ResourceRecord, MeshResource {
  MeshRecord() = default;
  explicit MeshRecord(int32_t id) { file_id = id; }

  // Replaces the mesh by a clone in the rigid layout on the main device; a failed clone is logged and the
  // system-memory mesh kept.
  void MoveMeshToMainDevice();
};
