/*
 * Builds PNG, JPEG and DDS files in memory, passes them to the texture loader and compares the
 * format, level count, size and texel bytes that come back. The encoders and the header builder
 * return plain byte vectors, which the tests extend, patch or cut before loading them through one
 * shared helper. Tests release the textures they load, and the malformed-file test also compares
 * the count of live resources before and after. The last test uses no file: it lays a texture
 * header over caller memory and resolves a render target into it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfxutil/gfxutil_texture.h"

namespace {

// Calls libpng's simplified writer twice: with a null buffer it only reports the size needed, then
// it fills a buffer of that size. rgba must hold w * h * 4 bytes, because a row stride of 0 means
// tightly packed rows.
std::vector<uint8_t> EncodePng(uint32_t w, uint32_t h, const std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  // The second call stores the number of bytes really written in size, so the vector is trimmed to
  // it.
  out.resize(size);
  return out;
}

// Encodes one solid colour, so there are no edges for the lossy steps to smear and a decoded texel
// stays within a few units of the input.
std::vector<uint8_t> EncodeJpeg(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  // The error manager must be in place before jpeg_create_compress, which already reports its own
  // failures through it.
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 the memory destination allocates and grows its own block, and
  // writes the result back through these two pointers.
  jpeg_mem_dest(&info, &mem, &size);
  info.image_width = w;
  info.image_height = h;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Defaults are derived from in_color_space, so that field is set first; the quality call comes
  // after because the defaults would overwrite its tables.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(w * 3);
  for (uint32_t x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  // jpeg_write_scanlines advances next_scanline itself, and the same row buffer serves for the
  // whole height.
  while (info.next_scanline < h) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  // mem and size are final only after jpeg_finish_compress, so the copy is taken here. Destroying
  // the compressor does not free the block, which is why it is freed separately.
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&info);
  std::free(mem);
  return out;
}

// Copies v in host byte order, which matches the little-endian DDS fields on a little-endian host.
// The four bytes from at must lie inside the vector.
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

// A DDS header; `four_cc` 0 makes an uncompressed 32-bit A8R8G8B8 file.
std::vector<uint8_t> DdsHeader(uint32_t w, uint32_t h, uint32_t mips, const char* four_cc) {
  // Four bytes of magic and a 124-byte header, so a field at header offset n sits at n + 4 in the
  // file.
  std::vector<uint8_t> b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  Put32(&b, 4, 124);
  Put32(&b, 8, 0x1007 | (mips > 1 ? 0x20000 : 0));
  Put32(&b, 12, h);
  Put32(&b, 16, w);
  Put32(&b, 28, mips);
  Put32(&b, 76, 32);
  // A null pointer selects the uncompressed layout; otherwise exactly four characters are copied,
  // without a terminator.
  if (four_cc) {
    Put32(&b, 80, 0x4);
    std::memcpy(b.data() + 84, four_cc, 4);
  } else {
    Put32(&b, 80, 0x41);
    Put32(&b, 88, 32);
    // These masks put blue in the lowest byte and alpha in the highest, so a little-endian texel
    // lies in the file as B, G, R, A.
    Put32(&b, 92, 0x00FF0000);
    Put32(&b, 96, 0x0000FF00);
    Put32(&b, 100, 0x000000FF);
    Put32(&b, 104, 0xFF000000);
  }
  return b;
}

// Returns null when the loader refuses the file; otherwise the caller owns the texture and must
// release it.
GfxTexture* Load(const std::vector<uint8_t>& file) {
  // Starts as a non-null marker, so a loader that fails without clearing its output breaks the
  // expectation below.
  GfxTexture* t = reinterpret_cast<GfxTexture*>(1);
  const int32_t r = GfxUtil_CreateTextureFromFileInMemory(nullptr, file.data(), static_cast<uint32_t>(file.size()), &t);
  EXPECT_EQ(r == kGfxOk, t != nullptr);
  return t;
}

TEST(GfxUtilTexture, PngDecodesToBgraWithMips) {
  // Red, green / blue, half-transparent white.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  GfxTexture* t = Load(EncodePng(2, 2, rgba));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format, kGfxFormatA8R8G8B8);
  // A 2 x 2 image has levels of 2 x 2 and 1 x 1.
  EXPECT_EQ(t->levels, 2u);
  const uint8_t* top = Gfx_GetLevelData(t, 0);
  const std::vector<uint8_t> expected = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128};
  EXPECT_EQ(std::vector<uint8_t>(top, top + 16), expected);
  const uint8_t* mip = Gfx_GetLevelData(t, 1);
  // The exact mean is 127.5, so 128 shows rounding to nearest; truncation would give 127. The
  // alpha mean of 223.25 goes down to 223.
  EXPECT_EQ(mip[0], 128);  // blue: (0 + 0 + 255 + 255) / 4
  EXPECT_EQ(mip[3], 223);  // alpha: (255 * 3 + 128) / 4
  Gfx_Resource_Release(t);
}

// Each texel of a smaller level is the rounded mean of the 2 x 2 texels it covers.
TEST(GfxUtilTexture, AMipLevelAveragesTheTexelsItCovers) {
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) rgba.insert(rgba.end(), {static_cast<uint8_t>(x * 10 + y * 50), 0, 0, 255});
  GfxTexture* t = Load(EncodePng(4, 4, rgba));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->levels, 3u);
  const uint8_t* mip = Gfx_GetLevelData(t, 1);
  std::vector<uint8_t> reds;
  // Red is the third byte of a B, G, R, A texel.
  for (uint32_t i = 0; i < 4; ++i) reds.push_back(mip[i * 4 + 2]);
  // The top left value averages reds 0, 10, 50 and 60 to 30; its right neighbour averages 20, 30,
  // 70 and 80 to 50.
  EXPECT_EQ(reds, (std::vector<uint8_t>{30, 50, 130, 150}));
  // The last level averages the four before it: (30 + 50 + 130 + 150) / 4 = 90.
  EXPECT_EQ(Gfx_GetLevelData(t, 2)[2], 90);
  Gfx_Resource_Release(t);
}

TEST(GfxUtilTexture, JpegDecodesToItsColour) {
  GfxTexture* t = Load(EncodeJpeg(16, 8, 200, 100, 50));
  ASSERT_NE(t, nullptr);
  GfxSurfaceDesc desc;
  ASSERT_EQ(Gfx_GetLevelDesc(t, 0, &desc), kGfxOk);
  EXPECT_EQ(desc.width, 16u);
  EXPECT_EQ(desc.height, 8u);
  // Texel x = 5, y = 3 starts at byte (3 * 16 + 5) * 4 = 212, with rows of 16 texels and no
  // padding.
  const uint8_t* p = Gfx_GetLevelData(t, 0) + (3 * 16 + 5) * 4;
  EXPECT_NEAR(p[0], 50, 3);
  EXPECT_NEAR(p[1], 100, 3);
  EXPECT_NEAR(p[2], 200, 3);
  // JPEG carries no alpha, so the loader has to supply an opaque one.
  EXPECT_EQ(p[3], 255);
  Gfx_Resource_Release(t);
}

TEST(GfxUtilTexture, TheWidestAndTallestDdsLoad) {
  for (const auto& [w, h] : {std::pair{8192u, 1u}, std::pair{1u, 8192u}}) {
    std::vector<uint8_t> file = DdsHeader(w, h, 1, nullptr);
    // Both shapes hold 8192 texels of 4 bytes, so one payload size fits either.
    file.resize(file.size() + 8192 * 4, 0x7F);
    GfxTexture* t = Load(file);
    ASSERT_NE(t, nullptr) << w << "x" << h;
    GfxSurfaceDesc desc;
    ASSERT_EQ(Gfx_GetLevelDesc(t, 0, &desc), kGfxOk);
    EXPECT_EQ(desc.width, w);
    EXPECT_EQ(desc.height, h);
    Gfx_Resource_Release(t);
  }
}

TEST(GfxUtilTexture, DdsBlocksAndPixels) {
  // 8 x 8 DXT5 with its 4 x 4 level: one block of 16 bytes per level after four at the top.
  std::vector<uint8_t> dxt = DdsHeader(8, 8, 2, "DXT5");
  // Each byte holds its own offset, so a value read back tells where it came from: level 0 takes
  // bytes 0 to 63 and level 1 starts at 64.
  for (int i = 0; i < 5 * 16; ++i) dxt.push_back(static_cast<uint8_t>(i));
  GfxTexture* t = Load(dxt);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->format, kGfxFormatDxt5);
  EXPECT_EQ(t->levels, 2u);
  EXPECT_EQ(Gfx_GetLevelData(t, 0)[63], 63);
  EXPECT_EQ(Gfx_GetLevelData(t, 1)[0], 64);
  Gfx_Resource_Release(t);

  std::vector<uint8_t> argb = DdsHeader(2, 1, 1, nullptr);
  // Pixels are appended low byte first, so 0x80112233 becomes 33 22 11 80, and the loader must
  // keep that order.
  for (uint32_t pixel : {0x80112233u, 0xFF445566u})
    for (int k = 0; k < 4; ++k) argb.push_back(static_cast<uint8_t>(pixel >> (8 * k)));
  t = Load(argb);
  ASSERT_NE(t, nullptr);
  const uint8_t* p = Gfx_GetLevelData(t, 0);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x80, 0x66, 0x55, 0x44, 0xFF}));
  Gfx_Resource_Release(t);
}

TEST(GfxUtilTexture, MalformedFilesAreRefused) {
  const int live = gfx::control::LiveResources();
  std::vector<uint8_t> dxt = DdsHeader(8, 8, 2, "DXT1");
  // A DXT1 block takes 8 bytes, so these 32 bytes cover just the four blocks of the 8 x 8 level.
  dxt.resize(dxt.size() + 4 * 8);  // level 1 missing
  std::vector<uint8_t> huge = DdsHeader(70000, 4, 1, "DXT1");
  // A 4 x 4 image has three levels at most: 4, 2 and 1.
  std::vector<uint8_t> too_many_levels = DdsHeader(4, 4, 9, "DXT1");
  std::vector<uint8_t> bad_size = DdsHeader(4, 4, 1, "DXT1");
  Put32(&bad_size, 4, 100);
  // A cube map and a volume, each whole but of a kind the reader does not take (caps2 at 4 + 108).
  std::vector<uint8_t> cube = DdsHeader(4, 4, 1, nullptr);
  cube.resize(cube.size() + 6 * 4 * 4 * 4);
  Put32(&cube, 4 + 108, 0x200 | 0xFC00);
  std::vector<uint8_t> volume = DdsHeader(4, 4, 1, nullptr);
  volume.resize(volume.size() + 4 * 4 * 4 * 4);
  Put32(&volume, 4 + 108, 0x200000);
  std::vector<uint8_t> png = EncodePng(2, 2, std::vector<uint8_t>(16, 9));
  // Takes off the 12-byte IEND chunk and the last 8 bytes of the chunk before it.
  png.resize(png.size() - 20);
  std::vector<uint8_t> jpeg = EncodeJpeg(16, 16, 1, 2, 3);
  jpeg.resize(40);
  const std::vector<uint8_t> unknown = {'B', 'M', 0, 0};
  for (const auto& file : {dxt, huge, too_many_levels, bad_size, cube, volume, png, unknown})
    EXPECT_EQ(Load(file), nullptr);
  // A cut JPEG decodes what is there (the reader fills the rest) or is refused; either way it stays in bounds.
  if (GfxTexture* t = Load(jpeg)) Gfx_Resource_Release(t);
  // Refused files must not leave a partly built texture behind.
  EXPECT_EQ(gfx::control::LiveResources(), live);
}

TEST(GfxUtilTexture, HeaderOverCallerMemory) {
  GfxTexture header;
  const uint32_t size = GfxUtil_SetTextureHeader(512, 512, 1, 0, kGfxFormatA8R8G8B8, 0, 0xFFFFFFFFu, 0, &header);
  EXPECT_EQ(size, 512u * 512u * 4u);
  // Until a base address is added the header describes a layout only and has no texels to point
  // at.
  EXPECT_EQ(Gfx_GetLevelData(&header, 0), nullptr);
  std::vector<uint8_t> block(size);
  GfxUtil_OffsetResourceAddress(&header, block.data());
  EXPECT_EQ(Gfx_GetLevelData(&header, 0), block.data());

  // A resolve writes through the header into the caller's block.
  GfxDevice* device = nullptr;
  ASSERT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 0, nullptr, &device), kGfxOk);
  GfxSurface* surface = Gfx_CreateEdramSurface(512, 512, 0x18280186, 0, nullptr);
  Gfx_SetRenderTarget(device, 0, surface);
  Gfx_Clear(device, 0, nullptr, kGfxClearTarget0, 0xFFABCDEF, 0, 0);
  Gfx_Resolve(device, 0, nullptr, &header, nullptr, 0, 0, nullptr, 0, 0, nullptr);
  // Byte 4000 is the first byte of texel 1000, which holds blue, the low byte of the clear colour
  // 0xFFABCDEF.
  EXPECT_EQ(block[4 * 1000], 0xEF);
  Gfx_Resource_Release(surface);
  Gfx_Device_Release(device);

  // Releasing the caller's header leaves its memory alone.
  EXPECT_EQ(Gfx_Resource_Release(&header), 0u);

  GfxTexture mipped;
  const uint32_t with_mips = GfxUtil_SetTextureHeader(8, 8, 0, 0, kGfxFormatA8R8G8B8, 64, 0xFFFFFFFFu, 64, &mipped);
  // A level count of 0 asks for the whole chain. The sum is the 64-byte start offset, 8 rows of 64
  // bytes, and 21 texels for the 4 x 4, 2 x 2 and 1 x 1 levels: 64 + 512 + 84 = 660.
  EXPECT_EQ(with_mips, 64u + 64u * 8u + (16 + 4 + 1) * 4u);
  // The mips follow the first level's rows, at its pitch.
  EXPECT_EQ(mipped.mip_offset, 64u + 64u * 8u);
  EXPECT_EQ(GfxUtil_SetTextureHeader(8, 8, 1, 0, kGfxFormatA8R8G8B8, 0, 0xFFFFFFFFu, 4, &mipped), 0u)
      << "a pitch narrower than a row";
  EXPECT_EQ(GfxUtil_SetTextureHeader(8, 8, 2, 0, kGfxFormatA8R8G8B8, 0, 0xFFFFFFFFu, 16, &mipped), 0u)
      << "a pitch as wide as the second level's rows, narrower than the first's";
  // A row of 8 texels takes 32 bytes, so this is the narrowest pitch accepted, while 4 and 16
  // above give 0.
  EXPECT_EQ(GfxUtil_SetTextureHeader(8, 8, 1, 0, kGfxFormatA8R8G8B8, 0, 0xFFFFFFFFu, 32, &mipped), 8u * 32u);
}

}  // namespace
