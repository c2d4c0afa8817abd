/*
 * Checks the renderer's screen-space arithmetic on a 1280 by 720 frame without a device. Each test
 * fills in the display configuration, asks for an area or a set of bars, and compares it with
 * hand-computed pixels.
 */
#include <gtest/gtest.h>

#include "game/render/renderer.h"

namespace {

// Holds edges, not sizes, in the getters' argument order, so bottom comes before top.
struct Area {
  int32_t left, right, bottom, top;
  bool operator==(const Area&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Area& a) {
  return os << "(" << a.left << ", " << a.right << ", " << a.bottom << ", " << a.top << ")";
}

Area Safe(const Renderer& r) {
  Area a;
  r.GetSafeArea(&a.left, &a.right, &a.bottom, &a.top);
  return a;
}
Area Hud(const Renderer& r) {
  Area a;
  r.GetHudArea(&a.left, &a.right, &a.bottom, &a.top);
  return a;
}

void Frame(Renderer& r, float fraction) {
  r.config.barsEnabled = 1;
  r.config.horizontalFraction = fraction;
  r.config.verticalFraction = fraction;
}

}  // namespace

// Kept outside the unnamed namespace: ScreenRect is a global type, and argument-dependent lookup
// from the test library would not find the operator in there.
std::ostream& operator<<(std::ostream& os, const ScreenRect& r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

namespace {

TEST(RendererScreen, SafeAreaWithAndWithoutBars) {
  Renderer plain;
  plain.config.barsEnabled = 0;
  // Must have no effect while the bars are off.
  plain.config.verticalFraction = 0.5f;
  EXPECT_EQ(Safe(plain), (Area{0, 1280, 720, 0}));

  // A tenth hidden: 36 pixels top and bottom, 64 left and right.
  Renderer framed;
  Frame(framed, 0.9f);
  EXPECT_EQ(Safe(framed), (Area{64, 1216, 684, 36}));
}

TEST(RendererScreen, HudAreaSquashesOnlyNarrowDisplays) {
  Renderer r;
  Frame(r, 0.9f);
  r.config.widescreen = 1;
  EXPECT_EQ(Hud(r), Safe(r));

  r.config.widescreen = 0;
  r.config.aspect = 4.0f / 3.0f;  // vertical scale 9/16 x 4/3 = 0.75
  // The safe area's half-width 576 x 0.75 and half-height 324 / 0.75 are both 432. Around the
  // centre (640, 360) that gives 208 to 1072 and -72 to 792, beyond the screen vertically.
  EXPECT_EQ(Hud(r), (Area{208, 1072, 792, -72}));
}

TEST(RendererScreen, LoadingBarsAreThickerAtTheBottomAndRight) {
  Renderer r;
  Frame(r, 0.9f);
  ScreenRect bars[4];
  r.GetLoadingBarRects(bars);
  EXPECT_EQ(bars[0], (ScreenRect{0, 0, 1281, 36}));
  // Starts one pixel before the safe edge 684 and is one pixel thicker than the top bar. The right
  // bar does the same at 1216.
  EXPECT_EQ(bars[1], (ScreenRect{0, 683, 1281, 37}));
  EXPECT_EQ(bars[2], (ScreenRect{0, 0, 64, 721}));
  EXPECT_EQ(bars[3], (ScreenRect{1215, 0, 65, 721}));

  // Nothing hidden: empty top bar, one-pixel bottom bar at the bottom edge.
  Frame(r, 1.0f);
  r.GetLoadingBarRects(bars);
  EXPECT_EQ(bars[0], (ScreenRect{0, 0, 1281, 0}));
  EXPECT_EQ(bars[1], (ScreenRect{0, 719, 1281, 1}));
}

TEST(RendererScreen, ClosingBarsAndFadeAlpha) {
  const Renderer r;
  ScreenRect bars[2];
  r.GetClosingBarRects(0.0f, bars);
  EXPECT_EQ(bars[0], (ScreenRect{0, 0, 1281, 0}));
  EXPECT_EQ(bars[1], (ScreenRect{0, 720, 1281, 1}));
  r.GetClosingBarRects(1.0f, bars);  // half the height each
  EXPECT_EQ(bars[0], (ScreenRect{0, 0, 1281, 360}));
  EXPECT_EQ(bars[1], (ScreenRect{0, 360, 1281, 361}));

  // The old alpha 0x12 is replaced by 255 times the fade, and the colour bytes stay.
  EXPECT_EQ(Renderer::FadeColour(0x12345678, 1.0f), 0xFF345678u);
  EXPECT_EQ(Renderer::FadeColour(0xFF345678, 0.0f), 0x00345678u);
  EXPECT_EQ(Renderer::FadeColour(0x00345678, 2.0f), 0xFE345678u);   // 510: low byte only
  EXPECT_EQ(Renderer::FadeColour(0x00345678, -1.0f), 0x01345678u);  // -255
}

}  // namespace
