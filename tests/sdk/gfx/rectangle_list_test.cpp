// The fourth corner of each rectangle of a rectangle list, as the drawing back end makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sdk/gfx/gl/rectangle_list.h"

namespace {

using gfx::gl::ExpandRectangleList;

// Values of an element's type as its bytes: floats, 16-bit integers, or bytes (half floats as their bits).
std::vector<uint8_t> Bytes(uint32_t type, const std::vector<double>& values) {
  std::vector<uint8_t> out;
  for (double v : values) {
    if (type == kGfxDeclTypeShort2 || type == kGfxDeclTypeShort4 || type == kGfxDeclTypeFloat16x2) {
      const auto s = static_cast<int16_t>(v);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(&s), reinterpret_cast<const uint8_t*>(&s) + 2);
    } else if (type == kGfxDeclTypeColor || type == kGfxDeclTypeUByte4 || type == kGfxDeclTypeUByte4N) {
      out.push_back(static_cast<uint8_t>(v));
    } else {
      const auto f = static_cast<float>(v);
      out.insert(out.end(), reinterpret_cast<const uint8_t*>(&f), reinterpret_cast<const uint8_t*>(&f) + 4);
    }
  }
  return out;
}

TEST(RectangleListTest, TheFourthCornerIsSecondPlusThirdLessFirstForEveryType) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<double> first, second, third, fourth;
  };
  const Case cases[] = {
      {"float1", kGfxDeclTypeFloat1, {1}, {3}, {5}, {7}},
      {"float2", kGfxDeclTypeFloat2, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}},
      {"float4", kGfxDeclTypeFloat4, {0, 0, 0, 1}, {0.5, 0, 0, 1}, {0, 0.25, 0, 1}, {0.5, 0.25, 0, 1}},
      {"colour, saturated both ways", kGfxDeclTypeColor, {10, 200, 0, 255}, {20, 100, 200, 255}, {30, 50, 100, 255},
       {40, 0, 255, 255}},
      {"bytes", kGfxDeclTypeUByte4, {1, 2, 3, 4}, {2, 2, 3, 4}, {1, 3, 3, 5}, {2, 3, 3, 5}},
      {"normalised bytes", kGfxDeclTypeUByte4N, {0, 0, 0, 0}, {255, 0, 9, 0}, {0, 255, 9, 0}, {255, 255, 18, 0}},
      {"shorts, saturated both ways", kGfxDeclTypeShort2, {-100, 100}, {32000, -32000}, {700, -800},
       {32767, -32768}},
      {"shorts", kGfxDeclTypeShort4, {0, 0, 0, 0}, {5, 0, 1, 0}, {0, 7, 1, 0}, {5, 7, 2, 0}},
      {"half floats keep the second corner's", kGfxDeclTypeFloat16x2, {1, 2}, {3, 4}, {5, 6}, {3, 4}},
  };
  for (const Case& c : cases) {
    // Each vertex: four bytes no element reads, then the element, ending where the vertex does or followed
    // by four more bytes no element reads (those come from the second corner).
    for (const uint32_t tail : {0u, 4u}) {
      SCOPED_TRACE(std::string(c.name) + (tail != 0 ? ", bytes after it" : ", at the vertex's end"));
      const std::vector<uint8_t> element = Bytes(c.type, c.first);
      const auto stride = static_cast<uint32_t>(4 + element.size() + tail);
      const std::vector<GfxVertexElement> elements = {{0, 4, c.type, 0, kGfxUsagePosition, 0, 0}};
      std::vector<uint8_t> in;
      uint8_t mark = 0x11;
      for (const auto* values : {&c.first, &c.second, &c.third}) {
        in.insert(in.end(), 4, mark);
        const std::vector<uint8_t> b = Bytes(c.type, *values);
        in.insert(in.end(), b.begin(), b.end());
        in.insert(in.end(), tail, mark);
        mark = static_cast<uint8_t>(mark + 0x11);
      }
      const std::vector<uint8_t> out = ExpandRectangleList(in.data(), in.size(), stride, elements, 0);
      ASSERT_EQ(out.size(), 6u * stride);
      // The given corners, then second, fourth, third.
      const int given[6] = {0, 1, 2, 1, -1, 2};
      for (int v = 0; v < 6; ++v) {
        const uint8_t* got = out.data() + v * stride;
        if (given[v] >= 0) {
          EXPECT_EQ(std::memcmp(got, in.data() + given[v] * stride, stride), 0) << "vertex " << v;
          continue;
        }
        std::vector<uint8_t> want(4, 0x22);
        const std::vector<uint8_t> fourth = Bytes(c.type, c.fourth);
        want.insert(want.end(), fourth.begin(), fourth.end());
        want.insert(want.end(), tail, 0x22);
        EXPECT_EQ(std::vector<uint8_t>(got, got + stride), want);
      }
    }
  }
}

TEST(RectangleListTest, EachWholeThreeVerticesIsOneRectangleAndOtherStreamsAreLeftAlone) {
  // Two rectangles of one float each and a vertex left over; an element of stream 1 reads nothing here.
  const float in[7] = {0, 1, 2, 10, 20, 40, 99};
  const std::vector<GfxVertexElement> elements = {{0, 0, kGfxDeclTypeFloat1, 0, kGfxUsagePosition, 0, 0},
                                                  {1, 0, kGfxDeclTypeColor, 0, kGfxUsageColor, 0, 0}};
  const std::vector<uint8_t> out = ExpandRectangleList(reinterpret_cast<const uint8_t*>(in), sizeof in, 4, elements, 0);
  ASSERT_EQ(out.size(), 12u * 4);
  std::vector<float> got(12);
  std::memcpy(got.data(), out.data(), out.size());
  EXPECT_EQ(got, (std::vector<float>{0, 1, 2, 1, 3, 2, 10, 20, 40, 20, 50, 40}));
  EXPECT_TRUE(ExpandRectangleList(reinterpret_cast<const uint8_t*>(in), sizeof in, 0, elements, 0).empty());
  // An element reaching past the vertex is not read: the fourth corner is the second's.
  const std::vector<GfxVertexElement> past = {{0, 0, kGfxDeclTypeFloat2, 0, kGfxUsagePosition, 0, 0}};
  const std::vector<uint8_t> kept = ExpandRectangleList(reinterpret_cast<const uint8_t*>(in), 12, 4, past, 0);
  ASSERT_EQ(kept.size(), 6u * 4);
  float fourth = 0;
  std::memcpy(&fourth, kept.data() + 4 * 4, 4);
  EXPECT_EQ(fourth, 1.0f);
}

// The vertices a draw names, gathered from the bytes read of a buffer (those from vertex 2 on, 3 bytes
// apart, 2 bytes a vertex): what lies outside the bytes read is zero, however far out the vertex is named.
TEST(RectangleListTest, GatheredVerticesHoldWhatTheReadBytesHoldOfThemAndZeroBeyond) {
  const std::vector<uint8_t> read = {20, 21, 22, 30, 31, 32, 40};  // vertices 2, 3 and the first byte of 4
  struct Case {
    const char* what;
    int64_t vertex;
    uint8_t first, second;
  };
  const Case cases[] = {
      {"within the bytes", 3, 30, 31},
      {"its last byte past them", 4, 40, 0},
      {"before them", 1, 0, 0},
      {"named below zero", -1, 0, 0},
      {"named far past any buffer", int64_t{0x17FFFFFFF}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> got = gfx::gl::GatherVertices(read.data(), read.size(), 6, 3, 2, {c.vertex});
    EXPECT_EQ(got, (std::vector<uint8_t>{c.first, c.second})) << c.what;
  }
  // A stride of 0 puts every vertex at the first bytes read.
  EXPECT_EQ(gfx::gl::GatherVertices(read.data(), read.size(), 0, 0, 2, {0, 5}),
            (std::vector<uint8_t>{20, 21, 20, 21}));
  // Named past the bytes where the vertex's place times the stride would overflow.
  EXPECT_EQ(gfx::gl::GatherVertices(read.data(), read.size(), 0xFFFFFFFFll * 2, 0xFFFFFFFFu, 3, {0x17FFFFFFFll}),
            (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
