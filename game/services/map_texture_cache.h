#pragma once
// The single-mesh cache of level maps: one MeshRecord per archive file id (its variant when there is one),
// loaded on first request on the loader device and kept for the run. The collision map and the background
// loader acquire here; the loader moves a preloaded mesh to the main device (MeshRecord::MoveMeshToMainDevice).

#include <cstdint>

#include "game/render/mesh/mesh_record.h"

class ArchiveManager;
class Renderer;

// The cached record with one more reference; null for the not-found id -1. A mesh file that does not load is
// logged and kept, empty, so that it draws nothing. The call site only tags the request.
MeshRecord* AcquireMapTexture(ArchiveManager* manager, int32_t file_id, const char* source_file, int source_line,
                              Renderer* renderer);
// Only a forced release removes the record, whatever its reference count.
void ReleaseMapTexture(ArchiveManager* manager, MeshRecord* record, uint8_t destroy_now);
