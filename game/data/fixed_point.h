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
