/*
 * Turns a text into textured quads and draws them one line at a time. LoadFont fills the glyph
 * table from the metrics stream and creates the single batch that DrawText reuses for each line.
 * LayoutLine walks the characters with a pen and queues glyphs when it is given a batch; without
 * one it only measures, which is how horizontal alignment and MeasureText get their widths. The
 * colour toggle and the wide-text flag live in the object between LayoutLine calls, so its callers
 * set the flag before the first line and reset or restore the toggle.
 */
#include "game/render/text_renderer.h"

#include <cstring>

#include "game/data/data_support.h"
#include "game/data/memory_stream.h"
#include "game/framework/game_operator_new.h"
#include "game/framework/guest_data.h"
#include "game/framework/text_cursor.h"
#include "game/render/effect.h"
#include "game/render/renderer.h"
#include "game/render/texture_record.h"

namespace {

// The limit applies to each line: AddGlyph drops the 81st glyph, though the pen and the returned
// width still count it. Spaces take no place. The array needs 80 x 6 x 32 = 15,360 bytes.
constexpr int32_t kBatchCapacity = 80;
constexpr uint32_t kVerticesPerGlyph = 6;
constexpr uint32_t kCullMode2D = 2;
constexpr int kTextTechniqueHandle = 58;

}  // namespace

void Glyph::Build(Glyph* out, int32_t code, int32_t x, int32_t y, int32_t width, int32_t height, int32_t offset,
                  int32_t texture_width, int32_t texture_height) {
  using guest_data::kUnitValue;
  // A cell at x = 64 and 32 pixels wide in a 256-pixel sheet gets u0 = 64/256 = 0.25 and u1 =
  // 96/256 = 0.375.
  const float ru = texture_width != 0 ? kUnitValue / static_cast<float>(texture_width) : 0.0f;
  const float rv = texture_height != 0 ? kUnitValue / static_cast<float>(texture_height) : 0.0f;
  const auto sum = [](int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  };
  out->code = code;
  out->width = static_cast<float>(width);
  out->height = static_cast<float>(height);
  out->u0 = static_cast<float>(x) * ru;
  out->v0 = static_cast<float>(y) * rv;
  out->u1 = static_cast<float>(sum(x, width)) * ru;
  out->v1 = static_cast<float>(sum(y, height)) * rv;
  out->offset = static_cast<float>(offset);
}

// Releases only what Init took: the declaration reference and the vertex array. The font texture
// belongs to the TextRenderer, which releases it itself.
GlyphBatch::~GlyphBatch() {
  if (declaration != nullptr) Gfx_Resource_Release(declaration);
  declaration = nullptr;
  GameOperatorDelete(vertices);
  vertices = nullptr;
}

bool GlyphBatch::Init(int32_t batch_capacity, TextureRecord* font_texture, GfxVertexDeclaration* vertex_declaration) {
  fontTexture = font_texture;
  declaration = vertex_declaration;
  // Taken before the size checks, so a failed Init still holds the reference until the destructor
  // releases it, as happens when LoadFont deletes the batch.
  if (declaration != nullptr) Gfx_Resource_AddRef(declaration);
  capacity = batch_capacity;
  count = 0;
  // Computed in 64 bits so the product cannot wrap before the comparison: 30,000,000 glyphs x 192
  // bytes is 5,760,000,000, beyond 32 bits.
  const uint64_t bytes = static_cast<uint64_t>(batch_capacity < 0 ? 0 : batch_capacity) * kVerticesPerGlyph *
                         sizeof(ScreenVertex);
  if (batch_capacity < 0 || bytes > UINT32_MAX) {
    // Zero capacity makes AddGlyph drop whatever it is given, so a failed batch stays empty.
    capacity = 0;
    return false;
  }
  vertices = static_cast<ScreenVertex*>(GameOperatorNew(static_cast<size_t>(bytes)));
  if (vertices == nullptr) {
    capacity = 0;
    return false;
  }
  return true;
}

void GlyphBatch::AddGlyph(float x, float y, float scale_x, float scale_y, uint32_t colour, const Glyph& glyph) {
  using namespace guest_data;
  if (count >= capacity || vertices == nullptr) return;
  // Button pictures (codes below 32) keep their own colours: white with the text's alpha.
  const bool button = glyph.code < 32;
  const uint32_t c = button ? colour | 0x00FFFFFF : colour;
  const float mode = button ? kUnitValue : kRestValue;
  const float k = kCentreFactor;
  const float left = x - k;
  const float right = x + glyph.width * scale_x - k;
  // The offset lifts the whole cell, not only its top. With y = 50, offset 3, height 10 and scale
  // 2, raised is 44 and the bottom edge 64, both before the shift by k.
  const float raised = y - glyph.offset * scale_y;
  const float top = raised - k;
  const float bottom = raised + glyph.height * scale_y - k;
  const ScreenVertex a{left, bottom, kScreenDepth, kUnitValue, c, glyph.u0, glyph.v1, mode};
  const ScreenVertex b{right, top, kScreenDepth, kUnitValue, c, glyph.u1, glyph.v0, mode};
  const ScreenVertex cc{left, top, kScreenDepth, kUnitValue, c, glyph.u0, glyph.v0, mode};
  const ScreenVertex d{right, bottom, kScreenDepth, kUnitValue, c, glyph.u1, glyph.v1, mode};
  ScreenVertex* out = vertices + static_cast<size_t>(count) * kVerticesPerGlyph;
  // Separate glyphs share one draw call as a triangle list, hence six vertices for four corners.
  // The two triangles meet along the diagonal from a to b and have the same winding, so culling
  // treats them alike.
  out[0] = a;
  out[1] = b;
  out[2] = cc;
  out[3] = a;
  out[4] = d;
  out[5] = b;
  ++count;
}

// The glyphs stay queued afterwards; LayoutLine clears the batch when it starts the next line.
void GlyphBatch::Draw(Renderer* renderer) {
  if (count <= 0 || renderer == nullptr || renderer->mainDevice == nullptr || renderer->screenEffect == nullptr)
    return;
  GfxDevice* d = renderer->mainDevice;
  Effect* effect = renderer->screenEffect;

  Gfx_SetVertexDeclaration(d, declaration);
  const uint32_t hiz = Gfx_GetHiZEnable(d);
  const uint32_t hiz_write = Gfx_GetHiZWriteEnable(d);
  const uint32_t z_write = Gfx_GetZWriteEnable(d);
  const uint32_t z_enable = Gfx_GetZEnable(d);
  Gfx_SetHiZEnable(d, 0);
  Gfx_SetHiZWriteEnable(d, 0);
  Gfx_SetZWriteEnable(d, 0);
  Gfx_SetZEnable(d, 0);
  const uint32_t cull = Gfx_GetCullMode(d);
  Gfx_SetCullMode(d, kCullMode2D);
  // The getter hands out a reference, which is released below once the surface is bound again.
  // Null means none was bound and there is nothing to restore.
  GfxSurface* depth_surface = Gfx_GetDepthStencilSurface(d);
  Gfx_SetDepthStencilSurface(d, nullptr);
  Gfx_SetViewportEnable(d, 0);

  const uint32_t texture_parameter = effect->GetParameterByName(0, guest_data::kScreenTextureParameterName);
  const uint32_t matrix_parameter = effect->GetParameterByName(0, guest_data::kScreenMatrixParameterName);
  effect->SetTexture(texture_parameter, fontTexture != nullptr ? fontTexture->texture : nullptr);
  effect->SetMatrix(matrix_parameter, &renderer->screenMatrix);
  effect->SetTechnique(renderer->GetHandle(kTextTechniqueHandle));
  DrawScreenPasses(effect, d, kGfxTriangleList, kVerticesPerGlyph * static_cast<uint32_t>(count), vertices);

  effect->SetTexture(texture_parameter, nullptr);
  Gfx_SetTexture(d, 0, nullptr);
  Gfx_SetViewportEnable(d, 1);
  Gfx_SetHiZEnable(d, hiz);
  Gfx_SetHiZWriteEnable(d, hiz_write);
  Gfx_SetZWriteEnable(d, z_write);
  Gfx_SetZEnable(d, z_enable);
  if (depth_surface != nullptr) {
    Gfx_SetDepthStencilSurface(d, depth_surface);
    Gfx_Resource_Release(depth_surface);
  }
  Gfx_SetCullMode(d, cull);
}

TextRenderer::TextRenderer()
    : fontTexture(nullptr), spaceAdvance(0), lineHeight(0), baselineOffset(0), fontCount(0), batch(nullptr),
      colourOverride(0), overrideColour(0), wideText(0) {
  // A zero code marks a slot as empty, which LayoutLine tests for its fallback. The table takes
  // 65,536 x 32 bytes = 2 MiB inside the object, too much for a typical thread stack.
  std::memset(glyphs, 0, sizeof glyphs);
}

TextRenderer::~TextRenderer() {
  GameDelete(batch);
  batch = nullptr;
  // Not forced: the font texture stays in the texture cache for the run.
  if (fontTexture != nullptr) ReleaseTexture(fontTexture, 0);
}

void TextRenderer::LoadFont(Renderer* renderer, MemoryStream* metrics, TextureRecord* font_texture) {
  const char* name = metrics != nullptr ? metrics->source_name() : guest_data::kFontMetricsFileName;
  // The object holds one font; a second load would write past its only slot.
  if (fontCount >= 1) {
    QuitOnDataFault(name, "a second font cannot be loaded");
    return;
  }
  fontTexture = font_texture;
  lineHeight = 0;
  baselineOffset = 0;

  const int32_t texture_width = static_cast<int32_t>(Texture::GetWidth(font_texture));
  const int32_t texture_height = static_cast<int32_t>(Texture::GetHeight(font_texture));
  // Without a stream, or with one already read to its end, data stays null and size 0, which the
  // scan reports as a truncated header.
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (metrics != nullptr && metrics->size() > metrics->Tell()) {
    data = metrics->buffer() + metrics->Tell();
    size = static_cast<size_t>(metrics->size() - metrics->Tell());
  }
  // The scan passes on only codes below the table size, so the index stays in range. If a code
  // occurs twice, the later entry replaces the earlier one.
  const FontMetricsResult result = ScanFontMetrics(data, size, [&](const FontMetricsEntry& e) {
    Glyph::Build(&glyphs[e.code], static_cast<int32_t>(e.code), static_cast<int32_t>(e.x), static_cast<int32_t>(e.y),
                 static_cast<int32_t>(e.width), static_cast<int32_t>(e.height), static_cast<int32_t>(e.offset),
                 texture_width, texture_height);
    // The space's cell supplies the line metrics for the whole font. Without an entry for code 32
    // they stay 0, and lines are then set apart by line_spacing alone.
    if (e.code == 32) {
      spaceAdvance = static_cast<int32_t>(e.width);
      lineHeight = static_cast<int32_t>(e.height);
      baselineOffset = static_cast<int32_t>(e.offset);
    }
  });

  batch = GameNew<GlyphBatch>();
  // If the batch cannot be created, texts can still be measured but DrawText draws nothing.
  if (batch != nullptr && !batch->Init(kBatchCapacity, font_texture, renderer != nullptr ? renderer->vertexDeclarations[0] : nullptr)) {
    GameDelete(batch);
    batch = nullptr;
  }
  fontCount = 1;

  // Checked after loading, so the usable glyphs are already in place. Only the first matching
  // problem is reported, even if entries are missing and codes are bad as well.
  if (result.truncatedHeader) {
    QuitOnDataFault(name, "%zu bytes: no glyph count", size);
  } else if (result.missingEntries != 0) {
    QuitOnDataFault(name, "the glyph count exceeds the file by %u entries", result.missingEntries);
  } else if (result.badCodes != 0) {
    QuitOnDataFault(name, "%u glyphs have a character code beyond 65535", result.badCodes);
  }
}

float TextRenderer::LayoutLine(GlyphBatch* line_batch, const uint8_t** text, int32_t font, uint32_t colour, float x,
                               float y, float scale_x, float scale_y) {
  if (line_batch != nullptr) line_batch->Clear();
  float pen = x;
  if (text == nullptr || *text == nullptr || !IsFont(font)) {
    // The callers loop until the line pointer is null, so leaving it unchanged here would keep
    // them looping.
    if (text != nullptr) *text = nullptr;
    return 0.0f;
  }
  TextCursor cursor;
  cursor.Init(*text, wideText != 0);
  for (int c = cursor.GetChar(); c != 0; c = cursor.GetChar()) {
    if (c == 32) {
      pen = pen + static_cast<float>(spaceAdvance) * scale_x;
    } else if (c == 10) {
      // Steps past the newline first, so the next line begins after it. A text that ends in a
      // newline therefore yields one more, empty line.
      cursor.Advance();
      *text = cursor.text + cursor.position;
      return pen - x;
    } else if (c == 1) {
      // Works as a switch: one code 1 turns the override colour on and the next turns it off. A
      // run left on continues into the following line.
      colourOverride ^= 1;
    } else {
      const Glyph* glyph = &glyphs[static_cast<uint32_t>(c) & (kGlyphTableSize - 1)];
      // A character the font lacks is shown as code 65, the letter A.
      if (glyph->code == 0) glyph = &glyphs[65];
      if (line_batch != nullptr)
        line_batch->AddGlyph(pen, y, scale_x, scale_y, colourOverride != 0 ? overrideColour : colour, *glyph);
      // The adjustment is subtracted before scaling, so it scales with the text. Spaces advance
      // without it.
      pen = pen + (glyph->width - guest_data::kGlyphAdvanceAdjustment) * scale_x;
    }
    cursor.Advance();
  }
  *text = nullptr;
  return pen - x;
}

void TextRenderer::DrawText(Renderer* renderer, float x, float y, float scale_x, float scale_y, float line_spacing,
                            const void* text, int32_t font, uint32_t colour, uint32_t second_colour, uint32_t flags) {
  using guest_data::kTextCentreFactor;
  if (text == nullptr || !IsFont(font)) return;
  colourOverride = 0;
  wideText = HasUtf16Bom(text) ? 1 : 0;

  // AddGlyph subtracts each glyph's own offset, so the font's offset is added here first. With y =
  // 100, scale 1 and offset 12, the pen is at 112 and a glyph of offset 12 has its top back at
  // 100.
  float line_y = y + static_cast<float>(baselineOffset) * scale_y;
  if ((flags & kTextAlignMiddle) != 0) {
    line_y = line_y - MeasureTextHeight(text, font, scale_x, scale_y) * kTextCentreFactor;
  } else if ((flags & kTextAlignBottom) != 0) {
    line_y = line_y - MeasureTextHeight(text, font, scale_x, scale_y);
  }
  if (renderer != nullptr) renderer->SetTextColour(second_colour);

  const uint8_t* line = static_cast<const uint8_t*>(text);
  while (line != nullptr) {
    float line_x = x;
    if ((flags & (kTextAlignCentre | kTextAlignRight)) != 0) {
      // Measured from a copy so the line is not consumed; the colour toggle the measuring flips is put
      // back, or a code 1 would colour this line as if it had been read twice.
      const uint8_t* copy = line;
      const uint8_t toggle = colourOverride;
      const float width = LayoutLine(nullptr, &copy, font, colour, 0.0f, 0.0f, scale_x, scale_y);
      colourOverride = toggle;
      line_x = (flags & kTextAlignCentre) != 0 ? x - width * kTextCentreFactor : x - width;
    }
    // Moves line on to the next line, or to null after the last, which ends the loop.
    LayoutLine(batch, &line, font, colour, line_x, line_y, scale_x, scale_y);
    if (batch != nullptr) batch->Draw(renderer);
    // A line height of 30 at scale 0.5 with a spacing of 4 moves the pen down 19; the spacing
    // itself is not scaled.
    line_y = line_y + static_cast<float>(lineHeight) * scale_y + line_spacing;
  }
  colourOverride = 0;
  wideText = 0;
}

float TextRenderer::MeasureText(const void* text, int32_t font, float scale_x, float scale_y) {
  float widest = guest_data::kZero;
  if (text == nullptr || !IsFont(font)) return widest;
  const uint8_t toggle = colourOverride;
  // The flag is shared with DrawText and cleared at the end, so this must not be called between
  // the lines of a text being drawn.
  wideText = HasUtf16Bom(text) ? 1 : 0;
  const uint8_t* line = static_cast<const uint8_t*>(text);
  while (line != nullptr) {
    const float width = LayoutLine(nullptr, &line, font, 0, 0.0f, 0.0f, scale_x, scale_y);
    if (width > widest) widest = width;
  }
  wideText = 0;
  colourOverride = toggle;
  return widest;
}

float TextRenderer::MeasureTextHeight(const void* text, int32_t font, float, float scale_y) {
  if (text == nullptr || !IsFont(font)) return 0.0f;
  // An empty text counts as one line, and a trailing newline adds one, matching the lines DrawText
  // steps through.
  int32_t lines = 1;
  TextCursor cursor;
  cursor.Init(text, false);
  for (int c = cursor.GetChar(); c != 0; c = cursor.GetChar()) {
    if (c == 10) ++lines;
    cursor.Advance();
  }
  // Multiplied as unsigned so that an extreme product wraps instead of being undefined.
  const int32_t pixels = static_cast<int32_t>(static_cast<uint32_t>(lines) * static_cast<uint32_t>(lineHeight));
  return static_cast<float>(pixels) * scale_y;
}
