#pragma once
// Pictures a drawing device presented, compared with checked-in PNGs (tests/sdk/gfx/golden). A mismatch, or
// a missing PNG, writes "<name>.actual.png" and "<name>.diff.png" into the build tree's "golden-output"
// folder and fails (naming both); ORVANDEL_UPDATE_GOLDEN=1 writes the checked-in PNG instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/sdk/gfx/gfx_control.h"

namespace golden {

using Image = gfx::control::PresentedImage;

// Every channel of every pixel within `tolerance` of the PNG's.
testing::AssertionResult Matches(const Image& image, const std::string& name, int tolerance = 3);

// The rectangle of `image` from (x, y), width x height (clipped to the picture).
Image Crop(const Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height);

// The RGBA bytes of the pixel at (x, y), as 0xRRGGBBAA.
uint32_t Pixel(const Image& image, uint32_t x, uint32_t y);

}  // namespace golden
