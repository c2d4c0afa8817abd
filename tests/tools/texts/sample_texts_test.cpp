// The sample game's string table holds a text of its own, in English and French, for every text the
// game shows by a fixed string id: the storage manager's messages, the sign-in box, the title's prompt
// and notice, and the hints of play; and its font draws every character of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/data/memory_stream.h"
#include "game/data/string_table.h"
#include "game/framework/guest_data.h"
#include "game/render/text_renderer_font.h"
#include "game/services/live_services_internal.h"
#include "game/services/storage_messages.h"
#include "game/states/title_state.h"
#include "game/world/hint_table.h"
#include "tests/game/data/game_folder.h"
#include "tests/support/game_folder.h"

namespace {

// The text as 16-bit characters (the French texts are UTF-16).
std::u16string Wide(const char* text) {
  char16_t wide[256] = {};
  TextToWide(wide, 256, text);
  return wide;
}

std::vector<uint32_t> ShownIds() {
  std::vector<uint32_t> ids = {LiveServices::kSigninTitleText, LiveServices::kSigninMessageText,
                               LiveServices::kSigninFirstButtonText, LiveServices::kSigninSecondButtonText,
                               kPromptStringId, kSignInNoticeStringId};
  for (uint32_t m = 1; m <= 9; ++m) {
    const StorageMessage* message = FindStorageMessage(m);
    ids.push_back(message->title);
    ids.push_back(message->text);
    for (uint32_t b = 0; b < message->button_count; ++b) ids.push_back(message->buttons[b]);
  }
  return ids;
}

// The hint indexes play asks for: the engagement (2), a strike taken (3, and 5 in a counter) and the
// contest of strikes (26).
constexpr int32_t kPlayHints[] = {2, 3, 5, 26};

class SampleTextsTest : public data_test::GameFolderTest {
 protected:
  // The message ids of the hint table, -1 where a hint shows nothing.
  std::vector<int32_t> HintTable(ArchiveManager& manager) {
    MemoryStream stream;
    manager.ReadFile(stream, manager.FindFile(guest_data::kHintFileName));
    int32_t* hints = nullptr;
    int32_t count = 0;
    if (!ReadHintTable(stream, &hints, &count)) return {};
    std::vector<int32_t> table(hints, hints + count);
    delete[] hints;
    return table;
  }
};

TEST_F(SampleTextsTest, EveryTextTheGameShowsByIdIsASentenceOfItsOwnInEnglishAndFrench) {
  ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
  ArchiveManager& manager = LoadWritten();
  StringTable table;
  for (int archive : {0, 1}) {
    SCOPED_TRACE(archive == 0 ? "English" : "French");
    table.Load(archive, manager);
    for (uint32_t id : ShownIds()) {
      const std::u16string text = Wide(GetString(id));
      EXPECT_FALSE(text.empty()) << std::hex << id;
      EXPECT_EQ(text.find(u"Sample text"), std::u16string::npos) << std::hex << id;
    }
    // Message 1's title and text are not one text twice, nor are a message's two buttons.
    const StorageMessage* first = FindStorageMessage(1);
    EXPECT_NE(Wide(GetString(first->title)), Wide(GetString(first->text)));
    EXPECT_NE(Wide(GetString(first->buttons[0])), Wide(GetString(first->buttons[1])));
  }
  // The French texts are French, not the English ones again.
  table.Load(0, manager);
  const std::u16string english = Wide(GetString(FindStorageMessage(2)->text));
  table.Load(1, manager);
  EXPECT_NE(Wide(GetString(FindStorageMessage(2)->text)), english);
  EXPECT_NE(Wide(GetString(FindStorageMessage(2)->text)).find(u"donn\u00e9es"), std::u16string::npos);
}

TEST_F(SampleTextsTest, EveryHintOfPlayIsASentenceInBothLanguagesAndTheFontDrawsEveryCharacterShown) {
  ASSERT_TRUE(test_support::MakeSampleGame(MAKE_SAMPLE_GAME_PROGRAM, data_test::Root()));
  ArchiveManager& manager = LoadWritten();
  EXPECT_GE(manager.FindFile(guest_data::kHudHintScreenName), 0);
  const std::vector<int32_t> hints = HintTable(manager);
  ASSERT_GT(hints.size(), 26u);
  for (int32_t index : kPlayHints) {
    EXPECT_NE(hints[static_cast<size_t>(index)], -1) << "hint " << index;
  }

  std::set<uint32_t> glyphs;
  {
    MemoryStream metrics;
    manager.ReadFile(metrics, manager.FindFile(guest_data::kFontMetricsFileName));
    const std::string bytes = Contents(metrics);
    ScanFontMetrics(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                    [&](const FontMetricsEntry& e) { glyphs.insert(e.code); });
  }
  StringTable table;
  std::set<std::u16string> english;
  for (int archive : {0, 1}) {
    SCOPED_TRACE(archive == 0 ? "English" : "French");
    table.Load(archive, manager);
    std::set<std::u16string> hint_texts;
    for (int32_t id : hints) {
      if (id == -1) continue;
      const std::u16string text = Wide(GetString(static_cast<uint32_t>(id)));
      EXPECT_GT(text.size(), 10u) << std::hex << id;
      hint_texts.insert(text);
      // The French hints are French.
      if (archive == 1) {
        EXPECT_EQ(english.count(text), 0u) << std::hex << id;
      }
    }
    // Each hint says something of its own.
    EXPECT_EQ(hint_texts.size(), hints.size() - static_cast<size_t>(std::count(hints.begin(), hints.end(), -1)));
    if (archive == 0) english = hint_texts;
    // Every text of the language, the menus' too, has a glyph for each character, and none holds a UTF-8
    // sequence (which a text of one byte a character shows as two letters, "Ã©" for "é").
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
      const std::u16string text = Wide(GetString(id));
      for (char16_t c : text) EXPECT_EQ(glyphs.count(c), 1u) << "U+" << std::hex << static_cast<int>(c) << " of " << id;
      EXPECT_EQ(text.find_first_of(u"\u00C2\u00C3"), std::u16string::npos) << std::hex << id;
    }
  }
}

}  // namespace
