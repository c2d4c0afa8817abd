/*
 * Creates and frees the 512 by 512 targets that captures draw into: two colour textures, a depth
 * texture and a depth surface. Each texture is a header plus a separately allocated physical
 * block, kept in capturePhysical under the same slot number so that both can be released together.
 * CreateCaptureTargets stops at the first failure and leaves what it has made in the fields, where
 * ReleaseCaptureTexture can find it.
 */
#include <new>

#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "platform/sdk/gfxutil/gfxutil_texture.h"
#include "platform/sdk/sys/sys.h"

namespace {

constexpr uint32_t kCaptureFormat = 0x2D200199;
constexpr uint32_t kCaptureDepthFormat = 0x1A220197;
constexpr uint32_t kCaptureExtent = 512;
constexpr int kDepthSlot = 2;

}  // namespace

uint32_t Renderer::CreateCaptureTarget(GfxTexture** slot, uint32_t format, int physical_slot) {
  // The capture textures' headers come from the runtime library's allocation, the depth texture's from
  // the game's; either way the renderer owns them.
  GfxTexture* header = nullptr;
  if (physical_slot == kDepthSlot) {
    header = GameNew<GfxTexture>();
  } else {
    header = new (std::nothrow) GfxTexture;
  }
  *slot = header;
  // The slot already holds the header here, so a failure below still leaves it for
  // ReleaseCaptureTexture to free.
  if (header == nullptr) return 0;
  const uint32_t size = GfxUtil_SetTextureHeader(kCaptureExtent, kCaptureExtent, 1, 0, format, 0, 0xFFFFFFFFu, 0,
                                                 header);
  void* block = size != 0 ? Sys_PhysicalAlloc(size, 0xFFFFFFFFu, 0, 0x404) : nullptr;
  if (block == nullptr) return 0;
  capturePhysical[physical_slot] = block;
  // The header was laid out without memory behind it, so its addresses must be moved onto the
  // block before use.
  GfxUtil_OffsetResourceAddress(header, block);
  return 1;
}

uint32_t Renderer::CreateCaptureTexture(GfxTexture** slot) {
  // Any slot other than the address of captureTextures[1] counts as slot 0.
  const int physical_slot = slot == &captureTextures[1] ? 1 : 0;
  return CreateCaptureTarget(slot, kCaptureFormat, physical_slot);
}

uint32_t Renderer::CreateCaptureDepthTexture(GfxTexture** slot) {
  return CreateCaptureTarget(slot, kCaptureDepthFormat, kDepthSlot);
}

uint8_t Renderer::CreateCaptureTargets() {
  if (CreateCaptureTexture(&captureTextures[0]) == 0) return 0;
  if (CreateCaptureTexture(&captureTextures[1]) == 0) return 0;
  if (CreateCaptureDepthTexture(&captureDepthTexture) == 0) return 0;
  const GfxSurfaceParameters at_zero{0, 0, 0};
  captureDepthSurface = Gfx_CreateEdramSurface(kCaptureExtent, kCaptureExtent, kCaptureDepthFormat, 0, &at_zero);
  if (captureDepthSurface == nullptr) return 0;
  // The effects must be loaded before this call, otherwise both handles keep the zero they had.
  if (mainEffect != nullptr) {
    captureHandles[0] = mainEffect->GetParameterByName(0, guest_data::kCaptureHandleNames[0]);
    captureHandles[1] = mainEffect->GetParameterByName(0, guest_data::kCaptureHandleNames[1]);
  }
  return 1;
}

void Renderer::ReleaseCaptureTexture(int physical_slot) {
  GfxTexture*& texture = physical_slot == kDepthSlot ? captureDepthTexture : captureTextures[physical_slot];
  bool still_used = false;
  if (texture != nullptr) {
    // The flag has to be read before the release, which may free the texture.
    const bool runtime_owned = (texture->flags & kGfxResourceOwnedByRuntime) != 0;
    const uint32_t left = Gfx_Resource_Release(texture);
    // A header the renderer laid out stays its memory, with or without texels; one still referenced
    // elsewhere is left to its holder rather than freed under it.
    still_used = left != 0;
    if (!runtime_owned && !still_used) {
      if (physical_slot == kDepthSlot) {
        GameDelete(texture);
      } else {
        delete texture;
      }
    }
    texture = nullptr;
  }
  // Texels another holder still references stay allocated, but the pointer is dropped either way,
  // so a second call does nothing.
  if (capturePhysical[physical_slot] != nullptr && !still_used) Sys_PhysicalFree(capturePhysical[physical_slot]);
  capturePhysical[physical_slot] = nullptr;
}
