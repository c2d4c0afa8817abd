#pragma once
// The sample game's run through its levels: the level order (the run level, the keep, the sample world,
// each on its own row, the rest of the rows empty) and the keep's preload list.

#include <string>
#include <vector>

#include "tests/support/archive_builder.h"

namespace sample_levels {

// The order file into `archive`; the three descriptions must be in the builder.
void AddLevelOrder(archive_builder::ArchiveBuilder& builder, int archive);
// The keep's preload list (the third level description's): its geometry, map, the actor and the object
// models with their textures, and `extra`.
void AddKeepPreloadList(archive_builder::ArchiveBuilder& builder, int archive, const std::vector<std::string>& extra);

}  // namespace sample_levels
