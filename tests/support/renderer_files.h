#pragma once
// The renderer's game files for fixtures and the sample game: the renderer configuration file, the six
// effect files with the include they share, the bar texture and the font (texture and metrics); the
// particle and effect-library files come from particle_files.h.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace renderer_files {

// One configuration entry; the 16.16 words are given as floats.
struct ConfigEntry {
  uint32_t width = 1280, height = 720, interlaced = 0, widescreen = 1, hi_def = 1;
  float aspect = 16.0f / 9.0f;
  uint32_t bars_enabled = 0;
  float horizontal_fraction = 1.0f, vertical_fraction = 1.0f;
  float reserved[4] = {1.0f, 1.0f, 0.0f, 0.0f};
  float gamma[3] = {0.0f, 0.0f, 0.0f};
};

uint32_t ToFixed(float value);
archive_builder::Bytes ConfigBytes(const std::vector<ConfigEntry>& entries);

// (file name, text) of the effect files and their shared include.
std::vector<std::pair<std::string, std::string>> EffectFiles();

// An uncompressed A8R8G8B8 texture file of w x h texels, each with the bytes of `argb`.
archive_builder::Bytes PlainDds(uint32_t width, uint32_t height, uint32_t argb);
// The same of `texels`, row by row, top first.
archive_builder::Bytes ArgbDds(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);

// One entry of the font metrics file.
struct FontGlyph {
  uint32_t code, x, y, width, height, offset;
};
// The metrics file; `count` replaces the glyph count word when given (for malformed files).
archive_builder::Bytes FontMetricsBytes(const std::vector<FontGlyph>& glyphs, int64_t count = -1);
// A font of Dear ImGui's built-in glyphs drawn at `pixels`: space and the printable characters 33 to 126
// in cells of a square texture, 16 to a row, each `width` wide with its baseline `baseline` below the
// cell's top, the texels' alpha holding the shapes. With `pips`, the HUD's health pictures follow them in
// colour (codes 18 and 19 the player's full and empty heart, 20 and 21 the other character's), each
// `pip_size` square.
struct FontStyle {
  float pixels = 20.0f;
  uint32_t cell_width = 16, cell_height = 24, width = 12, space_width = 8, baseline = 18;
  uint32_t texture_size = 256;
  bool pips = false;
  uint32_t pip_size = 24;
  // The Latin-1 characters 160 to 255 (the accented letters of the other languages' texts) in the cells
  // after the ASCII ones.
  bool accents = false;
};
// The sample font: the default style (line height 24, glyphs 12 wide in 16 x 24 cells of a 256 x 256
// texture, space 8 wide), no pips.
std::vector<FontGlyph> SampleFontGlyphs(const FontStyle& style = {});
inline constexpr uint32_t kSampleFontTextureSize = 256;
// The sample font's texture file.
archive_builder::Bytes SampleFontTexture(const FontStyle& style = {});

// Adds the configuration file with `entries`, the effect files, the bar texture, the sample font, the
// particle files and the effect library's files to `archive`.
void AddRendererFiles(archive_builder::ArchiveBuilder& builder, const std::vector<ConfigEntry>& entries,
                      int archive = 6);

// (file name, bytes) of the bar texture and the sample font; AddScreenFiles adds only them.
std::vector<std::pair<std::string, archive_builder::Bytes>> ScreenFiles();
void AddScreenFiles(archive_builder::ArchiveBuilder& builder, int archive = 6);

}  // namespace renderer_files
