// Frames drawn for quor's window: a device handing its presents to the window, and the window's painter
// carrying them out in the window's own GL context (here a context of the test's, with a framebuffer of the
// window's size) and drawing the picture into it.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/quor/ui/title_image.h"
#include "platform/sdk/gfx/gfx.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "platform/sdk/gfx/gl/gl_context.h"

namespace {

constexpr uint32_t kColourFormat = 0x18280186;
constexpr uint32_t kSize = 32;
// The window is twice as wide as the picture: the picture keeps its shape in the middle.
constexpr int kWindowWidth = 64, kWindowHeight = 32;

class GfxWindowFeedTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    window_ = gfx::gl::GlContext::Create(&why);
    ASSERT_NE(window_, nullptr) << why;
    ASSERT_TRUE(window_->MakeCurrent());
    glGenTextures(1, &colour_);
    glGenFramebuffers(1, &framebuffer_);
    UseWindowFormat(GL_RGBA8);
    quor::ui::SetTitleImageShown(true);
    gfx::output::SetDrawing(gfx::output::Mode::kWhenShown);
    device_ = MakeDevice();
  }
  void TearDown() override {
    if (device_) {
      EXPECT_EQ(Gfx_Device_Release(device_), 0u);
    }
    // The device's feed is let go at the window's next frame.
    if (window_ && window_->MakeCurrent()) Paint();
    if (quor::ui::TitlePainter* painter = quor::ui::GetTitlePainter()) painter->ContextEnding();
    quor::ui::SetTitleImageShown(false);
    gfx::output::SetDrawing(false);
    if (window_) {
      glDeleteFramebuffers(1, &framebuffer_);
      glDeleteTextures(1, &colour_);
      window_->Release();
    }
  }

  // The window's pixels as `format` (with or without alpha).
  void UseWindowFormat(GLenum format) {
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), kWindowWidth, kWindowHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  }

  static GfxDevice* MakeDevice() {
    GfxPresentParameters p{};
    p.back_buffer_width = p.back_buffer_height = kSize;
    p.back_buffer_format = kColourFormat;
    GfxDevice* device = nullptr;
    EXPECT_EQ(Gfx_CreateDevice(0, kGfxDeviceDisplay, nullptr, 1, &p, &device), kGfxOk);
    return device;
  }

  // One frame of the window, which holds a clear grey before: the painter draws the title's picture, or
  // nothing while there is none. Read back as rows top first, RGBA.
  std::vector<uint32_t> Paint() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glClearColor(0.5f, 0.5f, 0.5f, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    quor::ui::TitlePainter* painter = quor::ui::GetTitlePainter();
    EXPECT_NE(painter, nullptr);
    painted_ = painter && painter->Paint(kWindowWidth, kWindowHeight);
    std::vector<uint32_t> rows(kWindowWidth * kWindowHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    std::vector<uint32_t> top_first(rows.size());
    for (int y = 0; y < kWindowHeight; ++y)
      std::memcpy(&top_first[y * kWindowWidth], &rows[(kWindowHeight - 1 - y) * kWindowWidth], kWindowWidth * 4);
    return top_first;
  }

  // The RGBA bytes at (x, y) of a painted window, as 0xRRGGBBAA.
  static uint32_t At(const std::vector<uint32_t>& window, int x, int y) {
    const uint32_t v = window[y * kWindowWidth + x];
    return (v & 0xFF) << 24 | (v >> 8 & 0xFF) << 16 | (v >> 16 & 0xFF) << 8 | v >> 24;
  }

  // A picture of the device's size: red above, blue below, all of it clear (alpha 0).
  static GfxTexture* RedOverBlue() {
    GfxTexture* texture = Gfx_CreateTexture(kSize, kSize, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 0);
    auto* texels = reinterpret_cast<uint32_t*>(Gfx_GetLevelData(texture, 0));
    for (uint32_t i = 0; i < kSize * kSize; ++i) texels[i] = i < kSize * kSize / 2 ? 0x00FF0000 : 0x000000FF;
    return texture;
  }

  void Clear(uint32_t argb) { Gfx_Clear(device_, 0, nullptr, kGfxClearTarget0, argb, 1.0f, 0); }

  std::unique_ptr<gfx::gl::GlContext> window_;
  uint32_t colour_ = 0, framebuffer_ = 0;
  bool painted_ = false;
  GfxDevice* device_ = nullptr;
};

TEST_F(GfxWindowFeedTest, ThePresentedPictureFillsTheWindowsMiddleTheRightWayUpOpaqueAndThroughTheRamp) {
  GfxTexture* picture = RedOverBlue();
  // Drawn into a window with alpha, and copied into one without.
  for (GLenum format : {GL_RGBA8, GL_RGB8}) {
    SCOPED_TRACE(format == GL_RGB8 ? "without alpha" : "with alpha");
    UseWindowFormat(format);
    Gfx_Swap(device_, picture, 0);
    const std::vector<uint32_t> window = Paint();
    EXPECT_TRUE(painted_);
    EXPECT_EQ(At(window, 20, 2), 0xFF0000FFu);   // the picture's top row is the window's
    EXPECT_EQ(At(window, 44, 29), 0x0000FFFFu);
    EXPECT_EQ(At(window, 20, 15), 0xFF0000FFu);  // and every row in its place
    EXPECT_EQ(At(window, 20, 16), 0x0000FFFFu);
    EXPECT_EQ(At(window, 8, 16), 0x000000FFu);   // black beside it, to the window's edges
    EXPECT_EQ(At(window, 56, 16), 0x000000FFu);
    EXPECT_EQ(At(window, 0, 0), 0x000000FFu);
    EXPECT_EQ(At(window, 63, 31), 0x000000FFu);
    EXPECT_EQ(At(window, 16, 0), 0xFF0000FFu);   // its edges
    EXPECT_EQ(At(window, 47, 31), 0x0000FFFFu);
    EXPECT_EQ(At(window, 15, 0), 0x000000FFu);
    EXPECT_EQ(At(window, 48, 31), 0x000000FFu);
  }

  std::vector<uint32_t> window;
  UseWindowFormat(GL_RGBA8);

  GfxGammaRamp ramp;
  for (int i = 0; i < 256; ++i) {
    ramp.red[i] = static_cast<uint16_t>((255 - i) * 257);  // red turned over
    ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(i * 257);
  }
  Gfx_SetGammaRamp(device_, 0, &ramp);
  Gfx_Swap(device_, picture, 0);
  window = Paint();
  EXPECT_EQ(At(window, 20, 2), 0x000000FFu);
  EXPECT_EQ(At(window, 44, 29), 0xFF00FFFFu);
  Gfx_Resource_Release(picture);
}

TEST_F(GfxWindowFeedTest, FramesAreCarriedOutInOrderAndWhatWasHandedOverIsNotHandedAgain) {
  GfxTexture* picture = RedOverBlue();
  Gfx_Swap(device_, picture, 0);
  Clear(0xFF00FF00);
  Gfx_Swap(device_, nullptr, 0);  // the back buffer, green
  // Both frames wait for the window's frame; the newer one is shown.
  EXPECT_EQ(gfx::control::Replayed(device_).frames_drawn, 0u);
  EXPECT_EQ(At(Paint(), 32, 16), 0x00FF00FFu);
  gfx::control::ReplayWork work = gfx::control::Replayed(device_);
  EXPECT_EQ(work.frames_drawn, 2u);
  EXPECT_EQ(work.texture_uploads, 1u);

  // The picture again: GL still holds it, and the frame is the first one's again, not the last one's.
  Gfx_Swap(device_, picture, 0);
  EXPECT_EQ(At(Paint(), 32, 2), 0xFF0000FFu);
  work = gfx::control::Replayed(device_);
  EXPECT_EQ(work.frames_drawn, 3u);
  EXPECT_EQ(work.texture_uploads, 1u);
  // Shown again, unchanged: not drawn.
  Gfx_Swap(device_, picture, 0);
  EXPECT_EQ(At(Paint(), 32, 2), 0xFF0000FFu);
  EXPECT_EQ(gfx::control::Replayed(device_).frames_repeated, 1u);
  Gfx_Resource_Release(picture);
}

TEST_F(GfxWindowFeedTest, AfterTheWindowsContextGoesEverythingIsHandedOverAgain) {
  GfxTexture* picture = RedOverBlue();
  Gfx_Swap(device_, picture, 0);
  EXPECT_EQ(At(Paint(), 32, 2), 0xFF0000FFu);
  quor::ui::GetTitlePainter()->ContextEnding();
  // What the window's context held is gone: the next frame is dropped, and so is the one recorded before
  // the device learnt of it; the one after hands the picture over again.
  for (int i = 0; i < 3; ++i) Gfx_Swap(device_, picture, 0);
  EXPECT_EQ(At(Paint(), 32, 2), 0xFF0000FFu);
  const gfx::control::ReplayWork work = gfx::control::Replayed(device_);
  EXPECT_EQ(work.frames_drawn, 2u);
  EXPECT_EQ(work.texture_uploads, 2u);
  Gfx_Resource_Release(picture);
}

TEST_F(GfxWindowFeedTest, WithoutAWindowNothingIsKeptOrDrawnUntilOneShowsThePictures) {
  quor::ui::SetTitleImageShown(false);
  GfxDevice* device = MakeDevice();
  ASSERT_TRUE(gfx::control::Draws(device));
  for (int i = 0; i < 3; ++i) {
    Gfx_Clear(device, 0, nullptr, kGfxClearTarget0, 0xFF00FF00, 1.0f, 0);
    Gfx_Swap(device, nullptr, 0);
  }
  EXPECT_EQ(gfx::control::FramesPresented(device), 3u);
  EXPECT_EQ(gfx::control::LastPresentedImage(device).width, 0u);
  Paint();
  EXPECT_FALSE(painted_);  // the window clears itself
  // A window shows the pictures from the next frame on.
  quor::ui::SetTitleImageShown(true);
  for (uint32_t argb : {0xFF00FF00u, 0xFFFF0000u}) {
    Gfx_Clear(device, 0, nullptr, kGfxClearTarget0, argb, 1.0f, 0);
    Gfx_Swap(device, nullptr, 0);
  }
  EXPECT_EQ(At(Paint(), 32, 16), 0xFF0000FFu);
  const gfx::control::ReplayWork work = gfx::control::Replayed(device);
  EXPECT_EQ(work.frames_drawn, 1u);
  EXPECT_EQ(Gfx_Device_Release(device), 0u);
}

TEST_F(GfxWindowFeedTest, FramesPresentedOnAnotherThreadAreEachCarriedOutBeforeTheNextTwo) {
  // The game's thread presents a frame of every shade; it waits while the window has two to draw, so none
  // is lost however far ahead it runs.
  constexpr uint32_t kFrames = 40;
  Gfx_ReleaseThreadOwnership(device_);
  std::atomic<bool> presented{false};
  std::thread game([&] {
    Gfx_AcquireThreadOwnership(device_);
    for (uint32_t i = 1; i <= kFrames; ++i) {
      Clear(0xFF000000u | i << 8);
      Gfx_Swap(device_, nullptr, 0);
    }
    Gfx_ReleaseThreadOwnership(device_);
    presented.store(true);
  });
  std::vector<uint32_t> window;
  auto carried_out = [&] {
    const gfx::control::ReplayWork work = gfx::control::Replayed(device_);
    return work.frames_drawn + work.frames_repeated;
  };
  while (!presented.load() || carried_out() < kFrames) window = Paint();
  game.join();
  Gfx_AcquireThreadOwnership(device_);
  EXPECT_EQ(carried_out(), kFrames);
  EXPECT_EQ(At(window, 32, 16), kFrames << 16 | 0xFF);
}

}  // namespace
