#pragma once
// The runtime's texel layouts as the OpenGL back end stores them, and the decoding of block-compressed
// levels, which are expanded to 8-bit RGBA on upload.

#include <cstdint>
#include <vector>

namespace gfx::gl {

enum class TexelKind : uint8_t {
  kBgra8,        // B, G, R, A bytes
  kLuminance8,   // one byte, read as grey
  kBlock1,       // 4x4 blocks of 8 bytes, colour only (one bit of alpha)
  kBlock3,       // 4x4 blocks of 16 bytes: explicit 4-bit alpha, then colour
  kBlock5,       // 4x4 blocks of 16 bytes: interpolated alpha, then colour
  kHalf4,        // four 16-bit floats
  kFloat4,       // four 32-bit floats
  kDepthStencil, // 24-bit depth over 8-bit stencil in one 32-bit word
};

TexelKind KindOf(uint32_t format);
bool IsBlockCompressed(TexelKind kind);

// Expands a level of `kind` (rows of 4x4 blocks, `pitch` bytes apart) into width x height RGBA bytes.
// Reads no further than `bytes`; blocks past the end decode as zero.
void DecodeBlocks(TexelKind kind, const uint8_t* data, uint64_t bytes, uint32_t pitch, uint32_t width, uint32_t height,
                  std::vector<uint8_t>* rgba);

}  // namespace gfx::gl
