#pragma once
// Every on-screen text of the game, drawn from one bitmap font: a font texture and a metrics file that
// places each character's cell in it. Texts are 8-bit strings, or UTF-16 after a byte-order mark. A text
// is laid out line by line into a batch of glyph quads, one draw per line.

#include <cstdint>

#include "game/render/sprite.h"
#include "game/render/text_renderer_font.h"

class MemoryStream;
class Renderer;
struct TextureRecord;

// Alignment flags of TextRenderer::DrawText; 0x04 wins over 0x02 and 0x20 over 0x10. Other bits (0x01 and
// 0x08 of the default 9) leave the plain left and top placement.
enum : uint32_t {
  kTextAlignRight = 0x02,
  kTextAlignCentre = 0x04,
  kTextAlignBottom = 0x10,
  kTextAlignMiddle = 0x20,
};

struct Glyph {
  // Texture coordinates from the cell in pixels over the texture's size (0 for a texture without size).
  static void Build(Glyph* out, int32_t code, int32_t x, int32_t y, int32_t width, int32_t height, int32_t offset,
                    int32_t texture_width, int32_t texture_height);

  int32_t code;  // 0: no glyph for this slot
  float width;   // also the advance
  float height;
  float u0, v0, u1, v1;
  float offset;  // the glyph's top lies offset x vertical scale above the pen
};

class GlyphBatch {
 public:
  GlyphBatch() = default;
  GlyphBatch(const GlyphBatch&) = delete;
  GlyphBatch& operator=(const GlyphBatch&) = delete;
  ~GlyphBatch();

  // Holds a reference on the declaration; false when the vertex array (capacity x 6 vertices) cannot be
  // allocated or its size does not fit 32 bits.
  bool Init(int32_t capacity, TextureRecord* font_texture, GfxVertexDeclaration* declaration);
  void Clear() { count = 0; }
  // Appends one glyph quad (two triangles) at the pen (x, y); a full batch drops it.
  void AddGlyph(float x, float y, float scale_x, float scale_y, uint32_t colour, const Glyph& glyph);
  // Draws the queued glyphs through the screen effect with the 2D states saved and restored around them;
  // an empty batch changes nothing.
  void Draw(Renderer* renderer);

  TextureRecord* fontTexture = nullptr;
  GfxVertexDeclaration* declaration = nullptr;
  ScreenVertex* vertices = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
};

class TextRenderer {
 public:
  TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;
  ~TextRenderer();

  // Loads the font (index 0, the only slot) from the metrics stream, with `font_texture` as its glyph
  // sheet. A malformed file is a data fault; its whole entries with valid codes are still loaded.
  void LoadFont(Renderer* renderer, MemoryStream* metrics, TextureRecord* font_texture);

  // Lays out the line at *text from the pen (x, y), adding its glyphs to `batch` when one is given. On return
  // *text is the first character of the next line, or null at the end of the text. Returns the line's width.
  float LayoutLine(GlyphBatch* batch, const uint8_t** text, int32_t font, uint32_t colour, float x, float y,
                   float scale_x, float scale_y);
  void DrawText(Renderer* renderer, float x, float y, float scale_x, float scale_y, float line_spacing,
                const void* text, int32_t font, uint32_t colour, uint32_t second_colour, uint32_t flags);
  // Width of the widest line; 0 for a null text.
  float MeasureText(const void* text, int32_t font, float scale_x, float scale_y);
  // (1 + newlines) x line height x vertical scale.
  float MeasureTextHeight(const void* text, int32_t font, float scale_x, float scale_y);

  TextureRecord* fontTexture;
  Glyph glyphs[kGlyphTableSize];
  int32_t spaceAdvance;
  int32_t lineHeight;
  int32_t baselineOffset;
  int32_t fontCount;
  GlyphBatch* batch;
  uint8_t colourOverride;  // flipped by character 1; glyphs then take overrideColour
  uint32_t overrideColour;
  uint8_t wideText;  // the text being laid out is UTF-16, also on lines after the first

 private:
  static bool IsFont(int32_t font) { return font == 0; }
};
