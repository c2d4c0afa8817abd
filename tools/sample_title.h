#pragma once
// The sample game's title: its splash screens (one line of text each, from a text file of their own) for
// the title state's splash sequence.

#include "tests/support/archive_builder.h"

namespace sample_title {

// The texts go into archive 0 after the files already there (their string ids follow from the text
// file's place); the four splash screens into `screen_archive`.
void AddSplashScreens(archive_builder::ArchiveBuilder& builder, int text_file_number, int screen_archive);

}  // namespace sample_title
