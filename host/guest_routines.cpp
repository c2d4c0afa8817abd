/*
 * Does in plain integer and float code what three guest operations need: switching denormal
 * handling, packing four floats into a colour word, and estimating log2 for denormals. The
 * functions keep no state of their own; the caller supplies registers and the MXCSR copy.
 */
#include "host/guest_routines.h"

#include <xmmintrin.h>

#include <bit>

namespace host {
namespace {

constexpr uint32_t kDenormalBits = 0x8040;  // flush to zero | denormals are zero
constexpr uint32_t kThreeBits = 0x40400000;  // 3.0f

// One segment of the log2 curve, in eighths of 1/2048.
struct EstimateRow {
  uint32_t base;
  uint32_t slope;
};

constexpr EstimateRow kLog2Estimate[16] = {
    {0, 12},     {1536, 10},  {2816, 10},  {4096, 9},   {5248, 9},   {6400, 9},   {7552, 8},   {8576, 8},
    {9600, 8},   {10623, 7},  {11519, 7},  {12415, 7},  {13310, 6},  {14078, 6},  {14846, 6},  {15614, 6},
};

// Guest element i lives in host lane 3 - i.
uint32_t& GuestElement(quor::ppc::PPCVector& v, int i) { return v.u32[3 - i]; }
uint32_t GuestElement(const quor::ppc::PPCVector& v, int i) { return v.u32[3 - i]; }

}  // namespace

// The early returns trust the copy, so it must match the real register on entry. The other MXCSR
// bits pass through unchanged.
void SetFlushDenormals(uint32_t* copy, bool flush) {
  const uint32_t mode = *copy & kDenormalBits;
  if (flush) {
    if (mode == kDenormalBits) return;
    *copy |= kDenormalBits;
  } else {
    if (mode == 0) return;
    *copy &= ~kDenormalBits;
  }
  _mm_setcsr(*copy);
}

bool PackFloatsToBytes(quor::ppc::PPCVector* dst, const quor::ppc::PPCVector* src) {
  bool saturated = false;
  uint32_t bytes[4];
  for (int i = 0; i < 4; ++i) {
    const uint32_t b = GuestElement(*src, i);
    // Near 3.0 one float step is 2^-22, so the bit difference is k itself: 3.0 + 200 * 2^-22 gives
    // 200.
    const int32_t n = static_cast<int32_t>(b - kThreeBits);
    // NaN is tested first and becomes 0 without counting as saturated.
    if ((b & 0x7FFFFFFF) > 0x7F800000) {
      bytes[i] = 0;
    } else if ((b & 0x80000000) || n < 0) {
      bytes[i] = 0;
      saturated = true;
    } else if (n > 255) {
      bytes[i] = 255;
      saturated = true;
    } else {
      bytes[i] = static_cast<uint32_t>(n);
    }
  }
  GuestElement(*dst, 0) = (bytes[3] << 24) | (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
  return saturated;
}

quor::ppc::PPCVector VectorEstimateHelper(const quor::ppc::PPCVector* src, const quor::ppc::PPCVector* est) {
  quor::ppc::PPCVector result = *est;
  for (int lane = 0; lane < 4; ++lane) {
    const uint32_t b = src->u32[lane];
    const uint32_t mantissa = b & 0x7FFFFF;
    // Normal numbers, zeros, infinities and NaNs keep the supplied estimate.
    if ((b & 0x7F800000) != 0 || mantissa == 0) continue;
    const uint32_t sign = b & 0x80000000;
    if (sign) {
      result.u32[lane] = 0x7FC00000;
      continue;
    }
    // Scale the denormal by 2^64 into a normal number, estimate, then take the 64 back off.
    const int p = 31 - std::countl_zero(mantissa);
    // The smallest denormal, mantissa 1, has p = 0 and gets exponent 42, which is 2^-85; the
    // estimate is then -85, and taking off 64 gives -149.
    const uint32_t s = sign | (uint32_t(42 + p) << 23) | ((mantissa << (23 - p)) & 0x7FFFFF);
    const uint32_t x = (s >> 23) & 0xFF;
    const uint32_t i = (s >> 19) & 0xF;
    const uint32_t k = (s >> 12) & 0x7F;
    const uint32_t q = (kLog2Estimate[i].base + k * kLog2Estimate[i].slope) >> 3;
    const int32_t fixed = static_cast<int32_t>((x << 11) + q) - (127 << 11);
    const float estimate = static_cast<float>(fixed) * 0x1p-11f;
    result.f32[lane] = estimate + -64.0f;
  }
  return result;
}

}  // namespace host
