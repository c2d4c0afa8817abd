/*
 * Reads a font metrics file held in memory and passes its usable entries to a callback, recording
 * problems in the result so the caller can keep what was loaded.
 */
#include "game/render/text_renderer_font.h"

namespace {

uint32_t Word(const uint8_t* p) {
  // Assembled byte by byte, so neither alignment nor the host's byte order matters.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

FontMetricsResult ScanFontMetrics(const uint8_t* data, size_t size,
                                  const std::function<void(const FontMetricsEntry&)>& sink) {
  FontMetricsResult result{false, 0, 0};
  if (data == nullptr || size < 4) {
    result.truncatedHeader = true;
    return result;
  }
  const int32_t count = static_cast<int32_t>(Word(data));
  if (count <= 0) return result;
  // A partial last entry is not counted: 110 bytes hold (110 - 4) / 24 = 4 entries, so a count of
  // 5 reports one missing.
  const size_t held = (size - 4) / kFontMetricsEntryBytes;
  const size_t wanted = static_cast<size_t>(count);
  if (wanted > held) result.missingEntries = static_cast<uint32_t>(wanted - held);
  const size_t n = wanted < held ? wanted : held;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = data + 4 + i * kFontMetricsEntryBytes;
    const FontMetricsEntry entry{Word(p), Word(p + 4), Word(p + 8), Word(p + 12), Word(p + 16), Word(p + 20)};
    if (entry.code >= kGlyphTableSize) {
      ++result.badCodes;
      continue;
    }
    sink(entry);
  }
  return result;
}
