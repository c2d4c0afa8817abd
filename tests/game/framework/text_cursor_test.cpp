/*
 * Checks a cursor that steps through text as single bytes or as 16-bit units. Init picks the width
 * from a leading FF FE mark, or takes two bytes when its second argument is true, and the search
 * helpers are checked on the same two kinds of text.
 */
#include "game/framework/text_cursor.h"

#include <gtest/gtest.h>

namespace {

const uint8_t kWide[] = {0xFF, 0xFE, 0x41, 0x02, 0x42, 0x02, 0x00, 0x00};

TEST(TextCursor, WalksALoadedUtf16Text) {
  TextCursor cursor;
  cursor.Init(kWide, false);
  EXPECT_EQ(cursor.width, 2);
  EXPECT_EQ(cursor.GetChar(), 'A');
  // The first unit starts at 2, after the mark, so one step of two bytes gives 4.
  EXPECT_EQ(cursor.Advance(), 4);
  EXPECT_EQ(cursor.GetChar(), 'B');
  cursor.Advance();
  EXPECT_EQ(cursor.GetChar(), 0);
}

TEST(TextCursor, ByteTextsAndForcedWidth) {
  const char* text = "Hi";
  TextCursor cursor;
  cursor.Init(text, false);
  EXPECT_EQ(cursor.GetChar(), 'H');
  cursor.Init(text, true);
  EXPECT_EQ(cursor.position, 0);
  // There is no mark to skip, so the position stays 0 and the first two letters join, low byte
  // first.
  EXPECT_EQ(cursor.GetChar(), 'H' + 256 * 'i');
  // Width 3 is neither kind and reads as 0.
  cursor.width = 3;
  EXPECT_EQ(cursor.GetChar(), 0);
  // A high byte of 2 reads back as 0: U+0241 cannot be told from U+0041.
  const uint8_t high2[] = {0xFF, 0xFE, 0x41, 0x02, 0, 0};
  cursor.Init(high2, false);
  EXPECT_EQ(cursor.GetChar(), 0x41);
}

TEST(TextCursor, BomHelpersAndFind) {
  EXPECT_TRUE(HasUtf16Bom(kWide));
  EXPECT_FALSE(HasUtf16Bom(""));
  EXPECT_EQ(SkipUtf16Bom(kWide), kWide + 2);
  const char* text = "abc";
  EXPECT_EQ(SkipUtf16Bom(text), reinterpret_cast<const uint8_t*>(text));
  EXPECT_EQ(TextFindChar(kWide, 'B'), kWide + 4);
  EXPECT_EQ(TextFindChar(kWide, 'C'), nullptr);
  EXPECT_EQ(TextFindChar(kWide, 0), nullptr);
  EXPECT_EQ(TextFindChar(text, 'c'), reinterpret_cast<const uint8_t*>(text) + 2);
  EXPECT_EQ(TextFindChar(text, 'z'), nullptr);
  EXPECT_EQ(TextFindChar(text, 0), nullptr);
  // U+0200 is stored as 00 02, whose high byte reads as 0: a search for 0 still ends at the terminator.
  const uint8_t u0200[] = {0xFF, 0xFE, 0x00, 0x02, 0x41, 0x02, 0x00, 0x00};
  EXPECT_EQ(TextFindChar(u0200, 0), nullptr);
  EXPECT_EQ(TextFindChar(u0200, 'A'), u0200 + 4);
}

}  // namespace
