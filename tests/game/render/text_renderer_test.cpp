#include "game/render/text_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/framework/guest_data.h"
#include "game/render/texture_record.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/renderer_files.h"

namespace {

using renderer_files::FontGlyph;

constexpr float kAdjust = guest_data::kGlyphAdvanceAdjustment;
constexpr float kC = guest_data::kCentreFactor;

// Space 8 wide with line height 20 and offset 16; A 10 wide, B 12 wide, a button picture (code 5) 20 wide.
const std::vector<FontGlyph> kFont = {
    {32, 0, 0, 8, 20, 16}, {65, 0, 0, 10, 20, 16}, {66, 16, 0, 12, 20, 16}, {5, 32, 32, 20, 20, 18}};

// UTF-16 as loaded texts hold it: mark FF FE, each zero high byte stored as 2, two zero bytes at the end.
std::string Utf16(const std::string& text) {
  std::string out = "\xFF\xFE";
  for (char c : text) {
    out.push_back(c);
    out.push_back('\x02');
  }
  out.push_back('\0');
  out.push_back('\0');
  return out;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.c_str()); }

class TextRendererTest : public data_test::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    texture_.texture = Gfx_CreateTexture(256, 128, 1, 1, 0, kGfxFormatA8R8G8B8, 0, 3);
  }

  // A fresh text renderer with the font file `bytes` loaded.
  std::unique_ptr<TextRenderer> Load(const archive_builder::Bytes& bytes) {
    auto text = std::make_unique<TextRenderer>();
    MemoryStream stream(kStreamRead, static_cast<int>(bytes.size()), bytes.data());
    stream.set_source_name(guest_data::kFontMetricsFileName);
    text->LoadFont(nullptr, &stream, &texture_);
    return text;
  }

  TextureRecord texture_;
};

TEST_F(TextRendererTest, FontFileFillsTheGlyphTableAndTheSpaceMetrics) {
  std::vector<FontGlyph> font = kFont;
  font.insert(font.begin(), FontGlyph{66, 0, 0, 99, 99, 0});  // replaced by the later entry
  font.push_back(FontGlyph{67, 0, 0, 4, 4, 0xFFFFFFFFu});     // an offset of -1: every byte counts
  auto text = Load(renderer_files::FontMetricsBytes(font));
  EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
  EXPECT_EQ(text->fontCount, 1);
  EXPECT_EQ(text->spaceAdvance, 8);
  EXPECT_EQ(text->lineHeight, 20);
  EXPECT_EQ(text->baselineOffset, 16);
  const Glyph& b = text->glyphs[66];
  EXPECT_EQ(b.code, 66);
  EXPECT_EQ(b.width, 12.0f);
  EXPECT_EQ(b.u0, 16.0f / 256.0f);
  EXPECT_EQ(b.u1, 28.0f / 256.0f);
  EXPECT_EQ(b.v0, 0.0f);
  EXPECT_EQ(b.v1, 20.0f / 128.0f);
  EXPECT_EQ(text->glyphs[67].offset, -1.0f);
  EXPECT_EQ(text->glyphs[68].code, 0);
  ASSERT_NE(text->batch, nullptr);
  EXPECT_EQ(text->batch->capacity, 80);
  EXPECT_EQ(text->batch->fontTexture, &texture_);

  // A texture without size gives zero coordinates rather than a division by zero.
  Glyph g;
  Glyph::Build(&g, 65, 4, 4, 8, 8, 0, 0, 0);
  EXPECT_EQ(g.u1, 0.0f);
  EXPECT_EQ(g.width, 8.0f);
}

TEST_F(TextRendererTest, MalformedFontFilesAreFaultsThatKeepTheWholeEntries) {
  const archive_builder::Bytes good = renderer_files::FontMetricsBytes(kFont);
  archive_builder::Bytes wide_code = renderer_files::FontMetricsBytes({{70000, 0, 0, 1, 1, 0}, kFont[1]});
  struct Case {
    const char* name;
    archive_builder::Bytes bytes;
    const char* fault;  // null: none
    bool has_a;
  };
  const Case cases[] = {
      {"no count", {1, 0, 0}, "no glyph count", false},
      {"count beyond the file", renderer_files::FontMetricsBytes(kFont, 6), "exceeds the file by 2", true},
      {"cut inside an entry", archive_builder::Bytes(good.begin(), good.end() - 5), "exceeds the file by 1", true},
      {"code beyond the table", wide_code, "beyond 65535", true},
      {"negative count", renderer_files::FontMetricsBytes(kFont, 0x80000000u), nullptr, false},
      {"zero count", renderer_files::FontMetricsBytes({}, 0), nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_fault_control::ResetFaults();
    auto text = Load(c.bytes);
    if (c.fault != nullptr) {
      ExpectFault(guest_data::kFontMetricsFileName, c.fault);
    } else {
      EXPECT_EQ(data_fault_control::FaultCount(), 0) << data_fault_control::LastFault();
    }
    EXPECT_EQ(text->glyphs[65].code != 0, c.has_a);
    EXPECT_NE(text->batch, nullptr);  // the batch exists whatever the file held
    if (!c.has_a) {
      // No space entry: spaces advance by nothing and lines have no height.
      EXPECT_EQ(text->MeasureText(Bytes("  "), 0, 1, 1), 0.0f);
      EXPECT_EQ(text->MeasureTextHeight(Bytes("\n"), 0, 1, 1), 0.0f);
    }
  }
}

TEST_F(TextRendererTest, LinesLayOutToTheirWidthAndStopAtTheirNewline) {
  auto text = Load(renderer_files::FontMetricsBytes(kFont));
  GlyphBatch& batch = *text->batch;

  const std::string empty;
  const uint8_t* p = Bytes(empty);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 0, 0xFFFFFFFF, 0, 0, 1, 1), 0.0f);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(batch.count, 0);

  const std::string two_lines = "A\nB";
  p = Bytes(two_lines);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 0, 0xFFFFFFFF, 0, 0, 1, 1), 10.0f - kAdjust);
  EXPECT_EQ(p, Bytes(two_lines) + 2);
  EXPECT_EQ(batch.count, 1);

  // A space advances by its own width without the adjustment; Z has no glyph and lays out as A.
  const std::string spaced = "A BZ";
  p = Bytes(spaced);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 0, 0xFFFFFFFF, 10, 0, 2, 1),
            (10 - kAdjust) * 2 + 8 * 2 + (12 - kAdjust) * 2 + (10 - kAdjust) * 2);
  EXPECT_EQ(batch.count, 3);
  EXPECT_EQ(batch.vertices[2 * 6 + 1].u, text->glyphs[65].u1);
  // Every code finds its own entry: the button picture of code 5 (odd, below 32) lays out 20 wide.
  const std::string button = "\x05";
  p = Bytes(button);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 0, 0xFFFFFFFF, 0, 0, 1, 1), 20 - kAdjust);

  // A line longer than the batch is measured in full and drawn to capacity.
  const std::string long_line(100, 'A');
  p = Bytes(long_line);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 0, 0xFFFFFFFF, 0, 0, 1, 1), 100 * (10 - kAdjust));
  EXPECT_EQ(batch.count, 80);

  // A font index beyond the one slot lays out nothing.
  p = Bytes(two_lines);
  EXPECT_EQ(text->LayoutLine(&batch, &p, 1, 0xFFFFFFFF, 0, 0, 1, 1), 0.0f);
  EXPECT_EQ(batch.count, 0);
}

TEST_F(TextRendererTest, CodeOneSwitchesToTheOverrideColourAcrossLines) {
  auto text = Load(renderer_files::FontMetricsBytes(kFont));
  {
    // Before the renderer gives one, the override colour is 0.
    const std::string toggled = "\x01" "A";
    const uint8_t* p = Bytes(toggled);
    text->LayoutLine(text->batch, &p, 0, 0xFF112233, 0, 0, 1, 1);
    ASSERT_EQ(text->batch->count, 1);
    EXPECT_EQ(text->batch->vertices[0].colour, 0u);
    text->colourOverride = 0;
  }
  text->overrideColour = 0xFF00FF00;
  const std::string s = "A\x01" "B\nB\x01" "A";
  const uint8_t* p = Bytes(s);
  GlyphBatch& batch = *text->batch;
  text->LayoutLine(&batch, &p, 0, 0xFF112233, 0, 0, 1, 1);
  ASSERT_EQ(batch.count, 2);
  EXPECT_EQ(batch.vertices[0].colour, 0xFF112233u);
  EXPECT_EQ(batch.vertices[6].colour, 0xFF00FF00u);
  text->LayoutLine(&batch, &p, 0, 0xFF112233, 0, 0, 1, 1);
  ASSERT_EQ(batch.count, 2);
  EXPECT_EQ(batch.vertices[0].colour, 0xFF00FF00u);
  EXPECT_EQ(batch.vertices[6].colour, 0xFF112233u);
  EXPECT_EQ(p, nullptr);
}

TEST_F(TextRendererTest, GlyphQuadsSitAboveThePenAndButtonsAreWhite) {
  auto text = Load(renderer_files::FontMetricsBytes(kFont));
  GlyphBatch& batch = *text->batch;
  batch.Clear();
  batch.AddGlyph(100, 50, 2, 0.5f, 0x80123456, text->glyphs[65]);
  // Corners A (left, bottom), B (right, top), C (left, top), A, D (right, bottom), B.
  const ScreenVertex* v = batch.vertices;
  const float left = 100 - kC, right = 120 - kC, top = 50 - 8 - kC, bottom = 50 - 8 + 10 - kC;
  const float xs[6] = {left, right, left, left, right, right};
  const float ys[6] = {bottom, top, top, bottom, bottom, top};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
    EXPECT_EQ(v[i].colour, 0x80123456u);
    EXPECT_EQ(v[i].mode, guest_data::kRestValue);
    EXPECT_EQ(v[i].w, guest_data::kUnitValue);
  }
  EXPECT_EQ(v[0].v, text->glyphs[65].v1);
  EXPECT_EQ(v[1].u, text->glyphs[65].u1);

  batch.AddGlyph(0, 0, 1, 1, 0x80123456, text->glyphs[5]);
  EXPECT_EQ(v[6].colour, 0x80FFFFFFu);
  EXPECT_EQ(v[6].mode, guest_data::kUnitValue);
}

TEST_F(TextRendererTest, MeasuresWidestLineAndLineCountInBothWidths) {
  auto text = Load(renderer_files::FontMetricsBytes(kFont));
  text->lineHeight = 20;
  EXPECT_EQ(text->MeasureTextHeight("A\nB\nA", 0, 1, 0.5f), 30.0f);
  EXPECT_EQ(text->MeasureTextHeight("", 0, 1, 1), 20.0f);

  const float ab = (10 - kAdjust) + (12 - kAdjust);
  const float a_a = (10 - kAdjust) * 2 + 8;
  const std::string wide = Utf16("AB\nA A");
  EXPECT_EQ(text->MeasureText(wide.c_str(), 0, 1, 1), a_a);
  EXPECT_EQ(text->MeasureText(Utf16("AB").c_str(), 0, 2, 1), ab * 2);
  EXPECT_EQ(text->MeasureTextHeight(wide.c_str(), 0, 1, 1), 40.0f);
  EXPECT_EQ(text->MeasureText(nullptr, 0, 1, 1), 0.0f);
  EXPECT_EQ(text->wideText, 0);
}

}  // namespace
