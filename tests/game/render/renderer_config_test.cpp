/*
 * Builds renderer configuration files in memory and checks which entry ChooseRendererConfig picks
 * for a video mode, and how it converts that entry's words. A file is a four-byte count followed
 * by entries of sixteen 32-bit words, all written low byte first. Entry fills the words, File
 * serialises them, and each test passes the bytes with their size and reads back the result and
 * the chosen entry. The tests share constant modes but no mutable state, so they can run in any
 * order.
 */
#include "game/render/renderer_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Words {
  uint32_t w[16];
};

// An entry with its mode words and a tag in word 9 (an unread 16.16 word) to tell entries apart.
Words Entry(uint32_t width, uint32_t height, uint32_t interlaced, uint32_t widescreen, uint32_t hi_def,
            uint32_t tag) {
  // Words not set below stay zero, so a test that needs one must write it after this call.
  Words e{};
  e.w[0] = width;
  e.w[1] = height;
  e.w[2] = interlaced;
  e.w[3] = widescreen;
  e.w[4] = hi_def;
  e.w[5] = 0x1C71C;  // 16/9 in 16.16
  e.w[9] = tag << 16;
  return e;
}

// Writes the low byte first whatever the host's byte order: 0x1C71C becomes 1C C7 01 00.
void PutWord(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The count is separate from the entries so that a test can announce more than the file holds, or
// a negative number.
Bytes File(const std::vector<Words>& entries, int32_t count) {
  Bytes out;
  PutWord(out, static_cast<uint32_t>(count));
  for (const Words& e : entries)
    for (uint32_t w : e.w) PutWord(out, w);
  return out;
}
Bytes File(const std::vector<Words>& entries) { return File(entries, static_cast<int32_t>(entries.size())); }

// Values run width, height, interlaced, widescreen, HD, the same order as an entry's first five
// words.
constexpr RendererVideoMode k720p{1280, 720, 0, 1, 1};
constexpr RendererVideoMode k480{640, 480, 0, 0, 0};

struct ChoiceCase {
  const char* name;
  RendererVideoMode mode;
  std::vector<Words> entries;
  RendererConfigChoice choice;
  uint32_t tag;  // of the chosen entry; 0 for the default
};

TEST(RendererConfig, ChoosesMatchThenLastFallbackThenDefault) {
  // The fallback in these cases is a 1280x720 entry with flags 0, 1, 1. A later one replaces an
  // earlier one, while the first match ends the scan. Mode flags count as zero or nonzero, but
  // entry words are compared as they stand, so 5 in the mode meets 1 in the entry and 2 in the
  // entry meets nothing.
  const ChoiceCase cases[] = {
      {"720p entry matches", k720p, {Entry(640, 480, 0, 0, 0, 1), Entry(1280, 720, 0, 1, 1, 2)},
       RendererConfigChoice::kMatched, 2},
      {"match after a fallback ends the scan", {1920, 1080, 1, 1, 1},
       {Entry(1280, 720, 0, 1, 1, 1), Entry(1920, 1080, 1, 1, 1, 2), Entry(1920, 1080, 1, 1, 1, 3)},
       RendererConfigChoice::kMatched, 2},
      {"no 640x480 entry: last fallback wins", k480,
       {Entry(1280, 720, 0, 1, 1, 1), Entry(1920, 1080, 0, 1, 1, 2), Entry(1280, 720, 0, 1, 1, 3)},
       RendererConfigChoice::kFallback, 3},
      {"mode flag 5 matches an entry word of 1", {1280, 720, 5, 5, 5}, {Entry(1280, 720, 1, 1, 1, 4)},
       RendererConfigChoice::kMatched, 4},
      {"an entry word of 2 never matches", {1280, 720, 1, 1, 1}, {Entry(1280, 720, 2, 1, 1, 5)},
       RendererConfigChoice::kDefault, 0},
      {"progressive entry does not match an interlaced mode", {1280, 720, 1, 1, 1},
       {Entry(1280, 720, 0, 1, 1, 6)}, RendererConfigChoice::kFallback, 6},
      {"no entries", k720p, {}, RendererConfigChoice::kDefault, 0},
      {"no match and no fallback", k480, {Entry(1280, 720, 0, 0, 1, 7)}, RendererConfigChoice::kDefault, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = File(c.entries);
    RendererConfigEntry chosen;
    const RendererConfigResult r = ChooseRendererConfig(file.data(), file.size(), c.mode, &chosen);
    EXPECT_EQ(r.choice, c.choice);
    EXPECT_EQ(r.missingEntries, 0u);
    // Word 9 holds the tag times 65536, so it converts back to exactly the tag. The built-in entry
    // has 1 here, so an entry expected to be chosen needs a tag other than 1 to be told from it.
    EXPECT_EQ(chosen.reserved[0], c.tag == 0 ? 1.0f : static_cast<float>(c.tag));
    if (c.choice == RendererConfigChoice::kDefault) {
      // The built-in entry is the progressive widescreen HD mode at full frame, neutral gamma.
      EXPECT_EQ(chosen.width, 1280u);
      EXPECT_EQ(chosen.height, 720u);
      EXPECT_EQ(chosen.interlaced, 0u);
      EXPECT_EQ(chosen.widescreen, 1u);
      EXPECT_EQ(chosen.hiDef, 1u);
      // Exact equality matters: the entries' 0x1C71C converts to about 1.777771, not 16/9, so a
      // file entry's aspect would fail here.
      EXPECT_EQ(chosen.aspect, 16.0f / 9.0f);
      EXPECT_EQ(chosen.barsEnabled, 0u);
      EXPECT_EQ(chosen.horizontalFraction, 1.0f);
      EXPECT_EQ(chosen.verticalFraction, 1.0f);
      EXPECT_EQ(chosen.reserved[1], 1.0f);
      EXPECT_EQ(chosen.reserved[2], 0.0f);
      EXPECT_EQ(chosen.reserved[3], 0.0f);
      for (float g : chosen.gammaParams) EXPECT_EQ(g, 0.0f);
    }
  }
}

TEST(RendererConfig, ConvertsFixedWordsUnsigned) {
  // The entry has to match k720p, or the checks below would read the built-in values instead.
  Words e = Entry(1280, 720, 0, 1, 1, 0);
  e.w[5] = 0x00018000;  // 1.5
  // Word 6 is a plain integer and is not divided by 65536.
  e.w[6] = 7;
  e.w[7] = 0x0000C000;  // 0.75
  e.w[8] = 0x80000000;  // unsigned: 32768, not negative
  e.w[13] = 0x00010000;
  e.w[15] = 0xFFFFFFFF;
  const Bytes file = File({e});
  RendererConfigEntry chosen;
  ChooseRendererConfig(file.data(), file.size(), k720p, &chosen);
  EXPECT_EQ(chosen.aspect, 1.5f);
  EXPECT_EQ(chosen.barsEnabled, 7u);
  EXPECT_EQ(chosen.horizontalFraction, 0.75f);
  EXPECT_EQ(chosen.verticalFraction, 32768.0f);
  EXPECT_EQ(chosen.gammaParams[0], 1.0f);
  EXPECT_EQ(chosen.gammaParams[2], 65536.0f);  // 4294967295 rounds to 2^32 in single precision
}

TEST(RendererConfig, CountsBeyondTheFileAreCaughtAndNothingIsReadPastIt) {
  const Words match = Entry(1280, 720, 0, 1, 1, 9);
  // A count with the top bit set reads no entry and is not a fault.
  Bytes negative = File({match}, -1);
  RendererConfigEntry chosen;
  RendererConfigResult r = ChooseRendererConfig(negative.data(), negative.size(), k720p, &chosen);
  EXPECT_EQ(r.choice, RendererConfigChoice::kDefault);
  EXPECT_EQ(r.missingEntries, 0u);

  // Three announced, one and a half present: only the whole one is read.
  Bytes short_file = File({Entry(640, 480, 0, 0, 0, 1), match}, 3);
  // Four bytes of count, one whole entry of 64 and half of the next. The half entry counts as
  // missing, giving 3 - 1 = 2. It is the one that would match, so the default result shows it was
  // not used.
  short_file.resize(4 + 64 + 32);
  r = ChooseRendererConfig(short_file.data(), short_file.size(), k720p, &chosen);
  EXPECT_EQ(r.missingEntries, 2u);
  EXPECT_EQ(r.choice, RendererConfigChoice::kDefault);

  // Two bytes cannot hold the four-byte count.
  const uint8_t two[2] = {1, 0};
  r = ChooseRendererConfig(two, sizeof two, k720p, &chosen);
  EXPECT_TRUE(r.truncatedHeader);
  EXPECT_EQ(r.choice, RendererConfigChoice::kDefault);
}

}  // namespace
