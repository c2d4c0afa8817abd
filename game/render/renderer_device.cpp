/*
 * Hands the main and loader devices between threads and keeps the loader's command buffer from
 * filling up.
 */
#include "game/render/renderer.h"

namespace {

GfxDevice* DeviceFor(const Renderer& renderer, uint32_t loader) {
  // Only the low byte says which device.
  return (loader & 0xFF) != 0 ? renderer.loaderDevice : renderer.mainDevice;
}

}  // namespace

uint32_t Renderer::AcquireDeviceForThread(uint32_t loader) {
  GfxDevice* device = DeviceFor(*this, loader);
  if (device == nullptr) return 0;
  Gfx_AcquireThreadOwnership(device);
  // The result is the owner after the call, so a caller can compare it with its own thread id; 0
  // is also returned when there is no device.
  return Gfx_QueryThreadOwnership(device);
}

uint32_t Renderer::ReleaseDeviceFromThread(uint32_t loader) {
  GfxDevice* device = DeviceFor(*this, loader);
  if (device == nullptr) return 0;
  Gfx_ReleaseThreadOwnership(device);
  return Gfx_QueryThreadOwnership(device);
}

GfxDevice* Renderer::GetLoaderDevice() {
  // With a size of 1000, recycling starts once 500 is used. A thread that does not own the device
  // gets the pointer and leaves the buffer alone.
  if (loaderDevice != nullptr && loaderCommandBuffer != nullptr &&
      loaderCommandBuffer->used >= loaderCommandBuffer->size / 2 &&
      Gfx_QueryThreadOwnership(loaderDevice) == Gfx_CurrentThreadId())
    RecycleLoaderBuffer();
  return loaderDevice;
}

void Renderer::RecycleLoaderBuffer() {
  if (loaderDevice == nullptr || loaderCommandBuffer == nullptr) return;
  // If the recording cannot be ended, the buffer is not begun again.
  if (Gfx_EndCommandBuffer(loaderDevice, loaderCommandBuffer) < 0) return;
  Gfx_BeginCommandBuffer(loaderDevice, loaderCommandBuffer, 0, 0, 0, nullptr, 0);
}
