/*
 * Paints each texture in memory and hands them out as named DDS files. Textures() calls the
 * painters, turns each canvas into bytes at once and pairs these with a name constant; the
 * painters share no state. Within a painter later strokes cover earlier ones, so the order of the
 * calls decides what shows.
 */
#include "tools/sample_textures.h"

#include <cmath>

#include "tools/sample_canvas.h"

namespace sample_textures {

namespace {

using sample_canvas::Canvas;
using sample_canvas::Colour;
using sample_canvas::Mix;
using sample_canvas::Shade;

Canvas Tiles() {
  Canvas c(128, 128, 0xFF6E6658);
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx) {
      // The shade index shifts by one tile from row to row, so tiles that share an edge differ:
      // tile (1, 0) gives 3 and a factor of 1.09, tile (1, 1) gives 8 % 4 = 0 and 0.85.
      const Colour tile = Shade(0xFF8A8070, 0.85f + 0.08f * static_cast<float>((tx * 3 + ty * 5) % 4));
      c.Fill(tx * 32 + 1, ty * 32 + 1, tx * 32 + 31, ty * 32 + 31, tile);
    }
  c.Grain(0, 0, 128, 128, 0.14f, 3);
  return c;
}

Canvas RoughStone() {
  Canvas c(128, 128, 0xFF000000);
  c.Bricks(0, 0, 128, 128, 42, 26, 0xFF5C5650, 0xFF2E2A26, 7);
  c.Grain(0, 0, 128, 128, 0.2f, 8);
  return c;
}

Canvas Bricks() {
  Canvas c(128, 128, 0xFF000000);
  c.Bricks(0, 0, 128, 128, 32, 16, 0xFF8A4A34, 0xFF4A3A30, 11);
  return c;
}

Canvas Marble() {
  Canvas c(128, 128, 0xFFD8D4CC);
  // Veins: a few soft diagonal bands of grey.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float vein = std::sin(static_cast<float>(x + y) * 0.09f + 2.0f * std::sin(static_cast<float>(y) * 0.05f));
      // The grey grows from nothing at the threshold, which keeps the veins' edges soft: a wave of
      // 0.96 mixes in 0.35 of it, the peak of 1 mixes in 0.7.
      if (vein > 0.92f) c.Set(x, y, Mix(c.At(x, y), 0xFF8C8884, (vein - 0.92f) / 0.08f * 0.7f));
    }
  // The joints at 0 and 128 lie half outside the canvas, so the two halves make one full joint
  // where the texture repeats.
  for (int i = 0; i <= 128; i += 64) {
    c.Fill(i - 1, 0, i + 1, 128, 0xFFA09C94);
    c.Fill(0, i - 1, 128, i + 1, 0xFFA09C94);
  }
  c.Grain(0, 0, 128, 128, 0.04f, 13);
  return c;
}

Canvas Wood() {
  Canvas c(64, 64, 0xFF7A5232);
  for (int plank = 0; plank < 4; ++plank) {
    c.Fill(0, plank * 16, 64, plank * 16 + 1, 0xFF3A2414);
    c.Grain(0, plank * 16 + 1, 64, plank * 16 + 16, 0.18f, 17 + static_cast<uint32_t>(plank));
  }
  for (int y = 0; y < 64; y += 3) c.Fill(0, y, 64, y + 1, Shade(0xFF7A5232, 0.88f));
  return c;
}

Canvas Pit() {
  Canvas c(64, 64, 0xFF14100E);
  c.Grain(0, 0, 64, 64, 0.5f, 19);
  return c;
}

Canvas Door() {
  Canvas c(64, 64, 0xFF5A3A20);
  for (int x = 0; x < 64; x += 10) c.Fill(x, 0, x + 1, 64, 0xFF2E1C10);
  // The grain comes after the grooves but before the iron, so the bands, the handle and the frame
  // stay smooth.
  c.Grain(0, 0, 64, 64, 0.15f, 23);
  for (int y : {10, 50}) c.Fill(0, y, 64, y + 4, 0xFF303236);
  c.Disc(52, 32, 3.0f, 0xFFB89040);
  c.Border(0, 0, 64, 64, 2, 0xFF241810);
  return c;
}

Canvas Flame() {
  Canvas c(64, 64, 0xFF401808);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const float dx = (static_cast<float>(x) - 32.0f) / 20.0f, dy = (static_cast<float>(y) - 40.0f) / 30.0f;
      // The smaller weight above row 40 stretches the flame upwards: at x = 32 the top row has dy
      // = -1.33 and d of about 0.89, still inside, while sideways it ends 20 texels from the
      // middle.
      const float d = std::sqrt(dx * dx + dy * dy * (dy < 0 ? 0.45f : 1.6f));
      if (d < 1.0f) c.Set(x, y, Mix(0xFFFFF0A0, 0xFFE05010, d));
    }
  return c;
}

Canvas Banner(Colour cloth, Colour emblem) {
  Canvas c(64, 64, cloth);
  c.Grain(0, 0, 64, 64, 0.08f, 29);
  c.Border(0, 0, 64, 64, 4, emblem);
  c.Disc(32, 30, 12.0f, emblem);
  // The smaller disc in the cloth's colour turns the emblem's disc into a ring, so it must come
  // second.
  c.Disc(32, 30, 7.0f, cloth);
  // Its fringe.
  for (int x = 0; x < 64; x += 4) c.Fill(x, 58, x + 2, 64, emblem);
  return c;
}

Canvas Bronze() {
  Canvas c(64, 64, 0xFFA87838);
  c.Grain(0, 0, 64, 64, 0.12f, 31);
  c.Border(0, 0, 64, 64, 4, 0xFF6A4820);
  c.Border(6, 6, 58, 58, 2, 0xFFD8A860);
  for (int i : {12, 52})
    for (int j : {12, 52}) c.Disc(static_cast<float>(i), static_cast<float>(j), 3.0f, 0xFFE8C070);
  return c;
}

Canvas Crate() {
  Canvas c(64, 64, 0xFF8A6A3C);
  c.Grain(0, 0, 64, 64, 0.15f, 37);
  c.Border(0, 0, 64, 64, 6, 0xFF5A4020);
  for (int i = 0; i < 64; ++i) {
    c.Fill(i - 3, i, i + 3, i + 1, 0xFF5A4020);
    // The mirror image of the brace above: i - 3 to i + 3 becomes 64 - (i + 3) to 64 - (i - 3),
    // and the two cross in the middle.
    c.Fill(61 - i, i, 67 - i, i + 1, 0xFF5A4020);
  }
  return c;
}

Canvas Spikes() {
  Canvas c(64, 64, 0xFF2A2A2E);
  for (int s = 0; s < 4; ++s) {
    const int x0 = s * 16;
    for (int y = 0; y < 48; ++y) {
      // Integer division narrows the spike in steps, from 7 at y = 0 to 3 at y = 24 and 0 from y =
      // 42 on.
      const int half = (48 - y) * 7 / 48;
      c.Fill(x0 + 8 - half, y + 16, x0 + 8 + half, y + 17, Mix(0xFFE0E4EC, 0xFF707480, static_cast<float>(y) / 48.0f));
    }
  }
  return c;
}

Canvas Gem() {
  Canvas c(64, 64, 0xFF1A8040);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Blocks of 16 texels on the same rising diagonal share a facet, with factors of 0.7, 0.9
      // and 1.1 in turn.
      const int facet = ((x / 16) + (y / 16)) % 3;
      c.Set(x, y, Shade(0xFF30E070, 0.7f + 0.2f * static_cast<float>(facet)));
    }
  c.Disc(20, 18, 6.0f, 0xFFD0FFE0);
  return c;
}

Canvas Glow() {
  Canvas c(64, 64, 0xFFFFE8A0);
  c.Grain(0, 0, 64, 64, 0.05f, 41);
  c.Border(0, 0, 64, 64, 6, 0xFFFFC040);
  return c;
}

}  // namespace

std::vector<std::pair<std::string, archive_builder::Bytes>> Textures() {
  return {{kTiles, Tiles().Dds()},
          {kRoughStone, RoughStone().Dds()},
          {kBricks, Bricks().Dds()},
          {kMarble, Marble().Dds()},
          {kWood, Wood().Dds()},
          {kPit, Pit().Dds()},
          {kDoor, Door().Dds()},
          {kFlame, Flame().Dds()},
          {kBlueBanner, Banner(0xFF2A3C8A, 0xFFD8B048).Dds()},
          {kRedBanner, Banner(0xFF8A2222, 0xFF202024).Dds()},
          {kBronze, Bronze().Dds()},
          {kCrate, Crate().Dds()},
          {kSpikes, Spikes().Dds()},
          {kGem, Gem().Dds()},
          {kGlow, Glow().Dds()}};
}

}  // namespace sample_textures
