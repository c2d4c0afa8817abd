#pragma once
// Level meshes made from a flat rectangle on a frame, on a device renderer: a horizontal one (normal +y,
// plane space x = world x, y = world z) or any quad given by its four corners.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/framework/guest_data.h"
#include "game/render/frame_tree.h"
#include "game/render/level/level_mesh.h"
#include "game/render/mesh_container.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace render_test {

// Two triangles over the corners, given so that the first face's winding names the plane's normal.
inline GfxMesh* MakeQuad(GfxDevice* device, const std::array<GfxVector3, 4>& corners,
                         const GfxVertexElement* layout = guest_data::kLevelMeshElements) {
  GfxMesh* mesh = nullptr;
  if (GfxMesh::Create(2, 4, 0, layout, device, &mesh) < 0) return nullptr;
  const uint32_t stride = mesh->GetNumBytesPerVertex();
  std::memset(mesh->vertex_data(), 0, size_t{stride} * 4);
  for (int i = 0; i < 4; ++i) std::memcpy(mesh->vertex_data() + i * stride, &corners[i], sizeof(GfxVector3));
  const uint32_t faces[2][3] = {{0, 1, 2}, {2, 1, 3}};
  for (uint32_t f = 0; f < 2; ++f)
    for (uint32_t c = 0; c < 3; ++c) mesh->SetIndex(f, c, faces[f][c]);
  return mesh;
}

// The rectangle x0..x1 by z0..z1 at height y, facing +y.
inline std::array<GfxVector3, 4> Horizontal(float x0, float x1, float z0, float z1, float y = 0.0f) {
  return {GfxVector3{x0, y, z0}, GfxVector3{x0, y, z1}, GfxVector3{x1, y, z0}, GfxVector3{x1, y, z1}};
}

// A frame holding the mesh, as a model's frame would; frees itself and the mesh reference it holds.
struct QuadFrame {
  QuadFrame(GfxMesh* mesh, const GfxMatrix* matrix = nullptr) : frame(NewFrame()) {
    std::memset(&container, 0, sizeof container);
    container.mesh_data.type = kGfxMeshDataMesh;
    container.mesh_data.mesh = mesh;
    frame->mesh_container = &container;
    if (matrix != nullptr) frame->drawMatrix = *matrix;
  }
  ~QuadFrame() {
    if (container.mesh_data.mesh != nullptr) container.mesh_data.mesh->Release();
    FreeFrame(frame);
  }
  Frame* frame;
  MeshContainer container;
};

inline LevelMesh* MakeLevelMesh(Renderer& r, const std::array<GfxVector3, 4>& corners, int32_t size = 256,
                                float opacity = guest_data::kUnitValue) {
  QuadFrame quad(MakeQuad(r.mainDevice, corners));
  auto* mesh = new LevelMesh;
  EXPECT_TRUE(mesh->InitFromFrame(&r, quad.frame, -1, 0, size, opacity));
  return mesh;
}

}  // namespace render_test
