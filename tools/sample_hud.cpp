#include "tools/sample_hud.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/framework/guest_data.h"
#include "tests/support/screen_files.h"
#include "tools/sample_canvas.h"

namespace sample_hud {

namespace {

constexpr int kPipFrames = 30;
// The HUD draws a pip's picture 15 texels narrower and 11 lower than its texture: 40 x 40 on screen.
constexpr int kPipWidth = 55, kPipHeight = 51;

// Frame `frame` of the pip animation: a soft gold halo with a bright glint going once round in 30 frames;
// painted so that it is round once squeezed into the 40 x 40 the HUD draws it in.
archive_builder::Bytes PipFrame(int frame) {
  sample_canvas::Canvas c(kPipWidth, kPipHeight, 0x00FFE0A0);
  const float angle = 2.0f * 3.14159265f * static_cast<float>(frame) / static_cast<float>(kPipFrames);
  const float gx = std::cos(angle) * 0.62f, gy = std::sin(angle) * 0.62f;
  for (int y = 0; y < kPipHeight; ++y)
    for (int x = 0; x < kPipWidth; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / kPipWidth * 2.0f - 1.0f;
      const float v = (static_cast<float>(y) + 0.5f) / kPipHeight * 2.0f - 1.0f;
      const float r = std::sqrt(u * u + v * v);
      const float ring = std::exp(-std::pow((r - 0.62f) / 0.12f, 2.0f)) * 0.45f;
      const float glint = std::exp(-((u - gx) * (u - gx) + (v - gy) * (v - gy)) / 0.015f);
      const float a = std::fmin(1.0f, ring + glint);
      c.Set(x, y, static_cast<uint32_t>(std::lround(a * 255.0f)) << 24 | 0x00FFE8B0);
    }
  return c.Dds();
}

// Red that thickens toward the picture's edges, clear in its middle.
archive_builder::Bytes FlashPicture() {
  sample_canvas::Canvas c(64, 64, 0x00C01010);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / 32.0f - 1.0f, v = (static_cast<float>(y) + 0.5f) / 32.0f - 1.0f;
      const float edge = std::fmin(1.0f, std::fmax(0.0f, (std::fmax(std::fabs(u), std::fabs(v)) - 0.55f) / 0.45f));
      c.Set(x, y, static_cast<uint32_t>(std::lround(edge * 200.0f)) << 24 | 0x00C01010);
    }
  return c.Dds();
}

// The hint the HUD shows: a text whose id is the screen's argument, centred low on the screen, or as high
// from the top when the argument comes negated (the player level with its region's target).
screen_files::Element HintScreen() {
  constexpr uint32_t kArgumentText = 12;
  screen_files::Element hint = screen_files::Leaf(kArgumentText, "hint");
  hint.x = 640;
  hint.y = 590;
  hint.width = 0;
  hint.height = 40;
  hint.alignment = 0x04;  // centred on its x
  hint.colours[0] = 0xFFFFE7B0;
  hint.class_fields = {0};  // no element to follow: the text is the argument's
  return hint;
}

}  // namespace

renderer_files::FontStyle FontStyle() {
  renderer_files::FontStyle style;
  style.pixels = 32.0f;
  style.cell_width = 20;
  style.cell_height = 40;
  style.width = 18;
  style.space_width = 12;
  style.baseline = 30;
  style.texture_size = 512;
  style.pips = true;
  style.pip_size = 30;
  style.accents = true;
  return style;
}

void DressScreens(archive_builder::ArchiveBuilder& builder, int archive) {
  const renderer_files::FontStyle style = FontStyle();
  builder.Replace(guest_data::kFontTextureFileName, renderer_files::SampleFontTexture(style));
  builder.Replace(guest_data::kFontMetricsFileName,
                  renderer_files::FontMetricsBytes(renderer_files::SampleFontGlyphs(style)));
  // The pip frames are one file after another from the first one's id.
  for (int frame = 0; frame < kPipFrames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "hud_pip%02d.dds", frame);
    builder.Add(name, PipFrame(frame), archive_builder::kStored, archive);
  }
  builder.Add(guest_data::kHudFlashImageName, FlashPicture(), archive_builder::kStored, archive);
  builder.Add(guest_data::kHudHintScreenName, screen_files::ElementBytes(HintScreen()), archive_builder::kStored, archive);
}

}  // namespace sample_hud
