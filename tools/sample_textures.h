#pragma once
// The sample game's textures of its level and objects, painted in code: each the same bytes every run.

#include <string>
#include <utility>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_textures {

// Stone floor tiles, rough stone blocks, red bricks, polished marble, wooden planks, the dark of a pit, a
// wooden door with iron bands, a torch's flame, a blue and a red banner, bronze, a wooden crate, iron
// spikes over a dark plate, a green gem, a glowing white-gold plate; each 64 x 64 (the walls' and floors'
// 128 x 128). Names as the level and the object models name them.
std::vector<std::pair<std::string, archive_builder::Bytes>> Textures();

inline constexpr const char* kTiles = "tiles.dds";
inline constexpr const char* kRoughStone = "rough_stone.dds";
inline constexpr const char* kBricks = "bricks.dds";
inline constexpr const char* kMarble = "marble.dds";
inline constexpr const char* kWood = "wood.dds";
inline constexpr const char* kPit = "pit.dds";
inline constexpr const char* kDoor = "door.dds";
inline constexpr const char* kFlame = "flame.dds";
inline constexpr const char* kBlueBanner = "banner_blue.dds";
inline constexpr const char* kRedBanner = "banner_red.dds";
inline constexpr const char* kBronze = "bronze.dds";
inline constexpr const char* kCrate = "crate.dds";
inline constexpr const char* kSpikes = "spikes.dds";
inline constexpr const char* kGem = "gem.dds";
inline constexpr const char* kGlow = "glow.dds";

}  // namespace sample_textures
