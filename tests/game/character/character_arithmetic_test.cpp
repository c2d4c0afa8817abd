// The whole-unit rounding of the box clipping, the saturating conversions and the game's one rand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "game/data/fixed_point.h"
#include "game/framework/game_rand.h"

namespace {

constexpr int32_t kUnit = 0x10000;

TEST(CharacterArithmeticTest, WholeUnitsAreOneTooFarForWholeNumbersOnTheirSide) {
  struct Case {
    int32_t v, low, high;
  };
  const Case cases[] = {
      {0, 0, 1},
      {kUnit, 1, 2},                          // a positive whole number: its ceiling is the unit above
      {3 * kUnit + 0x6666, 3, 4},             // 3.4
      {kUnit - 1, 0, 1},
      {-1, -1, 0},
      {-2 * kUnit, -3, -2},                   // a negative whole number: its floor is the unit below
      {-2 * kUnit + 1, -2, -1},
      {-2 * kUnit - 1, -3, -2},
      {INT32_MIN, 32767, -32768},             // wraps as the console's 32-bit subtraction did
      {INT32_MAX, 32767, -32767},             // and its addition
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloorToWholeLow(c.v), c.low) << c.v;
    EXPECT_EQ(CeilToWholeHigh(c.v), c.high) << c.v;
  }
}

TEST(CharacterArithmeticTest, FloatsTruncateTowardZeroAndSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    double v;
    int32_t expected;
  };
  const Case cases[] = {
      {1.9, 1},           {-1.9, -1},          {-0.5, 0},           {2147483520.0, 2147483520},
      {2147483648.0, INT32_MAX}, {1e20, INT32_MAX}, {inf, INT32_MAX},
      {-2147483648.0, INT32_MIN}, {-2147483904.0, INT32_MIN}, {-inf, INT32_MIN}, {nan, INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(SaturateToInt32(c.v), c.expected) << c.v;
  EXPECT_EQ(FloatToIntScaleC(-0.00001f), 0);
  EXPECT_EQ(FloatToIntScaleC(1.5f), 3 * kUnit / 2);
  EXPECT_EQ(FloatToIntScaleC(40000.0f), INT32_MAX);
  EXPECT_EQ(FloatToIntScaleC(nan), INT32_MIN);
}

TEST(CharacterArithmeticTest, TheGamesRandRepeatsFromItsSeedWithinTheRuntimesRange) {
  SeedGameRand(1);
  // 1 x 214013 + 2531011 = 2745024, whose bits 16 to 30 are 41.
  EXPECT_EQ(GameRand(), 41);
  auto draw = [](uint32_t seed) {
    SeedGameRand(seed);
    std::vector<int32_t> values;
    for (int i = 0; i < 1000; ++i) values.push_back(GameRand());
    return values;
  };
  const std::vector<int32_t> a = draw(12345);
  EXPECT_EQ(draw(12345), a);
  EXPECT_NE(draw(12346), a);
  std::set<int32_t> distinct(a.begin(), a.end());
  EXPECT_GT(distinct.size(), 900u);
  for (int32_t v : a) {
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
  }
  SeedGameRand(0xFFFFFFFF);
  for (int i = 0; i < 100000; ++i) ASSERT_LE(static_cast<uint32_t>(GameRand()), 32767u);
  SeedGameRand(1);
}

}  // namespace
