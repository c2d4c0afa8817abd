#pragma once
// Integer and 16.16 fixed-point values to floats and back, each routine with its own scale.

#include <cstdint>

// Truncation toward zero; beyond the 32-bit range the nearest limit, NaN the most negative value.
// Every float-to-integer conversion that must saturate goes through here.
int32_t SaturateToInt32(double value);

float IntToFloatScaleA(int32_t v);
float IntToFloatScaleD(int32_t v);
float IntToFloatScaleE(int32_t v);
float IntToFloatScaleF(int32_t v);
float FixedToFloat(int32_t v);
int32_t FloatToIntScaleC(float f);
void IntsToVector3ScaleA(float* destination, int32_t x, int32_t y, int32_t z);
// Three floats: x, y and the third-component constant.
void IntsToVector4ScaleA(float* destination, int32_t x, int32_t y);
void FixedToVector4(float* destination, int32_t x, int32_t y);
void VectorToIntsScaleC(const float* source, int32_t* x, int32_t* y);
int32_t FixedMultiply(int32_t a, int32_t b);

// 32-bit integer arithmetic that wraps as the console's did, where the values may overflow.
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrappingMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// A whole number as 16.16 (v << 16), wrapping.
inline int32_t WholeToFixed(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 16); }
// A 16.16 value rounded to the nearest whole unit, halves away from zero (0x8000 -> 1, -0x8000 -> -1).
inline int32_t RoundFixedToWhole(int32_t v) {
  const int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
  const int32_t whole = static_cast<int32_t>((magnitude + 0x8000) >> 16);
  return v < 0 ? -whole : whole;
}
// The whole unit of a 16.16 value as the character's box clipping takes it: v - 1.0 when v < 0, else v,
// then truncated toward zero; so a negative whole number gives the unit below it (-2.0 -> -3).
inline int32_t FloorToWholeLow(int32_t v) { return (v < 0 ? WrappingSub(v, 0x10000) : v) / 0x10000; }
// Its mirror: v + 1.0 when v >= 0, else v, truncated toward zero; a positive whole number gives the unit
// above it (2.0 -> 3).
inline int32_t CeilToWholeHigh(int32_t v) { return (v >= 0 ? WrappingAdd(v, 0x10000) : v) / 0x10000; }
