/*
 * Checks a sprite on its own, without a renderer: the values it starts with, the vertices it
 * builds from a rectangle and its handling of a texture. The sprite only points at a
 * TextureRecord, and that record is what holds the graphics texture and gives it up.
 */
#include "game/render/sprite.h"

#include <gtest/gtest.h>

#include <climits>

#include "game/render/texture_record.h"

namespace {

TEST(Sprite, StartsWhiteUntexturedThroughTheScreenMatrix) {
  const Sprite s;
  EXPECT_EQ(s.screenTransform, 1);
  EXPECT_EQ(s.colour, 0xFFFFFFFFu);
  EXPECT_EQ(s.texture, nullptr);
  EXPECT_EQ(s.depthTest, 0);
  EXPECT_EQ(s.GetTextureWidth(), 0u);  // no texture: no size rather than a null read
}

TEST(Sprite, RectangleAndTextureCoordinatesFollowTheStripOrder) {
  struct Case {
    int32_t x, y, w, h;
    int32_t corners[4][2];
  };
  // Corners are listed as (x, y), (x, y + h), (x + w, y), (x + w, y + h). A negative size is kept
  // rather than swapped, so x 10 with width -30 puts the last two corners at -20.
  const Case cases[] = {
      {10, 20, 100, 50, {{10, 20}, {10, 70}, {110, 20}, {110, 70}}},
      {10, 20, -30, -5, {{10, 20}, {10, 15}, {-20, 20}, {-20, 15}}},                // mirrored
      {INT32_MAX, 0, 1, 1, {{INT32_MAX, 0}, {INT32_MAX, 1}, {INT32_MIN, 0}, {INT32_MIN, 1}}},  // 32-bit sum
  };
  for (const Case& c : cases) {
    Sprite s;
    // Set before the rectangle, so that a SetRect which overwrote u or v would fail the check
    // below.
    s.SetTexCoords(0.25f, 0.5f, 0.75f, 1);
    s.SetRect(c.x, c.y, c.w, c.h);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.vertices[i].x, c.corners[i][0]) << c.x << " corner " << i;
      EXPECT_EQ(s.vertices[i].y, c.corners[i][1]) << c.x << " corner " << i;
    }
    // Texture coordinates are not touched by the rectangle.
    const float uv[4][2] = {{0.25f, 0.5f}, {0.25f, 1}, {0.75f, 0.5f}, {0.75f, 1}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(s.vertices[i].u, uv[i][0]);
      EXPECT_EQ(s.vertices[i].v, uv[i][1]);
    }
  }
}

TEST(Sprite, ReleasingATextureLeavesTheRecordCachedAndTheFieldSet) {
  Sprite none;
  none.ReleaseTexture();
  EXPECT_EQ(none.texture, nullptr);

  TextureRecord record;
  record.texture = Gfx_CreateTexture(16, 8, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  Sprite s;
  s.texture = &record;
  EXPECT_EQ(s.GetTextureWidth(), 16u);
  EXPECT_EQ(s.GetTextureHeight(), 8u);
  s.ReleaseTexture();
  EXPECT_EQ(s.texture, &record);
  EXPECT_NE(record.texture, nullptr);

  // Dropping the texture is the record's own job, and clearing the field is what makes a repeated
  // call harmless.
  record.ReleaseTexture();
  EXPECT_EQ(record.texture, nullptr);
  record.ReleaseTexture();  // nothing held: nothing happens
}

}  // namespace
