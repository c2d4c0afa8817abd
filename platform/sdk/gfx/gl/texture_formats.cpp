/*
 * Sorts format codes into the kinds of texel storage and unpacks block-compressed levels into
 * plain RGBA bytes. DecodeBlocks walks a level block by block: the colour part becomes a palette
 * of four entries that 2-bit indices pick from, and for the 16-byte kinds the alpha part then
 * overwrites the alpha of each texel. Nothing is kept between calls.
 */
#include "platform/sdk/gfx/gl/texture_formats.h"

#include <array>
#include <cstring>

#include "platform/sdk/gfx/gfx.h"

namespace gfx::gl {
namespace {

uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The top bits are repeated in the freed low bits so that full scale stays full scale: red 31
// gives 248 | 7 = 255, where a bare shift would stop at 248.
std::array<uint8_t, 4> Expand565(uint16_t c) {
  const uint8_t r = static_cast<uint8_t>((c >> 11) & 0x1F), g = static_cast<uint8_t>((c >> 5) & 0x3F),
                b = static_cast<uint8_t>(c & 0x1F);
  return {static_cast<uint8_t>(r << 3 | r >> 2), static_cast<uint8_t>(g << 2 | g >> 4),
          static_cast<uint8_t>(b << 3 | b >> 2), 255};
}

// The weights must add up to `total`; adding half of it rounds to nearest. Mix(255, 0, 2, 1, 3) is
// (510 + 1) / 3 = 170.
uint8_t Mix(uint8_t a, uint8_t b, int wa, int wb, int total) {
  return static_cast<uint8_t>((a * wa + b * wb + total / 2) / total);
}

// The 16 colours of a colour block; `three_colour` lets the second ordering mean a transparent black.
void ColourBlock(const uint8_t* block, bool three_colour, std::array<std::array<uint8_t, 4>, 16>* out) {
  const uint16_t c0 = Word16(block), c1 = Word16(block + 2);
  std::array<std::array<uint8_t, 4>, 4> palette{};
  palette[0] = Expand565(c0);
  palette[1] = Expand565(c1);
  // The order of the raw 16-bit endpoints selects the mode, so they are compared before expansion.
  if (c0 > c1 || !three_colour) {
    for (int i = 0; i < 3; ++i) {
      palette[2][i] = Mix(palette[0][i], palette[1][i], 2, 1, 3);
      palette[3][i] = Mix(palette[0][i], palette[1][i], 1, 2, 3);
    }
    palette[2][3] = palette[3][3] = 255;
  } else {
    for (int i = 0; i < 3; ++i) palette[2][i] = Mix(palette[0][i], palette[1][i], 1, 1, 2);
    palette[2][3] = 255;
    palette[3] = {0, 0, 0, 0};
  }
  uint32_t bits;
  std::memcpy(&bits, block + 4, 4);
  // Texel 0 has the lowest two bits, and texels run row by row.
  for (int i = 0; i < 16; ++i) (*out)[i] = palette[(bits >> (2 * i)) & 3];
}

}  // namespace

TexelKind KindOf(uint32_t format) {
  switch (format & kGfxFormatCodeMask) {
    case 0x02: return TexelKind::kLuminance8;
    case 0x12: return TexelKind::kBlock1;
    case 0x13: return TexelKind::kBlock3;
    case 0x14: return TexelKind::kBlock5;
    case 0x1A:
    case 0x1F:
    case 0x20: return TexelKind::kHalf4;
    case 0x23:
    case 0x24: return TexelKind::kFloat4;
    case 0x16:
    case 0x17: return TexelKind::kDepthStencil;
    default: return TexelKind::kBgra8;
  }
}

bool IsBlockCompressed(TexelKind kind) {
  return kind == TexelKind::kBlock1 || kind == TexelKind::kBlock3 || kind == TexelKind::kBlock5;
}

void DecodeBlocks(TexelKind kind, const uint8_t* data, uint64_t bytes, uint32_t pitch, uint32_t width, uint32_t height,
                  std::vector<uint8_t>* rgba) {
  rgba->assign(static_cast<size_t>(width) * height * 4, 0);
  // Every kind but kBlock1 is taken as 16 bytes, so callers check IsBlockCompressed first.
  const uint32_t block_bytes = kind == TexelKind::kBlock1 ? 8 : 16;
  for (uint32_t by = 0; by < (height + 3) / 4; ++by) {
    for (uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
      // Widened to 64 bits so that a large pitch cannot wrap the offset.
      const uint64_t at = static_cast<uint64_t>(by) * pitch + static_cast<uint64_t>(bx) * block_bytes;
      if (at + block_bytes > bytes) continue;
      const uint8_t* block = data + at;
      std::array<std::array<uint8_t, 4>, 16> texels{};
      if (kind == TexelKind::kBlock1) {
        ColourBlock(block, true, &texels);
      } else {
        ColourBlock(block + 8, false, &texels);
        if (kind == TexelKind::kBlock3) {
          for (int i = 0; i < 16; ++i) {
            // The even texel has the low nibble; times 17 maps 15 to 255.
            const uint8_t nibble = static_cast<uint8_t>((block[i / 2] >> (4 * (i % 2))) & 0xF);
            texels[i][3] = static_cast<uint8_t>(nibble * 17);
          }
        } else {
          const uint8_t a0 = block[0], a1 = block[1];
          std::array<uint8_t, 8> alpha{a0, a1};
          for (int i = 2; i < 8; ++i) {
            // With a0 > a1 six steps lie between the ends; otherwise four do, and entries 6 and 7
            // are 0 and 255.
            alpha[i] = a0 > a1 ? Mix(a0, a1, 8 - i, i - 1, 7)
                       : i < 6 ? Mix(a0, a1, 6 - i, i - 1, 5)
                               : static_cast<uint8_t>(i == 6 ? 0 : 255);
          }
          uint64_t bits = 0;
          for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
          for (int i = 0; i < 16; ++i) texels[i][3] = alpha[(bits >> (3 * i)) & 7];
        }
      }
      for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
          const uint32_t px = bx * 4 + x, py = by * 4 + y;
          // Edge blocks are cropped: at width 5 the second block gives only its first column.
          if (px >= width || py >= height) continue;
          std::memcpy(rgba->data() + (static_cast<size_t>(py) * width + px) * 4, texels[y * 4 + x].data(), 4);
        }
      }
    }
  }
}

}  // namespace gfx::gl
