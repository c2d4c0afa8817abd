/*
 * Builds the 256-entry display ramp from three parameters. Each step is stretched about kBarScale
 * for contrast, bent by a power curve for gamma, shifted for brightness, then clamped and scaled
 * to a 16-bit entry.
 */
#include "game/render/renderer_gamma.h"

#include <cmath>

#include "game/data/fixed_point.h"
#include "game/framework/guest_data.h"

namespace {

// Not-a-number passes through unclamped, as the comparisons leave it.
float Clamp01(float x) {
  if (x < guest_data::kZero) return guest_data::kZero;
  if (x > guest_data::kOne) return guest_data::kOne;
  return x;
}

}  // namespace

void ComputeGammaRamp(GfxGammaRamp* ramp, float a, float b, float c) {
  using namespace guest_data;
  // A c of 0 gives a factor of 1, which leaves the contrast unchanged.
  const float p = static_cast<float>(std::pow(kGammaBase, static_cast<double>(c)));
  const float d = kBarScale * b;
  for (int i = 0; i < kGammaRampEntries; ++i) {
    const float t = std::fma(static_cast<float>(i), kColourScale, -kBarScale);
    const float u = Clamp01(std::fma(t, p, kBarScale));
    float v;
    // Positive a lifts the curve: a = 0.5 turns u = 0.25 into 0.5. Otherwise the mirrored curve
    // lowers it: a = -0.5 gives 1 - sqrt(0.75), about 0.13, and a = 0 changes nothing.
    if (a > kZero) {
      const float exponent = kOne - a;
      v = static_cast<float>(std::pow(static_cast<double>(u), static_cast<double>(exponent)));
    } else {
      const float base = kOne - u;
      const float exponent = kOne + a;
      v = kOne - static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
    }
    const float w = Clamp01(v + d);
    const float scaled = w * kRampScale;
    const uint16_t entry = static_cast<uint16_t>(static_cast<uint32_t>(SaturateToInt32(scaled)) & 0xFFFF);
    ramp->red[i] = entry;
    ramp->green[i] = entry;
    ramp->blue[i] = entry;
  }
}
