#pragma once
// The sample game's level objects as the player sees them: each object model (object_files.h) with the
// same frames and animations and a mesh and texture of its own: a bronze-framed panel (gates, plates,
// barriers), a wooden crate (the falling blocks), a spiked plate (the traps), a small lantern (the camera
// shot), a mirror (the reflection gate) and a green gem (the pickup).

#include "tests/support/archive_builder.h"

namespace sample_objects {

// Replaces each object model's X file and descriptor.
void DressObjects(archive_builder::ArchiveBuilder& builder);

}  // namespace sample_objects
