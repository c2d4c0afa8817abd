#pragma once
// The scene's game files for fixtures: the level-mesh and trail effects and a trail settings file.

#include <cstdint>
#include <string>

#include "tests/support/archive_builder.h"

namespace scene_files {

inline constexpr const char* kTrailSettingsFileName = "hero.trail";

// The settings file: sample count, four colour integers, a 16.16 lifetime.
archive_builder::Bytes TrailSettingsBytes(uint32_t samples, const int32_t colour[4], int32_t lifetime);

// The two effects; with a trail settings file of 6 samples, a lifetime of 2.
void AddSceneEffects(archive_builder::ArchiveBuilder& builder, int archive);
void AddSceneFiles(archive_builder::ArchiveBuilder& builder, int archive);

}  // namespace scene_files
