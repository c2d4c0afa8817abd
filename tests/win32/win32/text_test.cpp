/*
 * Checks conversion between UTF-8 and wide strings, where the strict forms return no value on bad
 * input and the lossy form substitutes U+FFFD.
 */
#include <gtest/gtest.h>

#include "platform/win32/win32.h"

namespace win32 {
namespace {

TEST(TextTest, Utf8RoundTrip) {
  // The characters take 1, 2, 3, 4 and 4 bytes, ending with the highest code point.
  const std::wstring text = L"a\u00e9\u20ac\U0001F600\U0010FFFF";
  const auto bytes = Utf8FromWide(text);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF");
  EXPECT_EQ(WideFromUtf8(*bytes), text);
}

TEST(TextTest, StrictDecodingRejectsInvalidSequences) {
  const std::string invalid[] = {
      "\x80",              // lone continuation byte
      "\xC0\x80",          // overlong NUL
      "\xE0\x80\xAF",      // overlong
      "\xED\xA0\x80",      // surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "ok\xE2\x82",        // cut short
      "\xFE",
      "\xC3\x28",          // bad continuation
  };
  for (const auto& bytes : invalid) {
    EXPECT_FALSE(WideFromUtf8(bytes).has_value()) << testing::PrintToString(bytes);
  }
  // The cut sequence E2 82 gives two replacements, one per byte. The literal is split because
  // "\xFFb" would read b as another hex digit.
  EXPECT_EQ(WideFromUtf8Lossy("a\xFF" "b\xE2\x82"), L"a\uFFFDb\uFFFD\uFFFD");
}

TEST(TextTest, StrictEncodingRejectsUnpairedSurrogatesAndOutOfRange) {
  // The first and last surrogates, then the first value past U+10FFFF.
  for (wchar_t bad : {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                      static_cast<wchar_t>(0x110000)}) {
    EXPECT_FALSE(Utf8FromWide(std::wstring(L"x") + bad).has_value());
  }
}

}  // namespace
}  // namespace win32
