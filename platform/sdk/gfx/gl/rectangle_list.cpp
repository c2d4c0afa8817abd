/*
 * Prepares vertex bytes on the CPU, in two functions that keep no state between calls and return a
 * fresh vector each time. One walks a buffer three corners at a time, works out the missing corner
 * of each rectangle element by element and writes two triangles. The other picks vertices by index
 * out of a range of bytes and packs them closely. The packed result has the layout the rectangle
 * code takes when its stride equals the packed vertex size.
 */
#include "platform/sdk/gfx/gl/rectangle_list.h"

#include <algorithm>
#include <cstring>

#include "platform/sdk/gfxutil/gfxutil_mesh.h"

namespace gfx::gl {
namespace {

// Goes through memcpy because an element may lie at an offset that is not aligned for T.
template <typename T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// The fourth corner's components of one element: floats added as they are, integers saturated to their type.
void OppositeCorner(uint32_t type, const uint8_t* first, const uint8_t* second, const uint8_t* third, uint8_t* out) {
  auto floats = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(i) * 4;
      Store(out + at, Load<float>(second + at) + Load<float>(third + at) - Load<float>(first + at));
    }
  };
  auto bytes = [&] {
    // The bytes are promoted to int before the sum, so 200 + 100 - 20 gives 280 and is held at 255
    // instead of wrapping to 24.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(std::clamp(second[i] + third[i] - first[i], 0, 255));
  };
  auto shorts = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>(i) * 2;
      // Summed in 32 bits: 30000 + 10000 - (-5000) is 45000, which the clamp brings to 32767.
      const int32_t v = int32_t{Load<int16_t>(second + at)} + Load<int16_t>(third + at) - Load<int16_t>(first + at);
      Store(out + at, static_cast<int16_t>(std::clamp(v, -32768, 32767)));
    }
  };
  switch (type) {
    case kGfxDeclTypeFloat1: return floats(1);
    case kGfxDeclTypeFloat2: return floats(2);
    case kGfxDeclTypeFloat3: return floats(3);
    case kGfxDeclTypeFloat4: return floats(4);
    case kGfxDeclTypeColor:
    case kGfxDeclTypeUByte4:
    case kGfxDeclTypeUByte4N: return bytes();
    case kGfxDeclTypeShort2: return shorts(2);
    case kGfxDeclTypeShort4: return shorts(4);
    default: return;  // half floats and others keep the second corner's value
  }
}

}  // namespace

std::vector<uint8_t> ExpandRectangleList(const uint8_t* vertices, size_t bytes, uint32_t stride,
                                         const std::vector<GfxVertexElement>& elements, uint32_t stream) {
  std::vector<uint8_t> out;
  if (!vertices || stride == 0) return out;
  // Both divisions round down: 100 bytes at stride 16 hold 6 whole vertices, so 2 rectangles, and
  // the last 4 bytes are ignored.
  const size_t rectangles = bytes / stride / 3;
  out.resize(rectangles * 6 * stride);
  std::vector<uint8_t> fourth(stride);
  for (size_t r = 0; r < rectangles; ++r) {
    const uint8_t* a = vertices + r * 3 * stride;
    const uint8_t* b = a + stride;
    const uint8_t* c = b + stride;
    // Must come before the element loop, since OppositeCorner leaves the output untouched for
    // types it does not add.
    std::memcpy(fourth.data(), b, stride);
    for (const GfxVertexElement& e : elements) {
      if (e.stream != stream) continue;
      const uint32_t size = GfxUtil_GetDeclTypeSize(e.type);
      // An element reaching past the stride would read into the next vertex and write beyond the
      // end of `fourth`.
      if (size == 0 || e.offset + size > stride) continue;
      OppositeCorner(e.type, a + e.offset, b + e.offset, c + e.offset, fourth.data() + e.offset);
    }
    // The given corners, then second, fourth, third: the same turn as the first triangle.
    const uint8_t* order[6] = {a, b, c, b, fourth.data(), c};
    uint8_t* at = out.data() + r * 6 * stride;
    for (const uint8_t* v : order) {
      std::memcpy(at, v, stride);
      at += stride;
    }
  }
  return out;
}

std::vector<uint8_t> GatherVertices(const uint8_t* read, size_t size, int64_t base, uint32_t stride,
                                    uint32_t vertex_bytes, const std::vector<int64_t>& vertices) {
  std::vector<uint8_t> out(vertices.size() * vertex_bytes, 0);
  for (size_t i = 0; i < vertices.size(); ++i) {
    const int64_t v = vertices[i];
    // In the read bytes, as far as they reach (a vertex wholly past them is not worked out, nor overflows).
    if (v < 0 || (stride != 0 && v > (base + static_cast<int64_t>(size)) / stride)) continue;
    // With base 100, stride 16 and 16 vertex bytes, vertex 6 starts at -4: its first 4 bytes stay
    // zero, and 12 bytes from the start of `read` go to offset 4 of its slot.
    const int64_t from = v * stride - base;
    const int64_t begin = std::max<int64_t>(from, 0);
    const int64_t end = std::min<int64_t>(from + vertex_bytes, static_cast<int64_t>(size));
    if (begin < end)
      std::memcpy(out.data() + i * vertex_bytes + (begin - from), read + begin, static_cast<size_t>(end - begin));
  }
  return out;
}

}  // namespace gfx::gl
