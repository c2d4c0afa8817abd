/*
 * Checks a picture in memory against a stored PNG, or overwrites that PNG when an environment
 * variable asks for it. Matches reads the PNG, measures each pixel's worst channel and, on a
 * mismatch, writes out what it was given, plus a difference picture if the sizes agree. All
 * pictures here are four bytes a pixel with unpadded rows, which the index arithmetic depends on.
 */
#include "tests/sdk/gfx/golden_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace golden {
namespace {

bool WritePng(const std::string& path, const Image& image) {
  png_image out{};
  out.version = PNG_IMAGE_VERSION;
  out.width = image.width;
  out.height = image.height;
  out.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&out, path.c_str(), 0, image.rgba.data(), 0, nullptr) != 0;
}

// On false, the picture may already have its size and buffer set, so look at the result before the
// contents.
bool ReadPng(const std::string& path, Image* image) {
  png_image in{};
  in.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&in, path.c_str())) return false;
  // Must precede PNG_IMAGE_SIZE, which works from the format: a 10x5 file then needs 200 bytes,
  // whatever layout it is stored in.
  in.format = PNG_FORMAT_RGBA;
  image->width = in.width;
  image->height = in.height;
  image->rgba.resize(PNG_IMAGE_SIZE(in));
  return png_image_finish_read(&in, nullptr, image->rgba.data(), 0, nullptr) != 0;
}

}  // namespace

testing::AssertionResult Matches(const Image& image, const std::string& name, int tolerance) {
  const std::string golden = std::string(ORVANDEL_GOLDEN_DIR) + "/" + name + ".png";
  if (image.width == 0 || image.height == 0) return testing::AssertionFailure() << "no picture to compare";
  // Only the first character counts. An empty picture has already been turned away, so it cannot
  // replace a stored one.
  if (const char* update = std::getenv("ORVANDEL_UPDATE_GOLDEN"); update && *update == '1') {
    if (!WritePng(golden, image)) return testing::AssertionFailure() << "cannot write " << golden;
    return testing::AssertionSuccess() << "wrote " << golden;
  }
  Image expected;
  const bool read = ReadPng(golden, &expected);
  // When false, the loop below is skipped and differing stays 0, so success has to test both.
  const bool same_size = read && expected.width == image.width && expected.height == image.height;
  size_t differing = 0;
  int largest = 0;
  Image diff{image.width, image.height, std::vector<uint8_t>(image.rgba.size(), 0)};
  for (size_t i = 0; same_size && i < image.rgba.size(); i += 4) {
    int worst = 0;
    // Channel differences of 1, 0, 5 and 2 make the worst 5: one differing pixel at tolerance 3. A
    // difference equal to the tolerance passes.
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(image.rgba[i + c]) - int(expected.rgba[i + c])));
    largest = std::max(largest, worst);
    if (worst > tolerance) ++differing;
    // Grey shows where pixels agree, red how far they are apart.
    diff.rgba[i] = static_cast<uint8_t>(worst > tolerance ? 255 : image.rgba[i] / 4);
    diff.rgba[i + 1] = diff.rgba[i + 2] = static_cast<uint8_t>(worst > tolerance ? 0 : image.rgba[i + 1] / 4);
    diff.rgba[i + 3] = 255;
  }
  if (same_size && differing == 0) return testing::AssertionSuccess();
  // Into the build tree, which outlives the test program's own temporary folder.
  std::error_code made;
  std::filesystem::create_directories(ORVANDEL_GOLDEN_OUTPUT_DIR, made);
  const std::string actual = std::string(ORVANDEL_GOLDEN_OUTPUT_DIR) + "/" + name + ".actual.png";
  const std::string difference = std::string(ORVANDEL_GOLDEN_OUTPUT_DIR) + "/" + name + ".diff.png";
  WritePng(actual, image);
  if (same_size) WritePng(difference, diff);
  auto failure = testing::AssertionFailure();
  if (!read) return failure << "no golden picture " << golden << "; wrote " << actual;
  if (!same_size)
    return failure << "picture is " << image.width << "x" << image.height << ", " << golden << " is "
                   << expected.width << "x" << expected.height << "; wrote " << actual;
  return failure << differing << " pixels differ from " << golden << " by more than " << tolerance
                 << " (largest " << largest << "); wrote " << actual << " and " << difference;
}

Image Crop(const Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  Image out;
  // Also keeps the subtractions below from wrapping. At x 90 of a 100 wide picture, a width of 20
  // becomes 10.
  if (x >= image.width || y >= image.height) return out;
  out.width = std::min(width, image.width - x);
  out.height = std::min(height, image.height - y);
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (uint32_t row = 0; row < out.height; ++row)
    std::copy_n(image.rgba.begin() + ((static_cast<size_t>(y) + row) * image.width + x) * 4, out.width * 4,
                out.rgba.begin() + static_cast<size_t>(row) * out.width * 4);
  return out;
}

// Outside the picture the result is 0, the same as a fully transparent black pixel.
uint32_t Pixel(const Image& image, uint32_t x, uint32_t y) {
  if (x >= image.width || y >= image.height) return 0;
  const uint8_t* p = image.rgba.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  // Widened before shifting, as a byte would promote to signed int and 0x80 or more would reach
  // its sign bit.
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace golden
