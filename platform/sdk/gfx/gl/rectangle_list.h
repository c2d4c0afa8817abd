#pragma once
// Rectangle lists as GL draws them: each rectangle comes as three corners (the first, then the two beside
// it), and the device makes the fourth, opposite the first, as second + third - first for every value the
// vertex carries.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sdk/gfx/gfx.h"

namespace gfx::gl {

// Six vertices (two triangles of the rectangle's winding) for every whole three of `bytes`, laid out as
// `stride` apart and read through the `elements` of stream `stream`. Bytes no element covers, and elements
// of a type that cannot be added, come from the second corner.
std::vector<uint8_t> ExpandRectangleList(const uint8_t* vertices, size_t bytes, uint32_t stride,
                                         const std::vector<GfxVertexElement>& elements, uint32_t stream);

// The vertices a draw from a buffer reads, one after another `vertex_bytes` apart: vertex v lies at
// `v * stride - base` in the `size` bytes read from the buffer (`stride` 0: every vertex at `-base`). What
// lies outside them is zero.
std::vector<uint8_t> GatherVertices(const uint8_t* read, size_t size, int64_t base, uint32_t stride,
                                    uint32_t vertex_bytes, const std::vector<int64_t>& vertices);

}  // namespace gfx::gl
