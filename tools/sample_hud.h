#pragma once
// The sample game's screens as the player reads them: its font, larger than the fixtures' and with the
// HUD's health pictures, the HUD's pip animation (30 frames of a glint circling each full pip) and the
// red edge the HUD flashes when the player is hurt, and the screen the HUD shows its hints on.

#include "tests/support/archive_builder.h"
#include "tests/support/renderer_files.h"

namespace sample_hud {

// Dear ImGui's font at 32 pixels, glyphs 18 wide in 20 x 40 cells of a 512 x 512 texture, with the
// Latin-1 letters and the pips 30 square: text about 20 pixels tall at 1280 x 720.
renderer_files::FontStyle FontStyle();

// Replaces the font's texture and metrics, and adds the pip frames (consecutive files, "hud_pip00.dds"
// first), the flash picture and the hint screen into `archive`.
void DressScreens(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace sample_hud
