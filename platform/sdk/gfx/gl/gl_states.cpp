/*
 * Translates the runtime's numeric render, vertex and sampler states into GL's enums. The
 * functions are pure lookups that touch no GL state, so they need no current context. Values
 * outside the tables fall back to a fixed choice instead of failing.
 */
#include "platform/sdk/gfx/gl/gl_states.h"

#include <epoxy/gl.h>

#include <bit>

namespace gfx::gl {

uint32_t CompareFunction(uint32_t value) {
  static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                          GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  // The table is indexed by the value itself, so its order matters: 3 gives GL_LEQUAL. From 8 up
  // the test always passes.
  return value < 8 ? kFunctions[value] : GL_ALWAYS;
}

uint32_t StencilOperation(uint32_t value) {
  static constexpr GLenum kOperations[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                           GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  // Indexed like the comparisons; an unknown operation leaves the stencil value as it is.
  return value < 8 ? kOperations[value] : GL_KEEP;
}

// GL_NONE is no face glCullFace accepts; it stands for culling switched off.
uint32_t CullFace(uint32_t value) {
  // Clip-space y is turned over, so the runtime's clockwise faces are GL's front faces.
  switch (value) {
    case 2: return GL_FRONT;
    case 6: return GL_BACK;
    default: return GL_NONE;
  }
}

// Values 2 and 3 have no case and, like those above 16, become GL_ONE.
uint32_t BlendFactor(uint32_t value) {
  switch (value) {
    case 0: return GL_ZERO;
    case 1: return GL_ONE;
    case 4: return GL_SRC_COLOR;
    case 5: return GL_ONE_MINUS_SRC_COLOR;
    case 6: return GL_SRC_ALPHA;
    case 7: return GL_ONE_MINUS_SRC_ALPHA;
    case 8: return GL_DST_COLOR;
    case 9: return GL_ONE_MINUS_DST_COLOR;
    case 10: return GL_DST_ALPHA;
    case 11: return GL_ONE_MINUS_DST_ALPHA;
    case 12: return GL_CONSTANT_COLOR;
    case 13: return GL_ONE_MINUS_CONSTANT_COLOR;
    case 14: return GL_CONSTANT_ALPHA;
    case 15: return GL_ONE_MINUS_CONSTANT_ALPHA;
    case 16: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

uint32_t BlendEquation(uint32_t value) {
  switch (value) {
    case 1: return GL_FUNC_SUBTRACT;
    case 2: return GL_MIN;
    case 3: return GL_MAX;
    case 4: return GL_FUNC_REVERSE_SUBTRACT;
    default: return GL_FUNC_ADD;
  }
}

uint32_t PrimitiveMode(uint32_t primitive) {
  switch (primitive) {
    case kGfxPointList: return GL_POINTS;
    case kGfxLineList: return GL_LINES;
    case kGfxLineStrip: return GL_LINE_STRIP;
    case kGfxTriangleFan: return GL_TRIANGLE_FAN;
    case kGfxTriangleStrip: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLES;  // lists; rectangles from buffers as their first triangle
  }
}

// Gives the component count, component type and whether integers are scaled to 0 to 1. An unknown
// type gives an empty format, which BindVertices answers with the constant 0, 0, 0, 1.
AttributeFormat AttributeFormatOf(uint32_t type) {
  switch (type) {
    case kGfxDeclTypeFloat1: return {1, GL_FLOAT, GL_FALSE};
    case kGfxDeclTypeFloat2: return {2, GL_FLOAT, GL_FALSE};
    case kGfxDeclTypeFloat3: return {3, GL_FLOAT, GL_FALSE};
    case kGfxDeclTypeFloat4: return {4, GL_FLOAT, GL_FALSE};
    // GL_BGRA in place of a count makes GL read the bytes as blue, green, red, alpha: 00 00 FF FF
    // is opaque red. GL accepts it only for normalised attributes.
    case kGfxDeclTypeColor: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case kGfxDeclTypeUByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case kGfxDeclTypeUByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case kGfxDeclTypeShort2: return {2, GL_SHORT, GL_FALSE};
    case kGfxDeclTypeShort4: return {4, GL_SHORT, GL_FALSE};
    case kGfxDeclTypeFloat16x2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case kGfxDeclTypeFloat16x4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {};
  }
}

SamplerSetup SamplerSetupOf(const std::array<uint32_t, kGfxSsCount>& s) {
  SamplerSetup out;
  // Any nonzero filter counts as linear.
  const bool linear_min = s[kGfxSsMinFilter] != 0, linear_mag = s[kGfxSsMagFilter] != 0;
  // Mip filter 1 reads the base level only; 2 blends between levels; others take the nearest level.
  switch (s[kGfxSsMipFilter]) {
    // GL folds the mip choice into the minifying filter, so the two states combine here: linear
    // with mip filter 2 gives GL_LINEAR_MIPMAP_LINEAR.
    case 1: out.min_filter = linear_min ? GL_LINEAR : GL_NEAREST; break;
    case 2: out.min_filter = linear_min ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: out.min_filter = linear_min ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
  }
  out.mag_filter = linear_mag ? GL_LINEAR : GL_NEAREST;
  const GfxSamplerState address[3] = {kGfxSsAddressU, kGfxSsAddressV, kGfxSsAddressW};
  for (int i = 0; i < 3; ++i) {
    switch (s[address[i]]) {
      case 0: out.wrap[i] = GL_REPEAT; break;
      case 3: out.wrap[i] = GL_MIRRORED_REPEAT; break;
      default: out.wrap[i] = GL_CLAMP_TO_EDGE; break;  // 1 and 2 clamp
    }
  }
  // The state holds a float's bits, not a whole number: 0xBF000000 is a bias of -0.5, which a
  // numeric cast would turn into a huge value.
  out.lod_bias = std::bit_cast<float>(s[kGfxSsLodBias]);
  return out;
}

}  // namespace gfx::gl
