/*
 * Works out the bars along the screen edges and the areas they leave free, and draws bars, fade
 * and text through the renderer's sprites and text renderer. The loading bars and the safe area
 * use the same thickness calculation, so they follow the same configuration. The HUD area starts
 * from the safe area and is remapped when the display is not widescreen. A missing sprite or text
 * renderer means that nothing is drawn and measurements are zero.
 */
#include <cmath>

#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/render/text_renderer.h"

namespace {

using namespace guest_data;

// Float results become pixels through this, since a plain cast of a float outside the integer
// range is undefined.
int32_t Int(float value) { return SaturateToInt32(value); }

// Bar thickness of one side: screen extent x kBarScale x (1 - visible fraction).
float BarThickness(float extent, float fraction) {
  // With an extent of 720 and a fraction of 0.9 the hidden part is 0.1, so the bar is 72 x
  // kBarScale pixels; a fraction of 1 gives no bar.
  const float hidden = kOne - fraction;
  const float half = kBarScale * hidden;
  return extent * half;
}

}  // namespace

void Renderer::DrawLoadingSprites() {
  if (config.barsEnabled == 0) return;
  ScreenRect rects[4];
  GetLoadingBarRects(rects);
  for (int i = 0; i < 4; ++i) {
    if (barSprites[i] == nullptr) continue;
    barSprites[i]->SetRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    barSprites[i]->Draw(this, nullptr);
  }
}

// Borrows the first two loading bar sprites. Both functions set the rectangle right before
// drawing, so neither depends on what the other left. The barsEnabled setting is not consulted
// here.
void Renderer::DrawClosingBars(float fraction) {
  ScreenRect rects[2];
  GetClosingBarRects(fraction, rects);
  for (int i = 0; i < 2; ++i) {
    if (barSprites[i] == nullptr) continue;
    barSprites[i]->SetRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    barSprites[i]->Draw(this, nullptr);
  }
}

void Renderer::DrawFadeSprite(float level) {
  if (fadeSprite == nullptr) return;
  // The new alpha stays in the sprite after the draw; the colour channels pass through unchanged.
  fadeSprite->colour = FadeColour(fadeSprite->colour, level);
  fadeSprite->Draw(this, nullptr);
}

void Renderer::DrawText(float x, float y, float scale_x, float scale_y, float line_spacing, const void* text,
                        int32_t font, uint32_t colour, uint32_t second_colour, uint32_t flags) {
  if (textRenderer == nullptr) return;
  textRenderer->DrawText(this, x, y, scale_x, scale_y, line_spacing, text, font, colour, second_colour, flags);
}

void Renderer::DrawTextEx(float x, float y, const void* text, int32_t font, uint32_t colour) {
  DrawText(x, y, kOne, kOne, kZero, text, font, colour, 0xFFFFFFFF, 9);
}

float Renderer::MeasureText(float scale_x, float scale_y, const void* text, int32_t font) {
  return textRenderer != nullptr ? textRenderer->MeasureText(text, font, scale_x, scale_y) : kZero;
}

float Renderer::MeasureTextHeight(const void* text, int32_t font, float scale_x, float scale_y) {
  return textRenderer != nullptr ? textRenderer->MeasureTextHeight(text, font, scale_x, scale_y) : kZero;
}

void Renderer::SetTextOverrideColour(uint32_t argb) {
  if (textRenderer != nullptr) textRenderer->overrideColour = argb;
}

void Renderer::GetLoadingBarRects(ScreenRect rects[4]) const {
  const float t = BarThickness(kScreenHeight, config.verticalFraction);
  const float l = BarThickness(kScreenWidth, config.horizontalFraction);
  // The bottom and right bars are a pixel thicker, and placed from the thickened size.
  const float t1 = kOne + t;
  const float l1 = kOne + l;
  // The order is top, bottom, left, right. With a height of 720 and t = 36, the bottom bar starts
  // at 720 - 37 = 683 and is 37 high, so it ends at 720.
  rects[0] = {0, 0, 1281, Int(t)};
  rects[1] = {0, Int(kScreenHeight - t1), 1281, Int(t1)};
  rects[2] = {0, 0, Int(l), 721};
  rects[3] = {Int(kScreenWidth - l1), 0, Int(l1), 721};
}

void Renderer::GetClosingBarRects(float fraction, ScreenRect rects[2]) const {
  // The product is formed in double and rounded to float before the height is applied; changing
  // the order can change the last bit.
  const float h = static_cast<float>(static_cast<double>(fraction) * kCloseScale) * kScreenHeight;
  rects[0] = {0, 0, 1281, Int(h)};
  // Unlike the loading bars, this one is placed from the plain height and only then thickened: h =
  // 100 starts at 620 and reaches 721.
  rects[1] = {0, Int(kScreenHeight - h), 1281, Int(kOne + h)};
}

uint32_t Renderer::FadeColour(uint32_t colour, float level) {
  // Only the low byte of the alpha value counts, so 256 gives 0.
  const int32_t a = Int(kAlphaScale * level);
  // Colour 0x80123456 with an alpha value of 64 becomes 0x40123456. A value of -1 keeps its low
  // byte 255 and gives full alpha.
  return (colour & 0x00FFFFFF) | (static_cast<uint32_t>(a) & 0xFF) << 24;
}

void Renderer::GetSafeArea(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) const {
  if (config.barsEnabled == 0) {
    *left = 0;
    *right = 1280;
    *bottom = 720;
    *top = 0;
    return;
  }
  const float t = BarThickness(kScreenHeight, config.verticalFraction);
  const float l = BarThickness(kScreenWidth, config.horizontalFraction);
  *left = Int(l);
  *right = Int(kScreenWidth - l);
  *bottom = Int(kScreenHeight - t);
  *top = Int(t);
}

// The safe area is written to the outputs first and then remapped in place, which is why they are
// read back below.
void Renderer::GetHudArea(int32_t* left, int32_t* right, int32_t* bottom, int32_t* top) const {
  GetSafeArea(left, right, bottom, top);
  if (config.widescreen != 0) return;
  const float s = kScreenMatrixScale * (kScreenMatrixAspectFactor * config.aspect);
  for (int32_t* x : {left, right}) {
    // Distances are taken from the screen centre: 640 becomes 0 and lands on
    // kScreenMatrixTranslate2X. The fused multiply-add rounds once; two separate steps could end a
    // pixel away.
    const float centred = static_cast<float>(*x - 640);
    *x = Int(std::fma(centred, kHudScaleX, kScreenMatrixTranslate2X));
  }
  for (int32_t* y : {bottom, top}) {
    const float centred = static_cast<float>(*y - 360);
    const float scaled = centred / s;
    *y = Int(scaled + kScreenMatrixTranslate2Y);
  }
}
