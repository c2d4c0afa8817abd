#include <gtest/gtest.h>

#include <thread>

#include "game/render/renderer.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/render/device_renderer.h"

namespace {

class RendererDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    render_test::MakeDeviceRenderer(r_);
    ASSERT_GE(Gfx_CreateDevice(0, kGfxDeviceCommandBuffer, nullptr, 0, nullptr, &r_.loaderDevice), 0);
    r_.loaderCommandBuffer = Gfx_CreateCommandBuffer(0x20000, 0);
    Gfx_BeginCommandBuffer(r_.loaderDevice, r_.loaderCommandBuffer, 0, 0, 0, nullptr, 0);
  }
  void TearDown() override { r_.ReleaseResources(); }
  Renderer r_;
};

TEST_F(RendererDeviceTest, LoaderDeviceIsHandedToAWorkerAndBack) {
  const uint32_t self = Gfx_CurrentThreadId();
  EXPECT_EQ(Gfx_QueryThreadOwnership(r_.loaderDevice), self);

  EXPECT_EQ(r_.ReleaseDeviceFromThread(1), 0u);
  uint32_t worker_owner = 0;
  uint32_t worker_released = 1;
  uint32_t worker_id = 0;
  std::thread worker([&] {
    worker_id = Gfx_CurrentThreadId();
    worker_owner = r_.AcquireDeviceForThread(1);
    render_test::DrawTriangle(r_.loaderDevice);
    worker_released = r_.ReleaseDeviceFromThread(1);
  });
  worker.join();
  EXPECT_EQ(worker_owner, worker_id);
  EXPECT_NE(worker_id, self);
  EXPECT_EQ(worker_released, 0u);
  EXPECT_EQ(r_.AcquireDeviceForThread(1), self);
  // The worker drew while it owned the device; the main device was never handed over.
  EXPECT_TRUE(gfx::control::Errors(r_.loaderDevice).empty());
  EXPECT_EQ(Gfx_QueryThreadOwnership(r_.mainDevice), self);
}

TEST_F(RendererDeviceTest, ALongLoadKeepsRecordingOnTheLoaderDevice) {
  // A loading thread that takes the loader device for every one of 20,000 operations: far more than its
  // 128 KB buffer holds at once.
  constexpr int kOperations = 20000;
  ASSERT_EQ(r_.ReleaseDeviceFromThread(1), 0u);
  std::thread worker([&] {
    r_.AcquireDeviceForThread(1);
    for (int i = 0; i < kOperations; ++i) render_test::DrawTriangle(r_.GetLoaderDevice());
    r_.ReleaseDeviceFromThread(1);
  });
  worker.join();
  r_.AcquireDeviceForThread(1);
  EXPECT_TRUE(gfx::control::Errors(r_.loaderDevice).empty());
  size_t draws = 0;
  for (const auto& e : gfx::control::CurrentFrame(r_.loaderDevice)) draws += e.kind == gfx::control::EventKind::kDraw;
  EXPECT_EQ(draws, static_cast<size_t>(kOperations));
  EXPECT_EQ(gfx::control::RecordingBuffer(r_.loaderDevice), r_.GetLoaderBuffer());
  EXPECT_LT(r_.GetLoaderBuffer()->used, r_.GetLoaderBuffer()->size / 2);

  // Past half full, only the thread that owns the device recycles the buffer when it takes the device.
  while (r_.GetLoaderBuffer()->used < r_.GetLoaderBuffer()->size / 2) render_test::DrawTriangle(r_.loaderDevice);
  const uint32_t used = r_.GetLoaderBuffer()->used;
  std::thread other([&] { EXPECT_EQ(r_.GetLoaderDevice(), r_.loaderDevice); });
  other.join();
  EXPECT_EQ(r_.GetLoaderBuffer()->used, used);
  EXPECT_EQ(r_.GetLoaderDevice(), r_.loaderDevice);
  EXPECT_EQ(r_.GetLoaderBuffer()->used, 0u);
  EXPECT_TRUE(gfx::control::Errors(r_.loaderDevice).empty());
}

TEST_F(RendererDeviceTest, DrawFromAThreadThatDoesNotOwnTheDeviceIsCaught) {
  std::thread worker([&] { r_.AcquireDeviceForThread(0); });
  worker.join();
  // Acquiring never waits and never fails: the worker took the main device from its owner.
  EXPECT_NE(Gfx_QueryThreadOwnership(r_.mainDevice), Gfx_CurrentThreadId());
  render_test::DrawTriangle(r_.mainDevice);
  const auto errors = gfx::control::Errors(r_.mainDevice);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back().call, "Gfx_DrawVerticesUP");
  EXPECT_EQ(errors.back().thread, Gfx_CurrentThreadId());
  // Only the low byte of the flag picks the device: 0x100 is the main device.
  EXPECT_EQ(r_.AcquireDeviceForThread(0x100), Gfx_CurrentThreadId());
  EXPECT_EQ(Gfx_QueryThreadOwnership(r_.loaderDevice), Gfx_CurrentThreadId());
  gfx::control::ClearErrors(r_.mainDevice);
}

}  // namespace
