#pragma once
// The sample game's title and system texts, in English (archive 0) and French (archive 1): the splash
// lines, the storage manager's messages (titles, texts and buttons of messages 1 to 9), the sign-in box,
// the title's sign-in notice and its prompt, each at the string id the game shows it by; and the hints the
// HUD shows in play with the hint table that names them.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_texts {

// A UTF-16 text with its byte-order mark, as the text archives of other languages hold them.
archive_builder::Bytes Utf16(const std::u16string& text);

// Text file 4 holds the storage and sign-in texts, file 15 the question of the saved data's reset, file
// 17 the prompt (string 4352); files between hold one line each, which nothing shows.
inline constexpr int kSystemTextFile = 4;
inline constexpr int kResetTextFile = 15;
inline constexpr int kPromptTextFile = 17;

// Adds the splash lines as text file `first_file` of archives 0 and 1 (each must hold that many files
// already) and the files after it up to the prompt's.
void AddTitleTexts(archive_builder::ArchiveBuilder& builder, int first_file);

// The hint indexes the sample shows: the player engaged (2), struck (3, and 5 in a counter), the keep's
// plate (6) and the contest of strikes (26, shown each time).
inline constexpr int kEngagedHint = 2, kStruckHint = 3, kCounterStruckHint = 5, kPlateHint = 6, kContestHint = 26;

// Adds the hints' texts as the next text file of archives 0 and 1 (which must hold as many files) and
// replaces the hint table with one of 27 entries naming them, the others -1.
void AddHints(archive_builder::ArchiveBuilder& builder);

}  // namespace sample_texts
