// Texture creation from image files, and caller-laid texture headers.

#include "platform/sdk/gfxutil/gfxutil_texture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx_internal.h"

namespace gfxutil {

namespace {

constexpr uint32_t kMaxExtent = 8192;

// The reason is optional: a null `error` drops the text. The constant false lets a decoder report
// and leave in one return statement.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Assembles a little-endian value byte by byte, so `p` needs no alignment. Each byte is widened
// before its shift, because a top byte of 0x80 or more shifted by 24 would not fit a signed int.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Packs a tag in the same byte order as ReadU32, so the result compares directly with a field read
// from the file. `s` must hold at least four characters.
uint32_t FourCc(const char* s) { return ReadU32(reinterpret_cast<const uint8_t*>(s)); }

// Box-filtered levels below a B, G, R, A level 0, down to 1 x 1.
void AddMipChain(DecodedImage* image) {
  // Each pass halves the level before it, so a 5 x 3 image yields 2 x 1 and then 1 x 1. Level 0
  // must already be in `levels`; a 1 x 1 image gains nothing.
  uint32_t w = image->width, h = image->height;
  while (w > 1 || h > 1) {
    const std::vector<uint8_t>& src = image->levels.back();
    // Halving rounds down, and the max keeps a side that has reached 1 from becoming 0 while the
    // other side still shrinks.
    const uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    std::vector<uint8_t> dst(static_cast<size_t>(nw) * nh * 4);
    for (uint32_t y = 0; y < nh; ++y)
      for (uint32_t x = 0; x < nw; ++x)
        for (uint32_t c = 0; c < 4; ++c) {
          uint32_t sum = 0, n = 0;
          for (uint32_t dy = 0; dy < 2; ++dy)
            for (uint32_t dx = 0; dx < 2; ++dx) {
              // The clamp matters once a side is 1: with h = 1 both values of dy read row 0, so
              // the average still has four samples and stays inside `src`.
              const uint32_t sx = std::min(w - 1, x * 2 + dx), sy = std::min(h - 1, y * 2 + dy);
              sum += src[(static_cast<size_t>(sy) * w + sx) * 4 + c];
              ++n;
            }
          // Adding n / 2 rounds to nearest: samples 1, 2, 2, 2 sum to 7, and (7 + 2) / 4 gives 2
          // where plain division would give 1.
          dst[(static_cast<size_t>(y) * nw + x) * 4 + c] = static_cast<uint8_t>((sum + n / 2) / n);
        }
    // `src` refers into `levels`, and this push may reallocate the vector, so `src` must not be
    // read after it.
    image->levels.push_back(std::move(dst));
    w = nw;
    h = nh;
  }
}

// Position of the lowest set bit: 0x00FF0000 gives 16. The test for zero comes first because the
// loop would never end on an empty mask.
int MaskShift(uint32_t mask) {
  if (mask == 0) return -1;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// Extracts one masked channel and scales it to 0..255 with rounding. A 10-bit channel has max
// 1023, so 512 becomes (130560 + 511) / 1023 = 128. A channel with no mask reads as 0.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  const int shift = MaskShift(mask);
  if (shift < 0) return 0;
  const uint32_t max = mask >> shift;
  const uint32_t v = (pixel & mask) >> shift;
  return static_cast<uint8_t>(max == 255 ? v : (v * 255 + max / 2) / max);
}

}  // namespace

// Validates the header completely before touching `out`, then walks the levels in file order. A
// file that ends early fails partway, so `out` may then hold some levels and counts only when the
// result is true.
bool DecodeDds(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error) {
  constexpr size_t kHeader = 4 + 124;
  if (!data || bytes < kHeader || std::memcmp(data, "DDS ", 4) != 0) return Fail(error, "not a DDS file");
  const uint8_t* h = data + 4;
  if (ReadU32(h) != 124 || ReadU32(h + 72) != 32) return Fail(error, "DDS header sizes are wrong");
  const uint32_t flags = ReadU32(h + 4);
  const uint32_t height = ReadU32(h + 8), width = ReadU32(h + 12);
  // The count field is used only when its flag is set, and a stored 0 still means the one level
  // that must exist.
  const uint32_t mip_count = (flags & 0x20000) ? std::max(1u, ReadU32(h + 24)) : 1;
  const uint32_t pf_flags = ReadU32(h + 76), four_cc = ReadU32(h + 80), bit_count = ReadU32(h + 84);
  const uint32_t rmask = ReadU32(h + 88), gmask = ReadU32(h + 92), bmask = ReadU32(h + 96), amask = ReadU32(h + 100);
  const uint32_t caps2 = ReadU32(h + 108);
  if (width == 0 || height == 0 || width > kMaxExtent || height > kMaxExtent)
    return Fail(error, "DDS extent out of range");
  if (caps2 & 0x200 || caps2 & 0x200000) return Fail(error, "cube and volume DDS files are not supported");
  // Counts the levels down to 1 x 1: a 256 x 64 image has 9. Besides refusing absurd counts, the
  // limit keeps the `width >> level` shifts below at 13 or less, given the extent limit.
  uint32_t full = 1;
  for (uint32_t m = std::max(width, height); m > 1; m >>= 1) ++full;
  if (mip_count > full) return Fail(error, "DDS declares more levels than its size has");

  out->width = width;
  out->height = height;
  out->levels.clear();
  // Stays 0 for block-compressed files, which is how the size calculation below tells the two
  // layouts apart.
  uint32_t in_bytes = 0;  // per texel for uncompressed files
  bool convert = false;
  if (pf_flags & 0x4) {
    if (four_cc == FourCc("DXT1")) out->format = kGfxFormatDxt1;
    else if (four_cc == FourCc("DXT2")) out->format = kGfxFormatDxt2;
    else if (four_cc == FourCc("DXT3")) out->format = kGfxFormatDxt3;
    else if (four_cc == FourCc("DXT4")) out->format = kGfxFormatDxt4;
    else if (four_cc == FourCc("DXT5")) out->format = kGfxFormatDxt5;
    else return Fail(error, "DDS compression not supported");
  } else if ((pf_flags & 0x40) && (bit_count == 32 || bit_count == 24)) {
    // Both 32- and 24-bit files are rewritten to four bytes per texel through the channel masks,
    // so the file's own channel order does not matter.
    out->format = kGfxFormatA8R8G8B8;
    in_bytes = bit_count / 8;
    convert = true;
  } else if ((pf_flags & 0x20000) && bit_count == 8) {
    out->format = kGfxFormatL8;
    in_bytes = 1;
  } else {
    return Fail(error, "DDS pixel format not supported");
  }
  const GfxFormatInfo f = Gfx_GetFormatInfo(out->format);
  size_t at = kHeader;
  for (uint32_t level = 0; level < mip_count; ++level) {
    const uint32_t w = std::max(1u, width >> level), h2 = std::max(1u, height >> level);
    // Partial blocks count as whole ones: with blocks 4 texels wide, a side of 10 takes 3 blocks
    // and a side of 1 still takes one.
    const size_t blocks_x = (w + f.block_width - 1) / f.block_width, blocks_y = (h2 + f.block_width - 1) / f.block_width;
    const size_t in_size = in_bytes ? static_cast<size_t>(w) * h2 * in_bytes : blocks_x * blocks_y * f.block_bytes;
    // `at` never passes `bytes`, since each level is checked before it is added, so this
    // subtraction cannot wrap.
    if (in_size > bytes - at) return Fail(error, "DDS file ends inside level " + std::to_string(level));
    const uint8_t* src = data + at;
    at += in_size;
    if (!convert) {
      out->levels.emplace_back(src, src + in_size);
      continue;
    }
    std::vector<uint8_t> level_bytes(static_cast<size_t>(w) * h2 * 4);
    // Alpha needs both the pixel-format flag and a nonzero mask; otherwise texels are written
    // opaque, not with the 0 that Channel returns for an empty mask.
    const bool has_alpha = (pf_flags & 0x1) && amask;
    for (size_t i = 0; i < static_cast<size_t>(w) * h2; ++i) {
      const uint8_t* p = src + i * in_bytes;
      // A 24-bit texel is put together from its three bytes, as a four-byte read would run past
      // the end of the data on the last one.
      const uint32_t pixel = in_bytes == 4 ? ReadU32(p) : (p[0] | p[1] << 8 | p[2] << 16);
      level_bytes[i * 4 + 0] = Channel(pixel, bmask);
      level_bytes[i * 4 + 1] = Channel(pixel, gmask);
      level_bytes[i * 4 + 2] = Channel(pixel, rmask);
      level_bytes[i * 4 + 3] = has_alpha ? Channel(pixel, amask) : 255;
    }
    out->levels.push_back(std::move(level_bytes));
  }
  return true;
}

// Uses libpng's simplified API in two steps: the header is read first, so the extent can be
// checked before any pixel memory is allocated.
bool DecodePng(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!data || !png_image_begin_read_from_memory(&image, data, bytes))
    return Fail(error, std::string("PNG: ") + image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxExtent || image.height > kMaxExtent) {
    png_image_free(&image);
    return Fail(error, "PNG extent out of range");
  }
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it. libpng
  // then converts palette, grey or RGB sources to four bytes per texel.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    return Fail(error, "PNG: " + message);
  }
  out->width = image.width;
  out->height = image.height;
  out->format = kGfxFormatA8R8G8B8;
  out->levels.clear();
  out->levels.push_back(std::move(pixels));
  AddMipChain(out);
  return true;
}

namespace {

// `manager` must stay the first member: libjpeg hands back a pointer to it, and JpegFail casts
// that to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires its error_exit not to return, and the default one ends the process. This one
// keeps the message and jumps back into DecodeJpeg.
void JpegFail(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t bytes, DecodedImage* out, std::string* error) {
  if (!data || bytes < 2 || data[0] != 0xFF || data[1] != 0xD8) return Fail(error, "not a JPEG file");
  jpeg_decompress_struct info;
  JpegError err;
  // Zeroed first because an error inside jpeg_create_decompress also lands in the handler, whose
  // jpeg_destroy_decompress looks at the memory manager pointer and skips a null one.
  std::memset(&info, 0, sizeof info);
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = JpegFail;
  err.manager.emit_message = JpegQuiet;
  err.message[0] = '\0';
  // Everything the jump can skip lives outside this frame's locals that need destruction.
  std::vector<uint8_t>* pixels = new std::vector<uint8_t>;
  // Must be armed before the first libjpeg call that can fail. It returns 0 now and 1 when
  // JpegFail jumps here, and the handler then frees the decoder and the buffer.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, std::string("JPEG: ") + err.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(bytes));
  jpeg_read_header(&info, TRUE);
  // Grey and three-component images pass; four-component ones such as CMYK are refused. The extent
  // is tested before the pixel buffer is sized.
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxExtent ||
      info.image_height > kMaxExtent || (info.jpeg_color_space != JCS_GRAYSCALE && info.num_components != 3)) {
    jpeg_destroy_decompress(&info);
    delete pixels;
    return Fail(error, "JPEG extent or colour space not supported");
  }
  // Has to be set after jpeg_read_header, which picks defaults, and before jpeg_start_decompress.
  // This libjpeg-turbo colour space also fills the alpha byte with 255.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  const size_t row = static_cast<size_t>(info.output_width) * 4;
  pixels->resize(row * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = pixels->data() + row * info.output_scanline;
    if (jpeg_read_scanlines(&info, &line, 1) != 1) break;  // the source fakes an end: stop rather than spin
  }
  out->width = info.output_width;
  out->height = info.output_height;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  out->format = kGfxFormatA8R8G8B8;
  out->levels.clear();
  // No libjpeg call follows, so the jump can no longer reach the handler that deletes `pixels`.
  // The delete below frees just the emptied vector.
  out->levels.push_back(std::move(*pixels));
  delete pixels;
  AddMipChain(out);
  return true;
}

}  // namespace gfxutil

// Picks the decoder from the leading bytes, not from a file name, then copies the decoded levels
// into a new texture. `*texture` is null on every failure past the first check.
int32_t GfxUtil_CreateTextureFromFileInMemory(GfxDevice*, const void* data, uint32_t bytes, GfxTexture** texture) {
  if (!texture) return kGfxFail;
  *texture = nullptr;
  const auto* p = static_cast<const uint8_t*>(data);
  gfxutil::DecodedImage image;
  std::string error = "unknown image format";
  bool ok = false;
  if (p && bytes >= 4 && std::memcmp(p, "DDS ", 4) == 0) ok = gfxutil::DecodeDds(p, bytes, &image, &error);
  else if (p && bytes >= 8 && std::memcmp(p, "\x89PNG", 4) == 0) ok = gfxutil::DecodePng(p, bytes, &image, &error);
  else if (p && bytes >= 2 && p[0] == 0xFF && p[1] == 0xD8) ok = gfxutil::DecodeJpeg(p, bytes, &image, &error);
  if (!ok) {
    quor::log::Write("gfx", quor::log::kError, "texture file refused: {}", error);
    return kGfxFail;
  }
  GfxTexture* t = Gfx_CreateTexture(image.width, image.height, 1, static_cast<uint32_t>(image.levels.size()), 0,
                                    image.format, 0, kGfxResourceTexture);
  if (!t) return kGfxOutOfMemory;
  for (uint32_t level = 0; level < image.levels.size(); ++level) {
    gfx::internal::LevelInfo li;
    uint8_t* dst = Gfx_GetLevelData(t, level);
    // The decoded size must equal the size the texture's layout gives this level; that equality is
    // what keeps the memcpy below within both buffers.
    if (!dst || !gfx::internal::LevelLayout(*t, level, &li) || li.size != image.levels[level].size()) {
      Gfx_Resource_Release(t);
      quor::log::Write("gfx", quor::log::kError, "texture level {} does not match its layout", level);
      return kGfxFail;
    }
    std::memcpy(dst, image.levels[level].data(), li.size);
  }
  *texture = t;
  return kGfxOk;
}

uint32_t GfxUtil_SetTextureHeader(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                                  uint32_t base_offset, uint32_t mip_offset, uint32_t pitch, GfxTexture* header) {
  // `levels` goes in by address, so the value stored in the header below is the one the check
  // leaves behind.
  if (!header || !gfx::internal::CheckTextureShape(width, height, 1, &levels)) return 0;
  header->type = kGfxResourceTexture;
  header->references = 1;
  header->flags = 0;
  header->format = format;
  header->width = width;
  header->height = height;
  header->depth = 1;
  header->levels = levels;
  header->usage = usage;
  header->pool = 0;
  header->resource_type = kGfxResourceTexture;
  // The layout is computed twice. With pitch 0 it gives the packed row size, the smallest a
  // caller's pitch may be; once the real pitch is stored, it gives the true size of level 0.
  header->pitch = 0;
  gfx::internal::LevelInfo top;
  gfx::internal::LevelLayout(*header, 0, &top);
  if (pitch != 0 && pitch < top.pitch) return 0;
  header->pitch = pitch ? pitch : top.pitch;
  gfx::internal::LevelLayout(*header, 0, &top);
  const uint64_t total = gfx::internal::TotalSize(*header);
  // The sums are 64-bit so that offsets near the 32-bit limit show up in the range check below
  // instead of wrapping.
  const uint64_t level0_end = static_cast<uint64_t>(base_offset) + top.size;
  const uint64_t mips = total - top.size;
  const uint64_t mip_start = mip_offset == 0xFFFFFFFFu ? level0_end : mip_offset;
  // The farther end wins, as the levels may lie on either side of level 0. With level 0 ending at
  // 4096 and 1024 bytes of mips at 8192, the end is 9216. It is measured from the block's start,
  // so the base offset is included.
  const uint64_t end = levels > 1 ? std::max(level0_end, mip_start + mips) : level0_end;
  if (end > 0xFFFFFFFFu) return 0;
  header->base_offset = base_offset;
  header->mip_offset = static_cast<uint32_t>(mip_start);
  header->data_size = static_cast<uint32_t>(end);
  header->base_data = header->mip_data = nullptr;
  return header->data_size;
}

// Only the pointers are derived here and the offsets stay as they were, so a later call with
// another block simply moves the header there. A header with one level gets no mip pointer.
void GfxUtil_OffsetResourceAddress(GfxTexture* header, void* block) {
  if (!header || !block) return;
  auto* base = static_cast<uint8_t*>(block);
  header->base_data = base + header->base_offset;
  header->mip_data = header->levels > 1 ? base + header->mip_offset : nullptr;
  Gfx_Resource_Changed(header);  // other texels from now on
}
