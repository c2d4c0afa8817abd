// Sprites, screen bars, the fade and text drawn by an engine's renderer, read back from the device log.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/data/archive_manager.h"
#include "game/framework/engine.h"
#include "game/framework/game.h"
#include "game/framework/guest_data.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/sprite.h"
#include "game/render/text_renderer.h"
#include "game/render/texture_record.h"
#include "platform/quor/title_state.h"
#include "platform/sdk/gfx/gfx_control.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"

namespace {

using gfx::control::DrawRecord;
using renderer_files::ConfigEntry;
// Screen vertices come out shifted by this amount, so the expected positions subtract it.
constexpr float kC = guest_data::kCentreFactor;

// Copies the logged bytes out, which avoids reading them through a pointer of the wrong type or
// alignment. The division rounds down, so the callers check the vertex count themselves.
std::vector<ScreenVertex> Vertices(const DrawRecord& draw) {
  std::vector<ScreenVertex> out(draw.vertices.size() / sizeof(ScreenVertex));
  std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(ScreenVertex));
  return out;
}

std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out.push_back(c);
    out.push_back('\x02');
  }
  // c_str() adds a single zero byte, which is only half of a 16-bit terminator, so two are written
  // into the string itself.
  out.append(2, '\0');
  return out;
}

// Each test calls Start itself, because the screen settings have to be in the archive before the
// application reads them. The usual pattern is then Mark, draw, DrawsSince.
class ScreenDrawTest : public data_test::GameFolderTest {
 protected:
  void Start(const ConfigEntry& entry = ConfigEntry{}) {
    archive_builder::ArchiveBuilder builder(7);
    renderer_files::AddRendererFiles(builder, {entry}, 6);
    ASSERT_TRUE(builder.Write(data_test::Root()));
    // Only created once the archive has been written, since Init loads the renderer's files from
    // it.
    application_ = std::make_unique<Application>();
    ASSERT_TRUE(application_->Init());
    // A load problem is reported here with its message instead of surfacing later as a puzzling
    // draw.
    EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    r_ = GetEngine()->renderer();
    ASSERT_NE(r_, nullptr);
    d_ = r_->mainDevice;
  }
  // The application goes first, while the title state and the game folder it was started with are
  // still there.
  void TearDown() override {
    application_.reset();
    quor::app::ResetTitleState();
    GameFolderTest::TearDown();
  }

  // The draws logged since `from` events of the current frame.
  std::vector<DrawRecord> DrawsSince(size_t from) const { return gfx::control::CurrentFrameDraws(d_, from); }
  // Take this right before the call under test. DrawsSince(mark) then leaves out what earlier
  // steps logged in the same frame.
  size_t Mark() const { return gfx::control::CurrentFrame(d_).size(); }

  // Gives null both when the draw recorded no constants and when the name is absent, so check the
  // result before reading from it.
  static const GfxConstantValue* Constant(const DrawRecord& draw, const char* name) {
    return draw.constants != nullptr ? draw.constants->Find(name) : nullptr;
  }

  std::unique_ptr<Application> application_;
  // Borrowed from the engine, like d_, and valid until application_ is reset.
  Renderer* r_ = nullptr;
  GfxDevice* d_ = nullptr;
};

TEST_F(ScreenDrawTest, SpriteIsOneStripWithItsCornersColourAndTextureAndPutsTheStatesBack) {
  Start();
  Sprite sprite;
  sprite.SetRect(10, 20, 100, 50);
  sprite.SetTexCoords(0, 0, 1, 1);
  sprite.texture = r_->barSprites[0]->texture;
  ASSERT_NE(sprite.texture, nullptr);
  sprite.colour = 0x80FF0000;
  sprite.screenTransform = 0;
  sprite.depth = 0.25f;

  // These values differ from what the sprite sets for itself, for example cull mode 6 against its
  // 2. A state that was not put back therefore shows up in the checks after the draw.
  Gfx_SetZEnable(d_, 1);
  Gfx_SetZWriteEnable(d_, 1);
  Gfx_SetCullMode(d_, 6);
  Gfx_SetAlphaTestEnable(d_, 1);
  Gfx_SetHiZEnable(d_, 1);
  Gfx_SetHiZWriteEnable(d_, 1);
  size_t mark = Mark();
  sprite.Draw(r_, nullptr);
  std::vector<DrawRecord> draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  const DrawRecord& draw = draws[0];
  EXPECT_EQ(draw.primitive, static_cast<uint32_t>(kGfxTriangleStrip));
  EXPECT_EQ(draw.vertex_count, 4u);
  EXPECT_EQ(draw.stride, 32u);
  EXPECT_EQ(draw.declaration, r_->vertexDeclarations[0]);
  const std::vector<ScreenVertex> v = Vertices(draw);
  ASSERT_EQ(v.size(), 4u);
  // The rectangle (10, 20, 100, 50) spans x 10 to 110 and y 20 to 70. The strip's order is top
  // left, bottom left, top right, bottom right, and the texture coordinates follow the same order.
  const float xs[4] = {10, 10, 110, 110}, ys[4] = {20, 70, 20, 70}, us[4] = {0, 0, 1, 1}, vs[4] = {0, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, xs[i] - kC) << i;
    EXPECT_EQ(v[i].y, ys[i] - kC) << i;
    EXPECT_EQ(v[i].u, us[i]) << i;
    EXPECT_EQ(v[i].v, vs[i]) << i;
    EXPECT_EQ(v[i].z, 0.25f);
    EXPECT_EQ(v[i].colour, 0x80FF0000u);
    EXPECT_EQ(v[i].mode, guest_data::kUnitValue);
  }
  const auto& rs = draw.render_states;
  EXPECT_EQ(rs[kGfxRsHiZEnable], 0u);
  EXPECT_EQ(rs[kGfxRsHiZWriteEnable], 0u);
  EXPECT_EQ(rs[kGfxRsZWriteEnable], 0u);
  EXPECT_EQ(rs[kGfxRsZEnable], 0u);
  EXPECT_EQ(rs[kGfxRsCullMode], 2u);
  EXPECT_EQ(rs[kGfxRsAlphaTestEnable], 0u);
  EXPECT_EQ(rs[kGfxRsViewportEnable], 0u);
  ASSERT_NE(draw.constants, nullptr);
  EXPECT_EQ(draw.constants->technique, "Sprite");
  ASSERT_NE(Constant(draw, "ScreenTexture"), nullptr);
  EXPECT_EQ(Constant(draw, "ScreenTexture")->texture, sprite.texture->texture);
  // With screenTransform 0 the matrix has to be the exact identity, so comparing the bytes is
  // enough.
  GfxMatrix identity;
  GfxUtil_MatrixIdentity(&identity);
  ASSERT_NE(Constant(draw, "ScreenMatrix"), nullptr);
  ASSERT_EQ(Constant(draw, "ScreenMatrix")->floats.size(), 16u);
  EXPECT_EQ(std::memcmp(Constant(draw, "ScreenMatrix")->floats.data(), &identity, sizeof identity), 0);

  EXPECT_EQ(Gfx_GetZEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetZWriteEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetCullMode(d_), 6u);
  EXPECT_EQ(Gfx_GetAlphaTestEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetHiZEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetHiZWriteEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetViewportEnable(d_), 1u);
  // The sprite unbinds its texture from the device and from the effect parameter, so neither keeps
  // pointing at it after the draw.
  EXPECT_EQ(Gfx_GetTexture(d_, 0), nullptr);
  GfxEffect* screen = r_->screenEffect->Get();
  EXPECT_EQ(screen->GetTexture(screen->GetParameterByName(0, "ScreenTexture")), nullptr);

  // Depth-tested, through the screen matrix, with an override for this draw only.
  GfxTexture* override_texture = Gfx_CreateTexture(8, 8, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  sprite.depthTest = 1;
  sprite.screenTransform = 1;
  // Row 3, column 0 is element 3 * 4 + 0 = 12 of the sixteen floats. Finding the 7 there shows
  // that the renderer's matrix was used and not the identity.
  r_->screenMatrix.m[3][0] = 7.0f;
  mark = Mark();
  sprite.Draw(r_, override_texture);
  draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].render_states[kGfxRsZEnable], 1u);
  EXPECT_EQ(draws[0].render_states[kGfxRsHiZWriteEnable], 1u);
  EXPECT_EQ(draws[0].render_states[kGfxRsHiZEnable], 0u);
  EXPECT_EQ(Constant(draws[0], "ScreenTexture")->texture, override_texture);
  EXPECT_EQ(Constant(draws[0], "ScreenMatrix")->floats[12], 7.0f);
  // Released once the draw is over. The sprite's own texture was not replaced by it.
  Gfx_Resource_Release(override_texture);
}

TEST_F(ScreenDrawTest, ATechniqueWithoutPassesLeavesTheEffectFreeForTheNextDraw) {
  Start();
  // A screen effect whose first technique has no passes: the draw through it draws nothing and must
  // still end the effect, or every later sprite and text draw is refused.
  const char source[] =
      "float4x4 ScreenMatrix; texture ScreenTexture; float4 TextColour;\n"
      "technique Empty { }\n"
      "technique Full { pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }\n";
  GfxEffect* custom = nullptr;
  // The length leaves out the literal's closing zero byte.
  ASSERT_EQ(GfxUtil_CreateEffect(d_, source, sizeof source - 1, nullptr, nullptr, 0, nullptr, &custom, nullptr),
            kGfxOk);
  const uint32_t empty = custom->GetTechniqueByName("Empty"), full = custom->GetTechniqueByName("Full");
  ASSERT_EQ(custom->GetPassCount(empty), 0u);
  ASSERT_EQ(custom->GetPassCount(full), 1u);
  // The original is kept so that it can go back into the holder, whose pointer is overwritten on
  // the next line.
  GfxEffect* original = r_->screenEffect->Get();
  *r_->screenEffect->Out() = custom;
  // Both handles belong to the original effect and would mean nothing to the custom one, so they
  // are saved here and replaced for each step below.
  const uint32_t saved[2] = {r_->effectHandles[58], r_->effectHandles[59]};

  Sprite sprite;
  sprite.SetRect(0, 0, 10, 10);
  sprite.SetTexCoords(0, 0, 1, 1);
  struct Step {
    uint32_t technique;
    size_t draws;
  } steps[] = {{empty, 0}, {full, 1}, {empty, 0}, {full, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.technique == full ? "full" : "empty");
    // Sets both handles, so the sprite and the text draw go through the same technique in each
    // step.
    r_->effectHandles[58] = r_->effectHandles[59] = step.technique;
    size_t mark = Mark();
    sprite.Draw(r_, nullptr);
    EXPECT_EQ(DrawsSince(mark).size(), step.draws) << "sprite";
    mark = Mark();
    r_->DrawTextEx(10, 10, "A", 0, 0xFFFFFFFF);
    EXPECT_EQ(DrawsSince(mark).size(), step.draws) << "text";
  }
  uint32_t passes = 0;
  // Begin succeeds only if no earlier draw left the effect open. The End after it closes this one
  // again.
  EXPECT_EQ(custom->Begin(&passes, 7), kGfxOk) << "the effect was left begun";
  custom->End();

  r_->effectHandles[58] = saved[0];
  r_->effectHandles[59] = saved[1];
  *r_->screenEffect->Out() = original;
  // Comes after the original is back in the holder, so the renderer never points at a released
  // effect.
  custom->Release();
}

TEST_F(ScreenDrawTest, BarsAndFadeAreMadeAtStartAndDrawnThroughTheirSprites) {
  ConfigEntry entry;
  entry.bars_enabled = 1;
  // 0.875 leaves 0.125 of the screen, half of it on each side: 0.0625 * 720 = 45 and 0.0625 * 1280
  // = 80. In 16.16 it is 57344, with no rounding to blur these sizes.
  entry.horizontal_fraction = 0.875f;  // exact in 16.16
  entry.vertical_fraction = 0.875f;
  Start(entry);
  for (Sprite* bar : r_->barSprites) {
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(bar->texture, nullptr);
    EXPECT_EQ(bar->screenTransform, 0);
  }
  ASSERT_NE(r_->fadeSprite, nullptr);
  EXPECT_EQ(r_->fadeSprite->texture, r_->barSprites[0]->texture);
  EXPECT_EQ(r_->fadeSprite->screenTransform, 1);
  // Rectangles from the start: 45-pixel bars top and bottom, 80 at the sides, a fade beyond the screen.
  const SpriteVertex* top = r_->barSprites[0]->vertices;
  EXPECT_EQ(top[3].x, 1280);
  EXPECT_EQ(top[3].y, 45);
  // The far bars start at the screen size less the bar: 720 - 45 = 675 and 1280 - 80 = 1200.
  EXPECT_EQ(r_->barSprites[1]->vertices[0].y, 675);
  EXPECT_EQ(r_->barSprites[1]->vertices[3].y, 720);
  EXPECT_EQ(r_->barSprites[3]->vertices[0].x, 1200);
  EXPECT_EQ(r_->barSprites[2]->vertices[3].y, 720);
  const SpriteVertex* fade = r_->fadeSprite->vertices;
  EXPECT_EQ(fade[0].x, -100);
  EXPECT_EQ(fade[0].y, -100);
  // The fade reaches 100 pixels past each edge: 1280 + 100 = 1380 and 720 + 100 = 820.
  EXPECT_EQ(fade[3].x, 1380);
  EXPECT_EQ(fade[3].y, 820);
  EXPECT_EQ(fade[3].u, 1.0f);

  size_t mark = Mark();
  r_->DrawLoadingSprites();
  std::vector<DrawRecord> draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 4u);
  // The bottom bar is a pixel thicker and placed from the thickened size.
  EXPECT_EQ(Vertices(draws[1])[0].y, 674 - kC);
  EXPECT_EQ(Vertices(draws[1])[3].y, 720 - kC);
  EXPECT_EQ(Vertices(draws[1])[3].x, 1281 - kC);
  // The right bar gets the same extra pixel: 1280 - 81 = 1199, just as the bottom bar starts at
  // 720 - 46 = 674.
  EXPECT_EQ(Vertices(draws[3])[0].x, 1199 - kC);

  mark = Mark();
  // At 0 the top bar has no height, while the bottom one keeps its extra pixel and lies just below
  // the screen, from 720 to 721.
  r_->DrawClosingBars(0.0f);
  draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(Vertices(draws[0])[3].y, 0 - kC);  // height 0
  EXPECT_EQ(Vertices(draws[1])[0].y, 720 - kC);
  EXPECT_EQ(Vertices(draws[1])[3].y, 721 - kC);

  mark = Mark();
  r_->fadeSprite->colour = 0xFF102030;
  r_->DrawFadeSprite(0.5f);
  draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  // Only the alpha changes: 0.5 * 255 = 127.5 is cut to 127, which is 0x7F. The colour part 102030
  // stays as it was.
  EXPECT_EQ(Vertices(draws[0])[0].colour, 0x7F102030u);

  // The sprites still exist, so this shows that the setting is looked up at each draw and not only
  // at the start.
  r_->config.barsEnabled = 0;
  mark = Mark();
  r_->DrawLoadingSprites();
  EXPECT_TRUE(DrawsSince(mark).empty());

  // A sprite letting go of its texture leaves the record in the cache for the others.
  TextureRecord* shared = r_->barSprites[0]->texture;
  r_->barSprites[0]->ReleaseTexture();
  // Looks the record up by its file id, which shows that it is still registered and not just that
  // the old pointer happens to be readable.
  EXPECT_EQ(GetArchiveManager()->FindRecord(shared->file_id), shared);
  EXPECT_NE(shared->texture, nullptr);
}

TEST_F(ScreenDrawTest, TextDrawsOneBatchPerLinePlacedByItsAlignment) {
  Start();
  // The sample font: glyphs 12 wide advancing by 12 - adjustment, line height 24, first-line offset 18.
  const float advance = 12 - guest_data::kGlyphAdvanceAdjustment;
  const std::string text = Utf16("AB\nA");
  // The width is that of the widest line, here "AB" with two advances. The height is two lines of
  // 24, giving 48.
  EXPECT_EQ(r_->MeasureText(1, 1, text.c_str(), 0), 2 * advance);
  EXPECT_EQ(r_->MeasureTextHeight(text.c_str(), 0, 1, 1), 48.0f);

  struct Case {
    uint32_t flags;
    float first_left, second_left;  // pen of each line's first glyph
    float first_pen_y;
  };
  // The gap of 4 moves the second line down, but it is not part of the measured height: the bottom
  // and middle cases below shift by 48 and 24, not by 52 and 26.
  const float x = 600, y = 100, gap = 4;
  // Each line is aligned by its own width, so "AB" and "A" start at different places: right
  // alignment moves them by 2 and 1 advances, centring by 1 and one half.
  const Case cases[] = {
      {9, x, x, y + 18},
      {0x02, x - 2 * advance, x - advance, y + 18},
      {0x06, x - advance, x - advance / 2, y + 18},  // centre wins over right
      {0x10, x, x, y + 18 - 48},
      {0x30, x, x, y + 18 - 24},  // middle wins over bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const size_t mark = Mark();
    r_->DrawText(x, y, 1, 1, gap, text.c_str(), 0, 0xFF808080, 0xFFFFFFFF, c.flags);
    const std::vector<DrawRecord> draws = DrawsSince(mark);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitive, static_cast<uint32_t>(kGfxTriangleList));
    // Six vertices for each glyph, as two triangles: 12 for "AB" and 6 for "A".
    EXPECT_EQ(draws[0].vertex_count, 12u);
    EXPECT_EQ(draws[1].vertex_count, 6u);
    ASSERT_NE(draws[0].constants, nullptr);
    EXPECT_EQ(draws[0].constants->technique, "Text");
    // Vertex 2 is a glyph's top-left corner; the glyph's top lies its offset (18) above the pen.
    EXPECT_EQ(Vertices(draws[0])[2].x, c.first_left - kC);
    EXPECT_EQ(Vertices(draws[1])[2].x, c.second_left - kC);
    EXPECT_EQ(Vertices(draws[0])[2].y, c.first_pen_y - 18 - kC);
    // The second pen lies one line height and the gap further down, so 24 + 4 = 28 below the
    // first.
    EXPECT_EQ(Vertices(draws[1])[2].y, c.first_pen_y + 24 + gap - 18 - kC);
    EXPECT_EQ(Vertices(draws[0])[0].colour, 0xFF808080u);
  }
  // A line without glyphs draws nothing: an empty text, and the empty line between two newlines.
  const size_t mark = Mark();
  const size_t errors = gfx::control::Errors(d_).size();
  r_->DrawText(x, y, 1, 1, gap, "", 0, 0xFF808080, 0xFFFFFFFF, 9);
  EXPECT_TRUE(DrawsSince(mark).empty());
  EXPECT_EQ(Mark(), mark);  // not even a refused draw
  EXPECT_EQ(gfx::control::Errors(d_).size(), errors);
  // Two newlines make three lines, of which the middle one is empty, so two draws are expected.
  r_->DrawText(x, y, 1, 1, gap, "A\n\nA", 0, 0xFF808080, 0xFFFFFFFF, 9);
  EXPECT_EQ(DrawsSince(mark).size(), 2u);
}

TEST_F(ScreenDrawTest, TextColoursTintAndStatesSurviveAlignment) {
  Start();
  // This getter adds a reference, as does the one after the draw, so each is released at the end
  // if it is not null.
  GfxSurface* depth = Gfx_GetDepthStencilSurface(d_);
  Gfx_SetZEnable(d_, 1);
  Gfx_SetCullMode(d_, 6);
  // The colour that text switches to when it meets code 1. It differs from both colours passed to
  // DrawText, so the checks can tell all three apart.
  r_->SetTextOverrideColour(0xFF00FF00);
  // The text below is written as two adjacent literals because B is also a hex digit and would
  // otherwise be read as part of the \x01 escape.
  const size_t mark = Mark();
  // Centring measures each line first; the colour toggle of code 1 must still apply once.
  r_->DrawText(640, 360, 1, 1, 0, "A\x01" "B", 0, 0xFF112233, 0xFF0000FF, kTextAlignCentre);
  const std::vector<DrawRecord> draws = DrawsSince(mark);
  ASSERT_EQ(draws.size(), 1u);
  const std::vector<ScreenVertex> v = Vertices(draws[0]);
  ASSERT_EQ(v.size(), 12u);
  // Vertices 0 to 5 are A and 6 to 11 are B. If measuring the line had already toggled the colour,
  // A would carry the override.
  EXPECT_EQ(v[0].colour, 0xFF112233u);
  EXPECT_EQ(v[6].colour, 0xFF00FF00u);
  const GfxConstantValue* tint = draws[0].constants->Find("TextColour");
  ASSERT_NE(tint, nullptr);
  ASSERT_EQ(tint->floats.size(), 4u);
  // The tint is 0xFF0000FF split into four floats with red first, so element 2 is 1 and element 0
  // is 0.
  EXPECT_EQ(tint->floats[2], 1.0f);  // blue
  EXPECT_EQ(tint->floats[0], 0.0f);
  // Text is drawn with no depth surface bound. The one that was there has to be back afterwards,
  // which is checked below.
  EXPECT_EQ(draws[0].depth_stencil, nullptr);
  EXPECT_EQ(draws[0].render_states[kGfxRsZEnable], 0u);
  EXPECT_EQ(draws[0].render_states[kGfxRsViewportEnable], 0u);

  GfxSurface* after = Gfx_GetDepthStencilSurface(d_);
  EXPECT_EQ(after, depth);
  EXPECT_EQ(Gfx_GetZEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetCullMode(d_), 6u);
  EXPECT_EQ(Gfx_GetViewportEnable(d_), 1u);
  EXPECT_EQ(Gfx_GetTexture(d_, 0), nullptr);
  if (after != nullptr) Gfx_Resource_Release(after);
  if (depth != nullptr) Gfx_Resource_Release(depth);

  // Nothing to draw: no draw and no state touched.
  const size_t empty = Mark();
  r_->DrawTextEx(0, 0, "", 0, 0xFFFFFFFF);
  r_->DrawTextEx(0, 0, nullptr, 0, 0xFFFFFFFF);
  // Compares the count of all events and not only of draws, so even a state set and restored would
  // be noticed.
  EXPECT_EQ(Mark(), empty);
}

}  // namespace
