#pragma once
// Screen files: one top-level element record (screen type, base record, children block), for the tests, the
// fuzz seeds and the sample game.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"
#include "tests/support/particle_files.h"

namespace screen_files {

using archive_builder::Bytes;

struct Element {
  uint32_t type = 0;
  std::string name;
  int32_t text_id = -1;
  uint32_t colours[8] = {0xFFEEEEEE, 0xFFFFFFFF, 0xFFFFFF88, 0xFFFFFFFF,
                         0xFFFFFF88, 0xFFFFFFFF, 0xFF808080, 0xFFFFFFFF};
  uint32_t pulse = 0;
  uint32_t spare[2] = {0, 0};
  int32_t text_scale = 0x10000;
  uint32_t anchor = 0;
  uint32_t alignment = 0;
  int32_t image_ids[3] = {-1, -1, -1};
  uint32_t defer_images = 0;
  int32_t x = 0, y = 0, width = -1, height = -1;
  int32_t highlight_scale = 0x10000;
  std::vector<uint32_t> commands[3];
  // Written after the base record, before the children block (a derived class's fields).
  Bytes class_fields;
  bool has_children = false;
  std::vector<Element> children;
  // When set, written as the entry count in place of the one the children give.
  int64_t entry_count_override = -1;
};

// An element of the type with the name and the record's defaults, without children.
Element Leaf(uint32_t type, const std::string& name);
// The entry count the game's files give: one per child, one more for each child with children.
uint32_t EntryCount(const Element& element);
// Type, record, class fields, children block.
Bytes ElementBytes(const Element& element);

// The front-end background's particle file: the system count (`count` replaces it when given), then each
// system's record followed by three unused words.
Bytes BackgroundFileBytes(const std::vector<particle_files::SystemRecord>& systems, int64_t count = -1);

// The sample game's front end, built from the element classes: menu pages whose menu lists move with the
// pad. The main menu (its list "menu": start opens the level list, new game, continue, progress,
// leaderboards, options, quit), the leaderboards (the board's list, tabs and messages; X on another
// player's row opens the rival card), the options (language, vibration and hints selectors, the brightness slider, done), the level
// list (level buttons in a focus panel, the locked-level hint), the saved games (progress entries), the
// loading page with its tips (pushed by the level choice) and the new-game confirmation;
// their texts as a text file of `text_archive` (the first language's) and, when `second_text_archive`
// holds as many files as `text_archive` before the call, a second language's there; the menu bar and
// lock textures and the background's particle file.
struct SampleFrontEnd {
  int main_menu = -1, options = -1, levels = -1, progress = -1, loading = -1, confirm_new_game = -1,
      background = -1, leaderboards = -1, rival_card = -1;  // file ids
  uint32_t first_string = 0;  // the string id of the texts file's first string ("Orvandel")
};
SampleFrontEnd AddSampleFrontEnd(archive_builder::ArchiveBuilder& builder, int text_archive, int archive,
                                 int second_text_archive = -1);

// The pause page in the style of the front end, with its texts (list "pause_list": resume, restart, exit
// to the front end; B resumes). The gameplay state shows it whenever no pad is connected or a system
// screen is open.
int AddSamplePauseScreen(archive_builder::ArchiveBuilder& builder, const SampleFrontEnd& front_end, int archive);

// The pages the gameplay state shows: the pause page; after a completed level the transition page (the
// level's time and score, the next level loaded behind it: A plays it once built, B leaves to the front
// end); after a lost level the level-end page (try again, leave) and in a timed run the results page (the
// run's totals, the run again, leave).
struct SamplePlayScreens {
  int pause = -1, transition = -1, level_end = -1, results = -1;  // file ids
};
SamplePlayScreens AddSamplePlayScreens(archive_builder::ArchiveBuilder& builder, const SampleFrontEnd& front_end,
                                       int archive);

}  // namespace screen_files
