/*
 * Moves a loaded mesh between devices by cloning first and releasing second, so the record never
 * goes without a mesh along the way.
 */
#include "game/render/mesh/mesh_record.h"

#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "platform/quor/kernel/dbg_print.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace {

constexpr uint32_t kMainDeviceMesh = 0x220;

}  // namespace

void MeshRecord::MoveMeshToMainDevice() {
  if (mesh == nullptr) return;
  Renderer* renderer = GetRenderer();
  GfxMesh* clone = nullptr;
  if (renderer == nullptr ||
      mesh->CloneMesh(kMainDeviceMesh, guest_data::kVertexElements[6], renderer->mainDevice, &clone) < 0 ||
      clone == nullptr) {
    DbgPrint("MeshRecord: mesh file %d could not be moved to the main device; it stays in system memory", file_id);
    return;
  }
  // The clone's reference takes the place of the one the record held on the old mesh.
  mesh->Release();
  mesh = clone;
}
