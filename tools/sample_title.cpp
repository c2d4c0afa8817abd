#include "tools/sample_title.h"

#include <string>
#include <vector>

#include "game/framework/guest_data.h"
#include "tests/support/screen_files.h"

namespace sample_title {

void AddSplashScreens(archive_builder::ArchiveBuilder& builder, int text_file_number, int screen_archive) {
  const std::vector<std::string> lines = {"A sample game", "Made with the sample tools", "Orvandel",
                                          "Sample title"};
  builder.Add("title_splash.txt", archive_builder::TextFileBytes(lines), archive_builder::kStored, 0);
  for (int i = 0; i < 4; ++i) {
    screen_files::Element page;
    page.name = "splash";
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

}  // namespace sample_title
