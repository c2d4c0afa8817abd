// Token expansion: every name of the table, texts left as they stand, and the lengths of the result.
#include "game/states/text_tokens.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/framework/guest_data.h"

namespace {

struct Expanded {
  std::string text;  // up to the first of the two closing zeros
  bool two_zeros;
};

Expanded Expand(const char* source) {
  std::unique_ptr<char[]> out(ExpandTextTokens(source));
  const size_t n = std::strlen(out.get());
  return {std::string(out.get(), n), out[n] == '\0' && out[n + 1] == '\0'};
}

std::string Token(const char* name) { return std::string("(") + name + ")"; }

TEST(TextTokensTest, EveryNameOfTheTableHasItsReplacement) {
  const char one[6][6] = {"\x0e", "\x0f", "\x10", "\x11", "", "\x01"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(guest_data::kOneCharTokenNames[i]);
    const std::string want = i == 4 ? std::string(guest_data::kGuideTokenFormat) : std::string(one[i]);
    EXPECT_EQ(Expand(Token(guest_data::kOneCharTokenNames[i]).c_str()).text, want);
  }
  const char two[10] = {26, 26, 22, 23, 24, 25, 26, 26, 26, 26};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(guest_data::kTwoCharTokenNames[i]);
    EXPECT_EQ(Expand(Token(guest_data::kTwoCharTokenNames[i]).c_str()).text, std::string(1, two[i]));
  }
  // The level in play's name; without a level in play it is empty.
  EXPECT_EQ(Expand(("<" + Token(guest_data::kTwoCharTokenNames[10]) + ">").c_str()).text, "<>");
}

TEST(TextTokensTest, TextsThatHoldNoKnownTokenStayAsTheyStand) {
  const char* cases[] = {
      "Press start",        // no bracket
      "(ABCDEF) six",       // more than five characters
      "ends in (",          // no closing bracket
      "(Q) and (AB) (ABC)",  // names not in the table
      "()",                 // an empty name
      "(A",                 // cut short
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const Expanded e = Expand(text);
    EXPECT_EQ(e.text, text);
    EXPECT_TRUE(e.two_zeros);
  }
}

TEST(TextTokensTest, TokensAreReplacedInPlaceAndCharactersTwoAreLeftOutOfTheirNames) {
  const std::string a = Token(guest_data::kOneCharTokenNames[0]);
  const std::string b = Token(guest_data::kOneCharTokenNames[1]);
  const Expanded twice = Expand((a + b + " go " + a).c_str());
  EXPECT_EQ(twice.text, "\x0e\x0f go \x0e");
  EXPECT_TRUE(twice.two_zeros);
  // A one-character name with a character 2 beside it, and a two-character name split by one.
  EXPECT_EQ(Expand((std::string("(\x02") + guest_data::kOneCharTokenNames[1] + ")").c_str()).text, "\x0f");
  const std::string lt = guest_data::kTwoCharTokenNames[2];
  EXPECT_EQ(Expand(("(" + lt.substr(0, 1) + "\x02" + lt.substr(1) + ")").c_str()).text, "\x16");
  // Five characters of which four are 2 make a one-character name.
  EXPECT_EQ(Expand((std::string("(\x02\x02") + guest_data::kOneCharTokenNames[3] + "\x02\x02)").c_str()).text,
            "\x11");
}

TEST(TextTokensTest, OneTokenMovesThePositionToItsClosingBracket) {
  const std::string text = "x" + Token(guest_data::kOneCharTokenNames[2]) + "y";
  const char* at = text.c_str();
  EXPECT_EQ(ExpandTextToken(at), nullptr);
  EXPECT_EQ(at, text.c_str());
  ++at;
  const char* replacement = ExpandTextToken(at);
  ASSERT_NE(replacement, nullptr);
  EXPECT_STREQ(replacement, "\x10");
  EXPECT_EQ(*at, ')');
  EXPECT_EQ(at, text.c_str() + 3);
  const char* none = nullptr;
  EXPECT_EQ(ExpandTextToken(none), nullptr);
}

TEST(TextTokensTest, AUtf16TextRunsToItsEndAndItsTokensKeepTheCharacters) {
  // As the string table keeps it: high bytes of 0 as 2; an ideographic space (low byte 0) inside.
  const char wide[] = "\xFF\xFE(\x02" "A\x02)\x02\x00\x30x\x02\0";
  const char want[] = "\xFF\xFE\x0E\x02\x00\x30x\x02";
  size_t length = 0;
  std::unique_ptr<char[]> out(ExpandTextTokens(wide, &length));
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(length, sizeof want - 1);
  EXPECT_EQ(std::memcmp(out.get(), want, length), 0);
  EXPECT_EQ(out[length], '\0');
  EXPECT_EQ(out[length + 1], '\0');
  EXPECT_EQ(ExpandTextTokens(nullptr), nullptr);
}

}  // namespace
