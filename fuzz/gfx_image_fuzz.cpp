// Texture creation from arbitrary file bytes; the first byte picks the reader so each one is reached.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/quor/log.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfxutil/gfxutil_texture.h"

// Puts a signature chosen by the first byte in front of the remaining bytes, creates a texture
// from the result and touches the end of each level it reports. A first byte of 5 gives 5 % 4 = 1,
// the PNG signature, while 3 leaves the bytes without one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    quor::log::Category("gfx").SetMaxLevel(-1);
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  static const uint8_t kDds[] = {'D', 'D', 'S', ' '};
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  static const uint8_t kJpeg[] = {0xFF, 0xD8};
  std::vector<uint8_t> file;
  switch (data[0] % 4) {
    case 0: file.assign(kDds, kDds + sizeof kDds); break;
    case 1: file.assign(kPng, kPng + sizeof kPng); break;
    case 2: file.assign(kJpeg, kJpeg + sizeof kJpeg); break;
    default: break;  // as given
  }
  file.insert(file.end(), data + 1, data + size);
  GfxTexture* texture = nullptr;
  if (GfxUtil_CreateTextureFromFileInMemory(nullptr, file.data(), static_cast<uint32_t>(file.size()), &texture) ==
      kGfxOk) {
    GfxSurfaceDesc desc;
    // The level count is never asked for; the first level without a description ends the loop.
    for (uint32_t level = 0; Gfx_GetLevelDesc(texture, level, &desc) == kGfxOk; ++level) {
      const uint8_t* texels = Gfx_GetLevelData(texture, level);
      // Reading the last byte checks that the level's data is as long as desc.size says; volatile
      // keeps the read from being optimised away.
      volatile uint8_t last = texels[desc.size - 1];
      (void)last;
    }
    Gfx_Resource_Release(texture);
  }
  return 0;
}
