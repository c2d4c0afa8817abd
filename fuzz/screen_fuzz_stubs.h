#pragma once
// Stand-ins for what the screen fuzz targets' elements reach beyond the screen files: no engine or
// renderer, sprites that hold nothing, a front end with a live options record, and menu input and a clock
// the target drives.

#include <cstddef>
#include <cstdint>

namespace screen_fuzz {

// Every menu button counts as pressed and held while set.
extern bool gPressed;
// Milliseconds of the game's clock.
extern long gClock;

// A screen file read through the game's factory (the general element classes, then the game's own): a
// refused file reports a fault; an accepted one is stepped with the menu buttons pressed every other step,
// and drawn.
void ReadAndStepScreenFile(const uint8_t* data, size_t size);

}  // namespace screen_fuzz
