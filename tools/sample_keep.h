#pragma once
// The sample game's second level, the keep: the player alone, through the level objects the run level
// shows but does not play. A camera shot opens it; in the hall the player steps on a plate, which raises
// the gate ahead; in the bridge room a running leap clears a trap door, a crumbling block bridges a pit
// and a strike trap swings across the way; the exit room beyond ends the level.

#include <cstdint>

#include "tests/support/archive_builder.h"

namespace sample_keep {

inline constexpr const char* kName = "Sample keep";
inline constexpr const char* kDescriptionName = "keep.lvl";
inline constexpr const char* kGeometryName = "keep_geometry.m";
inline constexpr const char* kGeometryFileName = "keep.x";
inline constexpr const char* kRegionFileName = "keep_regions.bin";
inline constexpr const char* kMapName = "keep_map.m";

// Adds the level's files into `archive`, its description (whose name is the text `name_text`) last. The
// files the sample run adds (the actor, the object models and the files every level reads) must be there
// already.
void AddKeep(archive_builder::ArchiveBuilder& builder, int archive, uint32_t name_text);

}  // namespace sample_keep
