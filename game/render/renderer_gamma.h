#pragma once
// The display gamma ramp the renderer keeps in step with its three gamma parameters.

#include <cstdint>

#include "platform/sdk/gfx/gfx.h"

inline constexpr int kGammaRampEntries = 256;

// All three arrays get the same values. A: gamma, B: brightness, C: contrast.
void ComputeGammaRamp(GfxGammaRamp* ramp, float a, float b, float c);
