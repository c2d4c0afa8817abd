#pragma once
// The renderer configuration file: one entry per display mode, chosen once at start for the video mode.

#include <cstddef>
#include <cstdint>

// Sixteen words as in the file; the 16.16 words are held as floats after conversion.
struct RendererConfigEntry {
  uint32_t width;
  uint32_t height;
  uint32_t interlaced;
  uint32_t widescreen;
  uint32_t hiDef;
  float aspect;
  uint32_t barsEnabled;
  float horizontalFraction;
  float verticalFraction;
  float reserved[4];  // kept with the entry; the camera reads them
  float gammaParams[3];
};
static_assert(sizeof(RendererConfigEntry) == 64);

// The display mode the entry is chosen for, as the kernel reports it.
struct RendererVideoMode {
  uint32_t width;
  uint32_t height;
  uint32_t interlaced;
  uint32_t widescreen;
  uint32_t hiDef;
};

inline constexpr size_t kRendererConfigEntryBytes = 64;

enum class RendererConfigChoice {
  kMatched,   // an entry for exactly this mode
  kFallback,  // the last 1280 x 720 progressive widescreen high-definition entry
  kDefault,   // neither: the built-in default entry
};

struct RendererConfigResult {
  RendererConfigChoice choice;
  // Entries the count announced beyond what the file holds; non-zero means the file is malformed.
  uint32_t missingEntries;
  bool truncatedHeader;  // fewer than four bytes: no count at all
};

// (f32)(unsigned w) x kFixedScale.
float RendererConfigFixedToFloat(uint32_t word);

// Converts one 64-byte entry of the file (little-endian).
RendererConfigEntry DecodeRendererConfigEntry(const uint8_t* bytes);

// Scans the file's entries in order and fills `out`: the first entry matching the mode, else the last
// fallback entry, else the default entry. Reads only whole entries the buffer holds.
RendererConfigResult ChooseRendererConfig(const uint8_t* data, size_t size, const RendererVideoMode& mode,
                                          RendererConfigEntry* out);

// The entry used when the file has neither a match nor a fallback entry.
RendererConfigEntry DefaultRendererConfigEntry();
