#pragma once
// The sample game's level geometry, as the player sees the sample world and the run level (the two share
// the rooms): the first room's tiled floor before a brick wall lit by two torches, the gap between the
// rooms with its pit, the second room's polished floor (the reflective one) before a wall lit blue at the
// ledge and green at the exit door, the stone ledge at 2 units over x 10 to 12, the end pillars and a
// beam above; its region file places every piece and holds the rooms' lights and a smoke plume.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_scenery {

// "level.x" (the frames the region file names) and the region file "regions.bin".
std::string LevelText();
archive_builder::Bytes RegionFile();

// The level's light colour between the lights (0 to 255 each) and its intensity (hundredths).
inline constexpr int kAmbient[3] = {80, 80, 100};
inline constexpr int kAmbientIntensity = 100;

}  // namespace sample_scenery
