#pragma once
// The character trail's settings file: u32 sample count, four s32 colour components, an s32 16.16
// lifetime, little-endian. A pure reader over the file's bytes.

#include <cstddef>
#include <cstdint>

inline constexpr size_t kTrailSettingsBytes = 24;
// Twelve vertices per interval of a 300-vertex array hold at most 26 samples.
inline constexpr int32_t kTrailVertexCapacity = 300;
inline constexpr uint32_t kTrailMaxSamples = kTrailVertexCapacity / 12 + 1;

struct TrailSettings {
  uint32_t sampleCount = 0;
  int32_t colour[4] = {};
  int32_t duration = 0;  // 16.16
};

// False with `error` set for a short file or a sample count of 0 or above kTrailMaxSamples.
bool ParseTrailSettings(const uint8_t* data, size_t size, TrailSettings* out, const char** error);
