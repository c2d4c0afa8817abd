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
// The sample font: space (8 wide, line height 24, offset 18) and the printable characters 33 to 126 in
// 16 x 24 cells, 12 wide, of a 256 x 256 texture, 16 to a row, whose alpha holds the glyphs' shapes.
std::vector<FontGlyph> SampleFontGlyphs();
inline constexpr uint32_t kSampleFontTextureSize = 256;
// The sample font's texture file.
archive_builder::Bytes SampleFontTexture();

// Adds the configuration file with `entries`, the effect files, the bar texture, the sample font, the
// particle files and the effect library's files to `archive`.
void AddRendererFiles(archive_builder::ArchiveBuilder& builder, const std::vector<ConfigEntry>& entries,
                      int archive = 6);

// (file name, bytes) of the bar texture and the sample font; AddScreenFiles adds only them.
std::vector<std::pair<std::string, archive_builder::Bytes>> ScreenFiles();
void AddScreenFiles(archive_builder::ArchiveBuilder& builder, int archive = 6);

}  // namespace renderer_files
