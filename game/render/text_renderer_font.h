#pragma once
// The font metrics file: a u32 glyph count, then per glyph six u32 words (character code, x and y of the
// cell's top-left pixel in the font texture, width, height, vertical offset), little-endian.

#include <cstddef>
#include <cstdint>
#include <functional>

inline constexpr size_t kFontMetricsEntryBytes = 24;
inline constexpr uint32_t kGlyphTableSize = 65536;

struct FontMetricsEntry {
  uint32_t code, x, y, width, height, offset;
};

struct FontMetricsResult {
  bool truncatedHeader;     // fewer than four bytes: no count at all
  uint32_t missingEntries;  // entries the count announced beyond what the file holds
  uint32_t badCodes;        // entries whose character code lies outside the glyph table (skipped)
  bool ok() const { return !truncatedHeader && missingEntries == 0 && badCodes == 0; }
};

// Hands every whole entry with a code below 65,536 to `sink`, in file order. The count is taken as a
// signed number: 0 or a negative count holds no entry.
FontMetricsResult ScanFontMetrics(const uint8_t* data, size_t size,
                                  const std::function<void(const FontMetricsEntry&)>& sink);
