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
// `stride` apart and read through the stream-0 `elements`. Bytes no element covers, and elements of a type
// that cannot be added, come from the second corner.
std::vector<uint8_t> ExpandRectangleList(const uint8_t* vertices, size_t bytes, uint32_t stride,
                                         const std::vector<GfxVertexElement>& elements);

}  // namespace gfx::gl
