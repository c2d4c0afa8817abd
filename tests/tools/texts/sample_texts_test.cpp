// The sample game's string table holds a text of its own, in English and French, for every text the
// game shows by a fixed string id: the storage manager's messages, the sign-in box, the title's prompt
// and notice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/string_table.h"
#include "game/services/live_services_internal.h"
#include "game/services/storage_messages.h"
#include "game/states/title_state.h"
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

class SampleTextsTest : public data_test::GameFolderTest {};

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

}  // namespace
