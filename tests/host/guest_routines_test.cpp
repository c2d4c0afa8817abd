#include "host/guest_routines.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>

namespace host {
namespace {

using quor::ppc::PPCVector;

// Guest element i is host lane 3 - i.
PPCVector Guest(uint32_t e0, uint32_t e1, uint32_t e2, uint32_t e3) {
  PPCVector v{};
  v.u32[3] = e0;
  v.u32[2] = e1;
  v.u32[1] = e2;
  v.u32[0] = e3;
  return v;
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
uint32_t Three(uint32_t k) { return 0x40400000 + k; }  // 3.0 + k * 2^-22

class MxcsrRestore : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = _mm_getcsr(); }
  void TearDown() override { _mm_setcsr(saved_); }
  uint32_t saved_ = 0;
};

TEST_F(MxcsrRestore, SetFlushDenormalsSetsOrClearsBothBits) {
  struct Case {
    uint32_t copy;
    bool flush;
    uint32_t expected;
  } cases[] = {
      {0x1F80, true, 0x9FC0},   {0x1F80 | 0x8000, true, 0x9FC0}, {0x1F80 | 0x0040, true, 0x9FC0},
      {0x9FC0, false, 0x1F80},  {0x1F80 | 0x0040, false, 0x1F80}, {0x1F80 | 0x8000, false, 0x1F80},
  };
  for (const Case& c : cases) {
    uint32_t copy = c.copy;
    _mm_setcsr(c.copy);
    SetFlushDenormals(&copy, c.flush);
    EXPECT_EQ(copy, c.expected);
    EXPECT_EQ(_mm_getcsr() & 0x8040, c.expected & 0x8040);
  }
  // With the mode already right, MXCSR is not reloaded (the copy is trusted).
  uint32_t copy = 0x9FC0;
  _mm_setcsr(0x1F80);
  SetFlushDenormals(&copy, true);
  EXPECT_EQ(_mm_getcsr() & 0x8040, 0u);
  EXPECT_EQ(copy, 0x9FC0u);
}

TEST(PackFloatsToBytes, WorkedExamples) {
  PPCVector dst = Guest(0xAAAAAAAA, 0x11111111, 0x22222222, 0x33333333);
  PPCVector src = Guest(Three(10), Bits(2.5f), 0x7FC00000, Three(300));
  EXPECT_TRUE(PackFloatsToBytes(&dst, &src));
  EXPECT_EQ(dst.u32[3], 0xFF0A0000u);  // bytes from the highest: 255, 10, 0, 0
  EXPECT_EQ(dst.u32[2], 0x11111111u);  // elements 1 to 3 keep their values
  EXPECT_EQ(dst.u32[1], 0x22222222u);
  EXPECT_EQ(dst.u32[0], 0x33333333u);

  src = Guest(Three(0), Three(0), Three(0), Three(0));
  EXPECT_FALSE(PackFloatsToBytes(&dst, &src));
  EXPECT_EQ(dst.u32[3], 0u);

  src = Guest(Bits(-3.0f), Three(1), Three(2), Three(255));
  EXPECT_TRUE(PackFloatsToBytes(&dst, &src));
  EXPECT_EQ(dst.u32[3], 0xFF000102u);

  src = Guest(Bits(INFINITY), 0x7FC00000, 0xFFC00000, Three(128));
  EXPECT_TRUE(PackFloatsToBytes(&dst, &src));  // +infinity saturates to 255; NaNs give 0 uncounted
  EXPECT_EQ(dst.u32[3], 0x80FF0000u);
  src = Guest(0x7FC00000, 0x7F800001, Three(4), Three(5));
  EXPECT_FALSE(PackFloatsToBytes(&dst, &src));
  EXPECT_EQ(dst.u32[3], 0x05000004u);
}

TEST(VectorEstimateHelper, ReplacesOnlyDenormalElements) {
  const PPCVector est = Guest(0x11111111, 0x22222222, 0x33333333, 0x44444444);
  // Normal, zero, infinity and NaN sources leave est alone.
  PPCVector src = Guest(Bits(1.5f), 0, 0x7F800000, 0x7FC00000);
  PPCVector out = VectorEstimateHelper(&src, &est);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.u32[i], est.u32[i]);

  src = Guest(0x00000001, 0x80000001, Bits(-0.0f), 0x00400000);
  out = VectorEstimateHelper(&src, &est);
  EXPECT_EQ(out.f32[3], -149.0f);        // the smallest denormal is 2^-149
  EXPECT_EQ(out.u32[2], 0x7FC00000u);    // negative denormal
  EXPECT_EQ(out.u32[1], 0x33333333u);    // negative zero is not a denormal
  EXPECT_EQ(out.f32[0], -127.0f);        // 2^-127: p = 22, i = 0, k = 0
}

TEST(VectorEstimateHelper, EstimateFollowsTheTableBetweenPowersOfTwo) {
  // 1.5 * 2^-129 (mantissa 0b11 << 19): i = 8, k = 0, q = 9600 >> 3 = 1200.
  const PPCVector est{};
  PPCVector src = Guest(0x00180000, 0, 0, 0);
  const PPCVector out = VectorEstimateHelper(&src, &est);
  EXPECT_EQ(out.f32[3], -129.0f + 1200.0f / 2048.0f);
  EXPECT_NEAR(out.f32[3], std::log2(1.5) - 129.0, 0.01);
}

TEST(VectorEstimateHelper, EveryRowOfTheTableAtBothEndsOfItsRange) {
  // Denormals with the top mantissa bit at 22: after scaling, X = 64 and the next bits are i and k.
  const uint32_t table[16][2] = {{0, 12},     {1536, 10},  {2816, 10},  {4096, 9},   {5248, 9},   {6400, 9},
                                 {7552, 8},   {8576, 8},   {9600, 8},   {10623, 7},  {11519, 7},  {12415, 7},
                                 {13310, 6},  {14078, 6},  {14846, 6},  {15614, 6}};
  const PPCVector est{};
  for (uint32_t i = 0; i < 16; ++i) {
    for (uint32_t k : {0u, 127u}) {
      const uint32_t mantissa = 0x400000 | i << 18 | k << 11;
      const PPCVector src = Guest(mantissa, 0, 0, 0);
      const PPCVector out = VectorEstimateHelper(&src, &est);
      const uint32_t q = (table[i][0] + k * table[i][1]) >> 3;
      EXPECT_EQ(out.f32[3], static_cast<float>(q) / 2048.0f - 127.0f) << "row " << i << " k " << k;
    }
  }
}

}  // namespace
}  // namespace host
