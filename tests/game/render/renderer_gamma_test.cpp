#include "game/render/renderer_gamma.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The three arrays laid end to end, as the runtime takes them.
struct Ramp {
  uint16_t e[3 * kGammaRampEntries];
};

Ramp Compute(float a, float b, float c) {
  GfxGammaRamp ramp;
  ComputeGammaRamp(&ramp, a, b, c);
  Ramp r;
  static_assert(sizeof r == sizeof ramp);
  std::memcpy(&r, &ramp, sizeof r);
  return r;
}

TEST(GammaRamp, NeutralSettingsGiveTheLinearRampInAllThreeArrays) {
  const Ramp r = Compute(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < kGammaRampEntries; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(std::abs(static_cast<int>(r.e[i]) - 257 * i), 1);
    EXPECT_EQ(r.e[kGammaRampEntries + i], r.e[i]);
    EXPECT_EQ(r.e[2 * kGammaRampEntries + i], r.e[i]);
  }
  EXPECT_EQ(r.e[0], 0);
  EXPECT_EQ(r.e[255], 65535);  // w = 1 gives trunc(kRampScale)
}

TEST(GammaRamp, GammaBrightnessAndContrastShapeTheRamp) {
  // Gamma 0.5: v = u^0.5.
  const Ramp g = Compute(0.5f, 0.0f, 0.0f);
  EXPECT_NEAR(g.e[64], std::sqrt(64.0 / 255.0) * 65535.0, 2.0);
  EXPECT_EQ(g.e[0], 0);
  EXPECT_EQ(g.e[255], 65535);
  // Negative gamma: v = 1 - (1 - u)^(1 + A).
  const Ramp n = Compute(-0.5f, 0.0f, 0.0f);
  EXPECT_NEAR(n.e[64], (1.0 - std::sqrt(1.0 - 64.0 / 255.0)) * 65535.0, 2.0);

  // Brightness 1 adds half: black becomes mid-grey, the upper half saturates.
  const Ramp b = Compute(0.0f, 1.0f, 0.0f);
  EXPECT_EQ(b.e[0], 32767);
  EXPECT_EQ(b.e[128], 65535);
  EXPECT_EQ(b.e[255], 65535);

  // Contrast 1 doubles the slope about the middle: the lowest and highest quarters clamp.
  const Ramp c = Compute(0.0f, 0.0f, 1.0f);
  EXPECT_EQ(c.e[0], 0);
  EXPECT_EQ(c.e[63], 0);
  EXPECT_EQ(c.e[192], 65535);
  EXPECT_LE(std::abs(static_cast<int>(c.e[128]) - static_cast<int>(std::trunc((2.0 * 128 / 255 - 0.5) * 65535))),
            2);
}

}  // namespace
