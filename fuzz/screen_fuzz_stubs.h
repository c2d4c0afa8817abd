#pragma once
// Stand-ins for what the screen fuzz targets' elements reach beyond the screen files: no engine or
// renderer, sprites that hold nothing, a front end with a live options record, and menu input and a clock
// the target drives.

namespace screen_fuzz {

// Every menu button counts as pressed and held while set.
extern bool gPressed;
// Milliseconds of the game's clock.
extern long gClock;

}  // namespace screen_fuzz
