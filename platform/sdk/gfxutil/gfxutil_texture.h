#pragma once
// Textures of the graphics utility library: made from image file bytes (DDS, PNG, JPEG), and texture headers
// laid out over memory the caller allocates.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gfx.h"

struct GfxDevice;

// Decodes DDS (block-compressed, 32-, 24-bit and 8-bit luminance, with their mip levels), PNG and JPEG. PNG
// and JPEG become kGfxFormatA8R8G8B8 with a full chain of box-filtered levels. A file that does not decode
// gives kGfxFail, a log line and no texture.
int32_t GfxUtil_CreateTextureFromFileInMemory(GfxDevice* device, const void* data, uint32_t bytes,
                                              GfxTexture** texture);

// Fills `header` for a texture laid out from `base_offset`, its levels after level 0 from `mip_offset`
// (0xFFFFFFFF: straight after level 0), rows `pitch` bytes apart (0: packed). Returns the bytes the data
// needs, or 0 for a shape that cannot be laid out. The header has one reference and no memory until
// GfxUtil_OffsetResourceAddress.
uint32_t GfxUtil_SetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t base_offset, uint32_t mip_offset, uint32_t pitch, GfxTexture* header);
// Points the header's data at `block` plus its offsets.
void GfxUtil_OffsetResourceAddress(GfxTexture* header, void* block);

namespace gfxutil {

// A decoded image: `levels` holds the bytes of each level in the texture's layout.
struct DecodedImage {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
  std::vector<std::vector<uint8_t>> levels;
};
// The decoders behind GfxUtil_CreateTextureFromFileInMemory; false with a reason on malformed input.
bool DecodeDds(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error);
bool DecodePng(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error);
bool DecodeJpeg(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error);

}  // namespace gfxutil
