/*
 * Fills the archives with what the title shows: splash screens that refer to their text by string
 * id, and plain one-colour pictures for the loading bar.
 */
#include "tools/sample_title.h"

#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "tests/support/renderer_files.h"
#include "tests/support/screen_files.h"
#include "tools/sample_texts.h"

namespace sample_title {

void AddSplashScreens(archive_builder::ArchiveBuilder& builder, int text_file_number, int screen_archive) {
  sample_texts::AddTitleTexts(builder, text_file_number);
  for (int i = 0; i < 4; ++i) {
    screen_files::Element page;
    page.name = "splash";
    // String ids count 256 to a text file, so text file 2 would give the four screens 512 to 515.
    page.text_id = text_file_number * 256 + i;
    // Centred on the middle of the 1280 x 720 frame, its text centred in it at twice the size.
    page.x = 640;
    page.y = 360;
    page.width = 1000;
    page.height = 120;
    page.anchor = 0x24;
    page.alignment = 0x24;
    page.text_scale = 0x20000;
    builder.Add(guest_data::kTitleSplashScreenFiles[i], screen_files::ElementBytes(page), archive_builder::kStored,
                screen_archive);
  }
}

void AddLoadingBar(archive_builder::ArchiveBuilder& builder, int archive) {
  // Matched by index with the texture names, so both must keep the same order; the top byte is the
  // alpha, and 0x40 lets about three quarters of the background through.
  const uint32_t colours[5] = {0xFF0A1428, 0xFF0A1428, 0x40385C8C, 0x40385C8C, 0xFF175719};
  for (int i = 0; i < 5; ++i) {
    const bool centre = i == 4;
    builder.Add(guest_data::kLoadingBarTextureNames[i],
                renderer_files::PlainDds(centre ? 256 : 16, centre ? 32 : 16, colours[i]), archive_builder::kStored,
                archive);
  }
}

}  // namespace sample_title
