/*
 * Multiplies integers by a constant scale to get floats, and scales floats and saturates them to
 * get integers back. The vector helpers apply these conversions to single components. Results that
 * become integers end in SaturateToInt32, so a product out of range cannot overflow the cast.
 */
#include "game/data/fixed_point.h"

#include "game/framework/guest_data.h"

int32_t SaturateToInt32(double value) {
  // The limits lie just outside the int32_t range because the cast truncates: -2147483648.5 still
  // gives INT32_MIN that way, and 2147483647.9 gives INT32_MAX.
  if (!(value > -2147483649.0)) return INT32_MIN;  // also NaN
  if (value >= 2147483648.0) return INT32_MAX;
  return static_cast<int32_t>(value);
}

namespace {
// A float holds 24 significant bits, so larger integers may round before scaling: 16777217 becomes
// 16777216.
float Scaled(int32_t v, float scale) { return static_cast<float>(v) * scale; }
}  // namespace

float IntToFloatScaleA(int32_t v) { return Scaled(v, guest_data::kIntToFloatScaleA); }
float IntToFloatScaleD(int32_t v) { return Scaled(v, guest_data::kIntToFloatScaleD); }
float IntToFloatScaleE(int32_t v) { return Scaled(v, guest_data::kIntToFloatScaleE); }
float IntToFloatScaleF(int32_t v) { return Scaled(v, guest_data::kIntToFloatScaleF); }
float FixedToFloat(int32_t v) { return Scaled(v, guest_data::kFixedScale); }

int32_t FloatToIntScaleC(float f) {
  const float product = f * guest_data::kFloatToIntScaleC;
  return SaturateToInt32(product);
}

void IntsToVector3ScaleA(float* destination, int32_t x, int32_t y, int32_t z) {
  destination[0] = IntToFloatScaleA(x);
  destination[1] = IntToFloatScaleA(y);
  destination[2] = IntToFloatScaleA(z);
}

void IntsToVector4ScaleA(float* destination, int32_t x, int32_t y) {
  destination[0] = IntToFloatScaleA(x);
  destination[1] = IntToFloatScaleA(y);
  destination[2] = guest_data::kVectorThirdComponent;
}

void FixedToVector4(float* destination, int32_t x, int32_t y) {
  destination[0] = FixedToFloat(x);
  destination[1] = FixedToFloat(y);
  destination[2] = guest_data::kVectorThirdComponent;
}

void VectorToIntsScaleC(const float* source, int32_t* x, int32_t* y) {
  *x = FloatToIntScaleC(source[0]);
  *y = FloatToIntScaleC(source[1]);
}

int32_t FixedMultiply(int32_t a, int32_t b) {
  // Computed in float, not in 64-bit integers: large products lose low bits, and one out of range
  // saturates instead of wrapping.
  const float product = FixedToFloat(a) * FixedToFloat(b);
  const float scaled = product * guest_data::kFixedProductScale;
  return SaturateToInt32(scaled);
}
