// The font metrics file: glyph count and entries, as the font loader scans them into its glyph table.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/render/text_renderer_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t table[kGlyphTableSize];
  size_t sunk = 0;
  const FontMetricsResult result = ScanFontMetrics(data, size, [&](const FontMetricsEntry& entry) {
    if (entry.code >= kGlyphTableSize) __builtin_trap();
    table[entry.code] = 1;  // the loader writes the table at the code's index
    ++sunk;
  });
  if (size >= 4) {
    int32_t count;
    std::memcpy(&count, data, 4);
    const size_t held = (size - 4) / kFontMetricsEntryBytes;
    if (sunk > held) __builtin_trap();
    if (count > 0 && sunk + result.badCodes + result.missingEntries != static_cast<size_t>(count)) __builtin_trap();
    if (count <= 0 && (sunk != 0 || !result.ok())) __builtin_trap();
  } else if (!result.truncatedHeader) {
    __builtin_trap();
  }
  return 0;
}
