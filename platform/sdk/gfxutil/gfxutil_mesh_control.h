#pragma once
// Test control of the mesh code: the subset draws meshes have issued, and the number of live meshes.

#include <cstdint>
#include <vector>

class GfxMesh;
struct GfxDevice;

namespace gfxutil::mesh_control {

struct SubsetDraw {
  const GfxMesh* mesh;
  GfxDevice* device;
  uint32_t attrib_id;
  uint32_t start_index;  // first index of the range (3 per face)
  uint32_t primitive_count;
  uint32_t min_vertex;
  uint32_t vertex_count;
};

const std::vector<SubsetDraw>& Draws();
void ClearDraws();
int LiveMeshes();

}  // namespace gfxutil::mesh_control
