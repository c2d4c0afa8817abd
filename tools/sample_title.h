#pragma once
// The sample game's title: its splash screens (one line of text each, from a text file of their own) for
// the title state's splash sequence, with the title's and the system's texts (sample_texts.h).

#include "tests/support/archive_builder.h"

namespace sample_title {

// The texts go into archives 0 and 1 after the files already there, `text_file_number` of them in each
// (their string ids follow from the text files' places), up to the prompt's text file 17; the four splash
// screens into `screen_archive`.
void AddSplashScreens(archive_builder::ArchiveBuilder& builder, int text_file_number, int screen_archive);

// The title's loading bar: its five pictures (a dark backdrop, a translucent zoom, a centre band) into
// `archive`.
void AddLoadingBar(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace sample_title
