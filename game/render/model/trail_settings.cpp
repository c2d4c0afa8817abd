/*
 * Decodes the trail settings from raw bytes and checks them before handing anything over. Values
 * are gathered in a local copy, so a failed parse leaves the caller's settings untouched.
 */
#include "game/render/model/trail_settings.h"

namespace {

// Assembling single bytes works for any alignment and host byte order.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

bool ParseTrailSettings(const uint8_t* data, size_t size, TrailSettings* out, const char** error) {
  if (data == nullptr || size < kTrailSettingsBytes) {
    *error = "the file is shorter than its 24 bytes";
    return false;
  }
  TrailSettings s;
  s.sampleCount = ReadU32(data);
  for (int i = 0; i < 4; ++i) s.colour[i] = static_cast<int32_t>(ReadU32(data + 4 + 4 * i));
  s.duration = static_cast<int32_t>(ReadU32(data + 20));
  if (s.sampleCount == 0) {
    *error = "the sample count is 0";
    return false;
  }
  // 26 samples make 25 intervals, and 25 x 12 fills the 300 vertices exactly; 27 would need 312.
  if (s.sampleCount > kTrailMaxSamples) {
    *error = "the sample count is above the 26 the trail's vertices hold";
    return false;
  }
  *out = s;
  return true;
}
