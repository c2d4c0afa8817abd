#pragma once
// The runtime's numbers for states, primitives, vertex element types and sampler states, as OpenGL's.

#include <array>
#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

namespace gfx::gl {

// Comparisons: 0 never, 1 less, 2 equal, 3 less or equal, 4 greater, 5 not equal, 6 greater or equal,
// 7 and above always.
uint32_t CompareFunction(uint32_t value);
// 0 keep, 1 zero, 2 replace, 3 and 4 saturating increment and decrement, 5 invert, 6 and 7 wrapping.
uint32_t StencilOperation(uint32_t value);
// 0 none, 2 clockwise, 6 counter-clockwise; GL_NONE for no culling.
uint32_t CullFace(uint32_t value);
uint32_t BlendFactor(uint32_t value);
uint32_t BlendEquation(uint32_t value);
uint32_t PrimitiveMode(uint32_t primitive);

struct AttributeFormat {
  int32_t size = 0;  // 0: not a type a vertex can carry
  uint32_t type = 0;
  uint8_t normalised = 0;
};
AttributeFormat AttributeFormatOf(uint32_t element_type);

struct SamplerSetup {
  uint32_t min_filter = 0, mag_filter = 0;
  std::array<uint32_t, 3> wrap{};
  float lod_bias = 0;
};
SamplerSetup SamplerSetupOf(const std::array<uint32_t, kGfxSsCount>& states);

}  // namespace gfx::gl
