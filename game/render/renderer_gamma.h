#pragma once
// The display gamma ramp the renderer keeps in step with its three gamma parameters.

#include <cstdint>

inline constexpr int kGammaRampEntries = 256;

// Red, green and blue arrays of 256 entries one after the other (768 entries); all three get the same
// values. A: gamma, B: brightness, C: contrast.
void ComputeGammaRamp(uint16_t* ramp, float a, float b, float c);
