/*
 * Turns the bytes of the configuration file into the one entry that suits the current video mode.
 * ChooseRendererConfig starts from the built-in entry, decodes the file's entries one at a time
 * and stops at the first exact match, remembering a 1280 by 720 entry on the way in case none
 * comes. The result tells which of the three was used and whether the file was shorter than it
 * claimed.
 */
#include "game/render/renderer_config.h"

#include <cstring>

#include "game/framework/guest_data.h"

namespace {

// Builds the word byte by byte, so the data needs no alignment and the host's byte order does not
// matter.
uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Reduces any non-zero mode flag to 1, the value the file's entries use for a set flag.
uint32_t FlagWord(uint32_t mode_flag) { return mode_flag != 0 ? 1u : 0u; }

bool Matches(const RendererConfigEntry& e, const RendererVideoMode& mode) {
  // The entry's flag words are compared as they stand, so a word of 2 never matches.
  return e.width == mode.width && e.height == mode.height && e.interlaced == FlagWord(mode.interlaced) &&
         e.widescreen == FlagWord(mode.widescreen) && e.hiDef == FlagWord(mode.hiDef);
}

bool IsFallback(const RendererConfigEntry& e) {
  return e.width == 1280 && e.height == 720 && e.interlaced == 0 && e.widescreen == 1 && e.hiDef == 1;
}

}  // namespace

// The word is unsigned, so one with its top bit set becomes a large value, not a negative one. A
// float keeps 24 significant bits, so larger words may be rounded.
float RendererConfigFixedToFloat(uint32_t word) {
  const float value = static_cast<float>(word);
  return value * guest_data::kFixedScale;
}

RendererConfigEntry DecodeRendererConfigEntry(const uint8_t* bytes) {
  uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = Word(bytes + 4 * i);
  RendererConfigEntry e;
  e.width = w[0];
  e.height = w[1];
  e.interlaced = w[2];
  e.widescreen = w[3];
  e.hiDef = w[4];
  e.aspect = RendererConfigFixedToFloat(w[5]);
  e.barsEnabled = w[6];
  e.horizontalFraction = RendererConfigFixedToFloat(w[7]);
  e.verticalFraction = RendererConfigFixedToFloat(w[8]);
  for (int i = 0; i < 4; ++i) e.reserved[i] = RendererConfigFixedToFloat(w[9 + i]);
  for (int i = 0; i < 3; ++i) e.gammaParams[i] = RendererConfigFixedToFloat(w[13 + i]);
  return e;
}

RendererConfigEntry DefaultRendererConfigEntry() {
  RendererConfigEntry e;
  e.width = 1280;
  e.height = 720;
  e.interlaced = 0;
  e.widescreen = 1;
  e.hiDef = 1;
  e.aspect = guest_data::kDefaultConfigAspect;
  e.barsEnabled = 0;
  e.horizontalFraction = guest_data::kOne;
  e.verticalFraction = guest_data::kOne;
  for (float& r : e.reserved) r = guest_data::kZero;
  e.reserved[0] = guest_data::kOne;  // camera zoom
  e.reserved[1] = guest_data::kOne;  // field-of-view factor
  for (int i = 0; i < 3; ++i) e.gammaParams[i] = guest_data::kDefaultConfigGamma[i];
  return e;
}

RendererConfigResult ChooseRendererConfig(const uint8_t* data, size_t size, const RendererVideoMode& mode,
                                          RendererConfigEntry* out) {
  RendererConfigResult result{RendererConfigChoice::kDefault, 0, false};
  *out = DefaultRendererConfigEntry();
  // Nothing is read from the data before this check, so an empty file simply yields the default
  // entry.
  if (size < 4) {
    result.truncatedHeader = true;
    return result;
  }
  // The count is signed: 0 or a count with the top bit set reads no entry.
  const int32_t count = static_cast<int32_t>(Word(data));
  // A partial entry at the end is not counted. With 150 bytes, (150 - 4) / 64 gives 2 entries and
  // 18 bytes are ignored; a count of 3 then reports 1 missing.
  const size_t available = (size - 4) / kRendererConfigEntryBytes;
  size_t entries = 0;
  if (count > 0) {
    entries = static_cast<size_t>(count);
    if (entries > available) {
      result.missingEntries = static_cast<uint32_t>(entries - available);
      entries = available;
    }
  }
  bool have_fallback = false;
  RendererConfigEntry fallback{};
  for (size_t i = 0; i < entries; ++i) {
    const RendererConfigEntry e = DecodeRendererConfigEntry(data + 4 + i * kRendererConfigEntryBytes);
    if (Matches(e, mode)) {
      *out = e;
      result.choice = RendererConfigChoice::kMatched;
      return result;
    }
    // Later fallback entries overwrite earlier ones, so the last wins, while an exact match
    // returns at once.
    if (IsFallback(e)) {
      fallback = e;
      have_fallback = true;
    }
  }
  if (have_fallback) {
    *out = fallback;
    result.choice = RendererConfigChoice::kFallback;
  }
  return result;
}
