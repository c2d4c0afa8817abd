// The renderer drawing the sample game's text and a sprite on a drawing device, as the window shows them.

#include <gtest/gtest.h>

#include <memory>

#include "game/data/data_fault_control.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "platform/sdk/gfx/gfx_output.h"
#include "tests/sdk/gfx/golden_image.h"
#include "tests/support/game_folder.h"

namespace {

void IgnoreQuit() {}

class RendererDrawingTest : public testing::Test {
 protected:
  void SetUp() override {
    gfx::output::SetDrawing(true);
    test_support::UseMinimalGameFolder();
    data_fault_control::SetQuitHandler(&IgnoreQuit);
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    renderer_ = GetEngine()->renderer();
    ASSERT_NE(renderer_, nullptr);
    ASSERT_TRUE(gfx::control::Draws(renderer_->mainDevice)) << "no OpenGL context through EGL";
  }
  void TearDown() override {
    application_.reset();
    quor::app::ResetTitleState();
    data_fault_control::SetQuitHandler(nullptr);
    gfx::output::SetDrawing(false);
  }

  // An orange sprite from (32, 16), 96 x 48, and the version line's text at (40, 100), on dark blue.
  golden::Image DrawSpriteAndText() {
    GfxDevice* d = renderer_->mainDevice;
    Gfx_Clear(d, 0, nullptr, kGfxClearTarget0 | kGfxClearDepth, 0xFF202840, 1.0f, 0);
    // Blending as the screens set it before drawing text.
    Gfx_SetAlphaBlendEnable(d, 1);
    Gfx_SetSrcBlend(d, 6);
    Gfx_SetDestBlend(d, 7);
    // A sprite without a texture draws in its colour.
    Sprite sprite;
    sprite.colour = 0xFFE08020;
    sprite.SetRect(32, 16, 96, 48);
    sprite.Draw(renderer_, nullptr);
    renderer_->DrawTextEx(40, 100, "Orvandel 1.0", 0, 0xFFFFFFFF);
    renderer_->Present();
    return gfx::control::LastPresentedImage(d);
  }

  std::unique_ptr<Application> application_;
  Renderer* renderer_ = nullptr;
};

TEST_F(RendererDrawingTest, TheSampleFontAndASpriteReachThePicture) {
  const golden::Image image = DrawSpriteAndText();
  ASSERT_EQ(image.width, 1280u);
  ASSERT_EQ(image.height, 720u);
  EXPECT_EQ(golden::Pixel(image, 64, 40), 0xE08020FFu);  // inside the sprite
  EXPECT_EQ(golden::Pixel(image, 31, 40), 0x202840FFu);  // just left of it
  EXPECT_EQ(golden::Pixel(image, 128, 40), 0x202840FFu); // just right of it
  EXPECT_TRUE(golden::Matches(golden::Crop(image, 0, 0, 192, 128), "renderer_text_sprite"));
}

}  // namespace
